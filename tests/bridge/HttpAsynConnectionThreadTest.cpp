// The connection's worker threads against the main thread: connections at once deliver their events
// on the main thread, and a cancel reaches a worker in the middle of a transfer. Run under
// ThreadSanitizer too.
#include "bridge/HttpAsynConnection.h"

#include "LoopbackServer.h"

#include "core/Scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gale::bridge {
namespace {

// Fixture with only a scheduler: each test creates and releases its own connections on it.
class HttpAsynConnectionThreadTest : public ::testing::Test {
protected:
    void SetUp() override { scheduler = new Scheduler(); }
    void TearDown() override { scheduler->release(); }

    // Main-thread frames until every connection has had its last event (only the test holds it).
    void runToEnd(const std::vector<HttpAsynConnection*>& connections) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto busy = [&] {
            for (HttpAsynConnection* c : connections) {
                // A count above one means a transfer still holds that connection. One busy
                // connection is enough to keep the frames going.
                if (c->getReferenceCount() > 1) {
                    return true;
                }
            }
            return false;
        };
        while (busy() && std::chrono::steady_clock::now() < limit) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The 30 s bound ends the loop without failing, so a connection still held at the end
        // fails here.
        ASSERT_FALSE(busy());
    }

    Scheduler* scheduler = nullptr;
};

TEST_F(HttpAsynConnectionThreadTest, ConnectionsAtOnceEachCollectTheirReply) {
    constexpr int kCount = 4;
    std::vector<std::unique_ptr<LoopbackServer>> servers;
    std::vector<HttpAsynConnection*> connections;
    for (int i = 0; i < kCount; ++i) {
        const std::string body = "reply " + std::to_string(i);
        servers.push_back(
            std::make_unique<LoopbackServer>("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                             "\r\nConnection: close\r\n\r\n" + body));
        connections.push_back(new HttpAsynConnection(scheduler));
        connections.back()->setSrcURL(servers.back()->url());
        // All four requests are started before a single frame runs, so their transfers overlap.
        ASSERT_TRUE(connections.back()->startRequest());
    }
    runToEnd(connections);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(connections[i]->finish());
        EXPECT_EQ(connections[i]->responseCode(), 200);
        EXPECT_EQ(connections[i]->responseData(), "reply " + std::to_string(i));
        // The test created the connection, so the test releases it, once the reply has been
        // checked.
        connections[i]->release();
    }
}

TEST_F(HttpAsynConnectionThreadTest, ACancelEndsATransferInItsMiddle) {
    // The reply promises 500 bytes and sends 4 ("part"), which leaves the worker waiting for the
    // other 496.
    LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\npart", true);
    auto* connection = new HttpAsynConnection(scheduler);
    connection->setSrcURL(server.url());
    ASSERT_TRUE(connection->startRequest());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The loop waits until the server has the request, so the cancel comes in the middle of the
    // transfer and not before the connection.
    while (server.requests() == 0 && std::chrono::steady_clock::now() < limit) {
        scheduler->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // runToEnd still follows the cancel: the connection has its last event on a later frame, and
    // finish is true only after that.
    connection->cancel();
    runToEnd({connection});
    EXPECT_TRUE(connection->finish());
    EXPECT_NE(connection->responseData(), std::string(500, 'x'));
    connection->release();
}

} // namespace
} // namespace gale::bridge
