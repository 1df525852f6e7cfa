// The connection class against the loopback server: a 2xx reply is collected with its headers, any
// other status ends the transfer at the reply, a refused connection ends with an error, and a TLS
// server is trusted only through the system's anchors or the resource certificate.
#include "bridge/HttpAsynConnection.h"

#include "LoopbackServer.h"

#include "core/Scheduler.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace gale::bridge {
namespace {

// Fixture: one connection on one scheduler per test; runToEnd drives the scheduler until the
// transfer is over.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        scheduler = new Scheduler();
        connection = new HttpAsynConnection(scheduler);
    }
    void TearDown() override {
        // The connection is released before the scheduler it was created with.
        connection->release();
        scheduler->release();
    }

    // Runs main-thread frames until the connection has had its last event.
    void runToEnd() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A count above one means something other than the test still holds the connection. The
        // loop runs frames until only the test's own reference is left, or until 30 s pass.
        while (connection->getReferenceCount() > 1 && std::chrono::steady_clock::now() < limit) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The loop's time bound fails nothing by itself, so a transfer that never ended fails
        // here.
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
    // While a request is running, a second start is refused, and finish stays false until the last
    // event.
    EXPECT_FALSE(connection->startRequest()); // one at a time
    EXPECT_FALSE(connection->finish());
    runToEnd();
    EXPECT_TRUE(connection->finish());
    EXPECT_EQ(connection->responseCode(), 200);
    EXPECT_EQ(connection->statusString(), "OK");
    EXPECT_EQ(connection->responseHeader().at("Content-Type"), "text/plain");
    EXPECT_EQ(connection->responseData(), "hello");
    // The 5-byte body counts here, against 0 in the 404 case below, where the body is never
    // collected.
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
    // The 9-byte "not found" body is not kept. A 404 is a reply and not a transport error, so
    // responseError stays empty.
    EXPECT_EQ(connection->responseData(), "");
    EXPECT_EQ(connection->getDataTime(), 0);
    EXPECT_FALSE(connection->responseError());
}

TEST_F(ConnectionTest, ARefusedConnectionEndsWithAnError) {
    int port = 0;
    {
        // The server only lends its port: it is destroyed at the end of this block, so nothing is
        // listening on that port when the request is made.
        LoopbackServer closed("");
        port = std::stoi(closed.url().substr(std::string("http://127.0.0.1:").size()));
    }
    connection->setSrcURL("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(connection->startRequest());
    runToEnd();
    EXPECT_TRUE(connection->finish());
    EXPECT_TRUE(connection->responseError());
}

TEST_F(ConnectionTest, AMissingCertificateFileMakesNoRequest) {
    connection->setSrcURL("https://127.0.0.1:1/");
    connection->setSslFile("no-such-certificate");
    // The certificate file is missing, so startRequest fails at once and no transfer is started.
    EXPECT_FALSE(connection->startRequest());
}

} // namespace
} // namespace gale::bridge

// A TLS server on 127.0.0.1 with a self-signed certificate for the address 127.0.0.1, made here.
namespace gale::bridge {
namespace {

class TlsServer {
public:
    TlsServer() {
        _key = EVP_EC_gen("P-256");
        _cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(_cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(_cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(_cert), 3600);
        X509_set_pubkey(_cert, _key);
        X509_NAME* name = X509_get_subject_name(_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(_cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The v3 context takes the certificate as both issuer and subject. The subject alternative
        // name extension is built from it and freed once it has been added.
        X509V3_set_ctx(&ctx, _cert, _cert, nullptr, nullptr, 0);
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(_cert, san, -1);
        X509_EXTENSION_free(san);
        X509_sign(_cert, _key, EVP_sha256());
        _ssl = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(_ssl, _cert);
        SSL_CTX_use_PrivateKey(_ssl, _key);
        // Each accepted socket goes to serveTls, which does the handshake and writes the reply
        // itself.
        _server = std::make_unique<LoopbackServer>(
            "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret", false,
            [this](int fd, const std::string& reply) { serveTls(fd, reply); });
    }
    ~TlsServer() {
        // The server is reset first: serveTls uses _ssl, so the context, certificate and key are
        // freed only after the server.
        _server.reset();
        SSL_CTX_free(_ssl);
        X509_free(_cert);
        EVP_PKEY_free(_key);
    }
    std::string url() const { return "https" + _server->url().substr(4); }
    std::string der() const {
        unsigned char* out = nullptr;
        // Given a null pointer, i2d_X509 allocates the buffer itself. A negative length on failure
        // gives an empty string.
        const int n = i2d_X509(_cert, &out);
        std::string bytes(reinterpret_cast<char*>(out), n > 0 ? n : 0);
        OPENSSL_free(out);
        return bytes;
    }

private:
    void serveTls(int fd, const std::string& reply) {
        SSL* ssl = SSL_new(_ssl);
        SSL_set_fd(ssl, fd);
        // If the client drops the handshake because it does not trust the certificate, no request
        // is read and no reply is written.
        if (SSL_accept(ssl) == 1) {
            char buffer[1024];
            std::string request;
            int n = 0;
            // The request is read only up to the blank line that ends its headers, or until a read
            // fails; then the whole reply is written.
            while (request.find("\r\n\r\n") == std::string::npos && (n = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
                request.append(buffer, n);
            }
            SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }

    EVP_PKEY* _key = nullptr;
    X509* _cert = nullptr;
    SSL_CTX* _ssl = nullptr;
    std::unique_ptr<LoopbackServer> _server;
};

// No certificate file is set, and the self-signed certificate is not one of the system's anchors,
// so the handshake fails: an error, and no data.
TEST_F(ConnectionTest, AnUnknownServerCertificateIsRefused) {
    TlsServer server;
    connection->setSrcURL(server.url());
    ASSERT_TRUE(connection->startRequest());
    runToEnd();
    EXPECT_TRUE(connection->responseError());
    EXPECT_EQ(connection->responseData(), "");
}

TEST_F(ConnectionTest, TheResourceCertificateIsTheOnlyAnchor) {
    TlsServer server;
    gale::test::TempDir dir;
    // The file is written as "server.der", while setSslFile is given the name without the
    // extension, and the request is expected to succeed with it.
    gale::test::writeFile(dir.path() / "server.der", server.der());
    connection->setSrcURL(server.url());
    connection->setSslFile(dir.file("server"));
    ASSERT_TRUE(connection->startRequest());
    runToEnd();
    // gtest streams the message only when the expectation fails, so the error is dereferenced only
    // when one exists.
    EXPECT_FALSE(connection->responseError()) << *connection->responseError();
    EXPECT_EQ(connection->responseData(), "secret");
}

} // namespace
} // namespace gale::bridge
