// The connection class against the loopback server: a 2xx reply is collected with its headers, any
// other status ends the transfer at the reply, and a refused connection ends with an error.
#include "HttpAsynConnection.h"

#include "LoopbackServer.h"

#include "core/Scheduler.h"

#include <gtest/gtest.h>

namespace gale::app {
namespace {

class ConnectionTest : public ::testing::Test {
protected:
    // Each test gets its own scheduler and connection, released in reverse order in TearDown.
    void SetUp() override {
        scheduler = new Scheduler();
        connection = new HttpAsynConnection(scheduler);
    }
    void TearDown() override {
        connection->release();
        scheduler->release();
    }

    // Runs main-thread frames until the connection has had its last event.
    void runToEnd() {
        // The loop treats a reference count above 1 as a transfer still under way. It pumps
        // main-thread frames for at most 30 s, sleeping 5 ms between them.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (connection->getReferenceCount() > 1 && std::chrono::steady_clock::now() < limit) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(connection->getReferenceCount(), 1u);
    }

    Scheduler* scheduler = nullptr;
    HttpAsynConnection* connection = nullptr;
};

TEST_F(ConnectionTest, ASuccessfulReplyIsCollected) {
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
                          "Connection: close\r\n\r\nhello");
    connection->setSrcURL(server.url());
    ASSERT_TRUE(connection->startRequest());
    // While a request is running, a second start is refused.
    EXPECT_FALSE(connection->startRequest()); // one at a time
    // finish stays false until the last event has been handled by runToEnd.
    EXPECT_FALSE(connection->finish());
    runToEnd();
    EXPECT_TRUE(connection->finish());
    EXPECT_EQ(connection->responseCode(), 200);
    EXPECT_EQ(connection->statusString(), "OK");
    EXPECT_EQ(connection->responseHeader().at("Content-Type"), "text/plain");
    EXPECT_EQ(connection->responseData(), "hello");
    // At least one data event must have arrived for the 5-byte body.
    EXPECT_GE(connection->getDataTime(), 1);
    EXPECT_FALSE(connection->responseError());
}

TEST_F(ConnectionTest, AnErrorStatusEndsTheTransferAtTheReply) {
    LoopbackServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    connection->setSrcURL(server.url());
    ASSERT_TRUE(connection->startRequest());
    runToEnd();
    EXPECT_TRUE(connection->finish());
    EXPECT_EQ(connection->responseCode(), 404);
    // For a non-2xx status the body is not collected, and no data event is counted.
    EXPECT_EQ(connection->responseData(), "");
    EXPECT_EQ(connection->getDataTime(), 0);
    EXPECT_FALSE(connection->responseError());
}

TEST_F(ConnectionTest, ARefusedConnectionEndsWithAnError) {
    // The server is destroyed at the end of the block, so nothing listens on its port any more.
    int port = 0;
    {
        LoopbackServer closed("");
        port = std::stoi(closed.url().substr(std::string("http://127.0.0.1:").size()));
    }
    connection->setSrcURL("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(connection->startRequest());
    runToEnd();
    EXPECT_TRUE(connection->finish());
    EXPECT_TRUE(connection->responseError());
}

// The certificate check fails inside startRequest itself, so no frames need to run.
TEST_F(ConnectionTest, AMissingCertificateFileMakesNoRequest) {
    connection->setSrcURL("https://127.0.0.1:1/");
    connection->setSslFile("no-such-certificate");
    EXPECT_FALSE(connection->startRequest());
}

} // namespace
} // namespace gale::app
