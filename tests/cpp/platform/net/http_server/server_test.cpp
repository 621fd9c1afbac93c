// The HTTP server on loopback, driven by raw sockets: routing, limits, failures that end one connection only.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "platform/net/http_server/server.h"
#include "support/management_stand_in.h"
#include "support/eventually.h"
#include "support/test_ca.h"

namespace server_test {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace platform::net::http_server;
using platform::async::Awaitable;

Handler answer(std::string body) {
    return [body](ServerRequest) -> Awaitable<ServerResponse> { co_return ServerResponse::text(200, body); };
}

// A handler that waits until it is cancelled, and what became of it.
struct Held {
    std::atomic<bool> entered{false};
    std::atomic<bool> unwound{false};
};

class RunningServer {
public:
    explicit RunningServer(ServerLimits limits = {}, const std::optional<TlsFiles>& tls = std::nullopt) : runtime_(2) {
        Router router;
        router.exact("/ping", {"GET"}, answer("PONG"));
        router.exact("/docs/exact", {"GET"}, answer("exact"));
        router.prefix("/docs", {"GET"}, answer("prefix"));
        router.exact("/echo", {"POST", "DELETE"}, [](ServerRequest request) -> Awaitable<ServerResponse> {
            co_return ServerResponse::text(200, request.method + " " + request.path + " ?" + request.query + " " +
                                                    std::to_string(request.body.size()));
        });
        router.exact("/throws", {"GET"}, [](ServerRequest) -> Awaitable<ServerResponse> {
            throw std::runtime_error("handler fault");
            co_return ServerResponse{};
        });
        router.exact("/held", {"POST"}, [held = held_](ServerRequest) -> Awaitable<ServerResponse> {
            struct Unwound {
                Held& held;
                ~Unwound() { held.unwound = true; }
            } unwound{*held};
            held->entered = true;
            co_await platform::async::StopToken().wait();  // never fires
            co_return ServerResponse::text(200, "made");
        });
        router.on_stop(ServerResponse::text(503, "stopped"));
        auto bound = HttpServer::bind(runtime_.executor(), {"127.0.0.1", 0}, std::move(router), limits, tls);
        if (!bound) throw std::runtime_error(bound.error().message());
        port_ = bound->port();
        server_ = std::make_shared<HttpServer>(std::move(*bound));
        auto serving = [](std::shared_ptr<HttpServer> server) -> Awaitable<void> { co_await server->serve(); };
        task_ = platform::async::spawn_owned(runtime_.executor(), serving(server_), "test server");
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] const Held& held() const { return *held_; }

    // Stops serving: the task that serves is cancelled.
    void stop() { task_.abort(); }
    // Waits until every connection has ended.
    void await_closed() {
        auto closed = platform::async::spawn_future(runtime_.executor(), server_->closed());
        ASSERT_EQ(closed.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "connections still open";
    }
    // Waits until the server counts `count` idle connections (it marks one idle just after writing its answer).
    void await_idle(std::size_t count) const {
        support::eventually(
            "the server's count of idle connections", [&] { return server_->idle_connections(); }, count,
            std::chrono::seconds(60));
    }

private:
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
    platform::async::Runtime runtime_;
    std::uint16_t port_ = 0;
    std::shared_ptr<HttpServer> server_;
    platform::async::TaskHandle task_;
};

// A blocking client connection (the server's own timeouts bound every wait).
class Client {
public:
    // Connects from `from`: loopback has many addresses, each a peer of its own to the server.
    explicit Client(std::uint16_t port, const std::string& from = "127.0.0.1") : socket_(io_) {
        socket_.open(tcp::v4());
        socket_.bind(tcp::endpoint(asio::ip::make_address(from), 0));
        socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    }

    void send(const std::string& bytes) { asio::write(socket_, asio::buffer(bytes)); }

    // One response: its head and as much body as its Content-Length says (none for the answer to a HEAD).
    std::string response(bool to_head = false) {
        for (;;) {
            const auto head_end = buffer_.find("\r\n\r\n");
            if (head_end != std::string::npos) {
                const auto at = buffer_.find("Content-Length: ");
                const std::size_t length =
                    at != std::string::npos && at < head_end && !to_head ? std::stoul(buffer_.substr(at + 16)) : 0;
                if (buffer_.size() >= head_end + 4 + length) {
                    std::string whole = buffer_.substr(0, head_end + 4 + length);
                    buffer_.erase(0, whole.size());
                    return whole;
                }
            }
            if (!read_more()) return std::exchange(buffer_, {});
        }
    }

    // True when the server closed the connection (after what it had sent).
    bool closed() {
        while (read_more()) {}
        return eof_;
    }

private:
    bool read_more() {
        // A read gives up after a minute, so a connection the server wrongly keeps open fails the test instead of
        // hanging it.
        pollfd readable{socket_.native_handle(), POLLIN, 0};
        if (::poll(&readable, 1, 60'000) != 1) return false;
        char chunk[4096];
        boost::system::error_code ec;
        const std::size_t n = socket_.read_some(asio::buffer(chunk), ec);
        if (ec) {
            eof_ = ec == asio::error::eof || ec == asio::error::connection_reset;
            return false;
        }
        buffer_.append(chunk, n);
        return true;
    }

    asio::io_context io_;
    tcp::socket socket_;
    std::string buffer_;
    bool eof_ = false;
};

std::string get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

int status_of(const std::string& response) {
    return response.starts_with("HTTP/1.1 ") && response.size() >= 12 ? std::stoi(response.substr(9, 3)) : 0;
}

// A header's value in the response's head; empty when it has none.
std::string header_of(const std::string& response, const std::string& name) {
    const auto head_end = response.find("\r\n\r\n");
    const auto at = response.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > head_end) return "";
    const auto from = at + name.size() + 4;
    return response.substr(from, response.find("\r\n", from) - from);
}

std::string body_of(const std::string& response) {
    const auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? "" : response.substr(at + 4);
}

void expect_ping(std::uint16_t port, const std::string& from = "127.0.0.1") {
    Client client(port, from);
    client.send(get("/ping"));
    const std::string response = client.response();
    EXPECT_EQ(status_of(response), 200) << "from " << from;
    EXPECT_EQ(body_of(response), "PONG") << "from " << from;
}

// A connection kept alive after one answered request: idle.
std::unique_ptr<Client> idle_client(std::uint16_t port, const std::string& from) {
    auto client = std::make_unique<Client>(port, from);
    client->send(get("/ping"));
    EXPECT_EQ(status_of(client->response()), 200) << "from " << from;
    return client;
}

// A connection that sent part of a head and nothing more: busy until its head deadline.
std::unique_ptr<Client> slow_head_client(std::uint16_t port, const std::string& from) {
    auto client = std::make_unique<Client>(port, from);
    client->send("GET /ping HTTP/1.1\r\nHost: x\r\n");
    return client;
}

// The descriptors of this process that are the server's end of a connection on `port` (the listener aside): the
// sockets of /proc/net/tcp whose local end is the listener's address and port that a descriptor holds. The address
// counts too: a client bound to another loopback address (127.0.1.x) may be given the same port as its own.
std::size_t server_side_connections(std::uint16_t port) {
    struct Row {
        std::string local, state, inode;
    };
    std::vector<Row> rows;
    std::string listener;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, remote, queues, timer, retransmits, uid, timeout;
        Row row;
        fields >> slot >> row.local >> remote >> row.state >> queues >> timer >> retransmits >> uid >> timeout >>
            row.inode;
        const auto local_port = std::stoul(row.local.substr(row.local.find(':') + 1), nullptr, 16);
        if (local_port != port) continue;
        if (row.state == "0A") listener = row.local;  // 0A: listening
        rows.push_back(std::move(row));
    }
    std::set<std::string> inodes;
    for (const Row& row : rows) {
        if (row.state != "0A" && row.local == listener) inodes.insert(row.inode);
    }
    std::size_t count = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (target.starts_with("socket:[") && inodes.contains(target.substr(8, target.size() - 9))) ++count;
    }
    return count;
}

std::size_t thread_count() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

TEST(HttpServer, RoutesExactPathsBeforePrefixesAndAnswersUnclaimedPaths404) {
    RunningServer server;
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"/ping", 200, "PONG"},       {"/ping?x=1", 200, "PONG"},     {"/docs", 200, "prefix"},
        {"/docs/a/b", 200, "prefix"}, {"/docs/exact", 200, "exact"},  {"/docsx", 404, "Not Found"},
        {"/", 404, "Not Found"},      {"/nothing", 404, "Not Found"},
    };
    Client client(server.port());  // one kept-alive connection for every case
    for (const auto& c : cases) {
        client.send(get(c.path));
        const std::string response = client.response();
        EXPECT_EQ(status_of(response), c.status) << c.path;
        EXPECT_EQ(body_of(response), c.body) << c.path;
    }
}

TEST(HttpServer, AnswersMethodsHostsAndCodingsSoThatEveryClientReadsOn) {
    RunningServer server;
    struct Case {
        std::string name;
        std::string request;
        int status;
        std::string body;  // all that follows the head
        std::string allow;
        std::string length;   // the Content-Length when it is not the body's (a HEAD's)
        bool closes = false;  // the server closes after the answer: the next case connects anew
    };
    const std::string chunked = "2\r\nab\r\n0\r\n\r\n";
    const auto post = [&](const std::string& codings) {
        return "POST /echo HTTP/1.1\r\nHost: x\r\n" + codings + "\r\n" + chunked;
    };
    const std::vector<Case> cases = {
        // On one kept-alive connection.
        {"HEAD is the GET's head", "HEAD /ping HTTP/1.1\r\nHost: x\r\n\r\n", 200, "", "", "4"},
        {"and the next answer starts clean", get("/ping"), 200, "PONG", ""},
        {"HEAD below a prefix", "HEAD /docs/a HTTP/1.1\r\nHost: x\r\n\r\n", 200, "", "", "6"},
        {"HEAD of no route", "HEAD /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 404, "", "", "9"},
        {"HEAD where no GET is served", "HEAD /echo HTTP/1.1\r\nHost: x\r\n\r\n", 405, "", "POST, DELETE", "18"},
        {"GET where it is not served", get("/echo"), 405, "Method Not Allowed", "POST, DELETE"},
        {"PUT", "PUT /ping HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab", 405, "Method Not Allowed", "GET, HEAD"},
        {"OPTIONS", "OPTIONS /ping HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Method Not Allowed", "GET, HEAD"},
        {"TRACE", "TRACE /docs HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Method Not Allowed", "GET, HEAD"},
        {"CONNECT", "CONNECT /ping HTTP/1.1\r\nHost: x\r\n\r\n", 405, "Method Not Allowed", "GET, HEAD"},
        {"a lone chunked, in any case", post("Transfer-Encoding:  Chunked \r\n"), 200, "POST /echo ? 2", ""},
        {"HTTP/1.0 without Host", "GET /ping HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, "PONG", ""},
        // Repeated Connection lines are one list (RFC 9110, 5.3): its keep-alive, wherever it stands, holds.
        {"HTTP/1.0 keep-alive on a second line",
         "GET /ping HTTP/1.0\r\nConnection: te\r\nConnection: keep-alive\r\n\r\n", 200, "PONG", ""},
        // Each on a connection of its own, which the answer ends.
        {"HTTP/1.1 without Host", "GET /ping HTTP/1.1\r\n\r\n", 400, "Bad Request", "", "", true},
        {"close on a second Connection line",
         "GET /ping HTTP/1.1\r\nHost: x\r\nConnection:\r\nConnection: close\r\n\r\n", 200, "PONG", "", "", true},
        {"close after keep-alive",
         "GET /ping HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\nConnection: Close\r\n\r\n", 200, "PONG", "", "",
         true},
        {"HTTP/1.0 keep-alive then close",
         "GET /ping HTTP/1.0\r\nConnection: keep-alive\r\nConnection: te, close\r\n\r\n", 200, "PONG", "", "", true},
        {"two Host", "GET /ping HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", 400, "Bad Request", "", "", true},
        {"HTTP/1.0 with two Host", "GET /ping HTTP/1.0\r\nHost: x\r\nHost: x\r\n\r\n", 400, "Bad Request", "", "",
         true},
        {"gzip, chunked", post("Transfer-Encoding: gzip, chunked\r\n"), 501, "Not Implemented", "", "", true},
        {"codings on two lines", post("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n"), 501,
         "Not Implemented", "", "", true},
        {"chunked twice", post("Transfer-Encoding: chunked, chunked\r\n"), 501, "Not Implemented", "", "", true},
        {"a coding alone", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n", 501, "Not Implemented",
         "", "", true},
    };
    std::unique_ptr<Client> client;
    for (const auto& c : cases) {
        if (!client) client = std::make_unique<Client>(server.port());
        client->send(c.request);
        const std::string response = client->response(c.request.starts_with("HEAD "));
        ASSERT_TRUE(response.starts_with("HTTP/1.1 ")) << c.name << ": " << response;
        EXPECT_EQ(status_of(response), c.status) << c.name;
        EXPECT_EQ(body_of(response), c.body) << c.name;
        EXPECT_EQ(header_of(response, "Allow"), c.allow) << c.name;
        EXPECT_EQ(header_of(response, "Content-Length"), c.length.empty() ? std::to_string(c.body.size()) : c.length)
            << c.name;
        if (c.closes) {
            EXPECT_TRUE(client->closed()) << c.name;
            client.reset();
        }
    }
}

TEST(HttpServer, AStopAnswersTheRequestInFlightAndClosesEveryConnection) {
    RunningServer server;
    auto idle = idle_client(server.port(), "127.0.0.2");
    auto reading = slow_head_client(server.port(), "127.0.0.3");
    Client creating(server.port());
    creating.send("POST /held HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab");
    support::eventually(
        "the held handler's start", [&] { return server.held().entered.load(); }, std::chrono::seconds(60));

    server.stop();
    server.await_closed();
    // The handler was cut short, and its request answered as the router says.
    EXPECT_TRUE(server.held().unwound);
    const std::string answer = creating.response();
    EXPECT_EQ(status_of(answer), 503);
    EXPECT_EQ(body_of(answer), "stopped");
    EXPECT_EQ(header_of(answer, "Connection"), "close");
    EXPECT_TRUE(creating.closed());
    // The others are closed unanswered, and no new connection is taken.
    EXPECT_EQ(idle->response(), "");
    EXPECT_TRUE(idle->closed());
    EXPECT_EQ(reading->response(), "");
    EXPECT_TRUE(reading->closed());
    EXPECT_THROW(Client{server.port()}, boost::system::system_error);
}

TEST(HttpServer, AStopAnswersTheRequestInFlightOverTlsBeforeItsShutdown) {
    const support::TestCa authority;
    const auto issued = authority.issue_server_certificate();
    const support::TempFile certificate(issued.certificate_pem);
    const support::TempFile key(issued.private_key_pem);
    RunningServer server({}, TlsFiles{certificate.path, key.path});

    asio::io_context io;
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.load_verify_file(authority.ca_file());
    context.set_verify_mode(asio::ssl::verify_peer);
    asio::ssl::stream<tcp::socket> client(io, context);
    client.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
    const timeval minute{60, 0};  // a read the server never ends fails the test instead of hanging it
    ::setsockopt(client.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &minute, sizeof minute);
    client.handshake(asio::ssl::stream_base::client);
    asio::write(client, asio::buffer(std::string("POST /held HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n")));
    support::eventually(
        "the held handler's start", [&] { return server.held().entered.load(); }, std::chrono::seconds(60));

    server.stop();
    std::string answer;  // read first: the server's TLS shutdown waits for the client's
    for (;;) {
        char chunk[4096];
        boost::system::error_code ec;
        const std::size_t n = client.read_some(asio::buffer(chunk), ec);
        answer.append(chunk, n);
        if (ec) {
            // The server's TLS shutdown ends the stream: no truncation, no timeout.
            EXPECT_EQ(ec, asio::error::eof) << ec.message();
            break;
        }
    }
    EXPECT_EQ(status_of(answer), 503);
    EXPECT_EQ(body_of(answer), "stopped");
    client.next_layer().close();
    server.await_closed();
    EXPECT_TRUE(server.held().unwound);
}

TEST(HttpServer, TracesMethodPathStatusAndDurationButNoHeaderOrQuery) {
    platform::log::ScopedCapture capture;
    RunningServer server;
    Client client(server.port());
    client.send("GET /ping?token=planted-query HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer planted-token\r\n\r\n");
    ASSERT_EQ(status_of(client.response()), 200);
    // The event is written after the answer: wait for it.
    support::eventually(
        "the line \"request served\"", [&] { return capture.sink().logged({.message = "request served"}); },
        std::chrono::seconds(30));
    const auto events = capture.sink().matching({.target = "platform::net::http_server", .message = "request served"});
    ASSERT_EQ(events.size(), 1u) << capture.sink().report();
    EXPECT_EQ(events[0].field("method"), "GET");
    EXPECT_EQ(events[0].field("path"), "/ping");
    EXPECT_EQ(events[0].field("status"), "200");
    EXPECT_TRUE(events[0].field("duration_us"));
    EXPECT_FALSE(capture.sink().logged({.contains = "planted"})) << capture.sink().report();
}

TEST(HttpServer, HandsMethodPathQueryAndBodyToTheHandler) {
    RunningServer server;
    Client client(server.port());
    client.send("POST /echo?a=1 HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(body_of(client.response()), "POST /echo ?a=1 3");
    client.send("DELETE /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n");
    EXPECT_EQ(body_of(client.response()), "DELETE /echo ? 2");
}

TEST(HttpServer, RefusesWhatBreaksALimitAndKeepsServing) {
    ServerLimits limits;
    limits.max_head_bytes = 1024;
    limits.max_body_bytes = 100;
    limits.head_timeout = std::chrono::milliseconds(300);
    RunningServer server(limits);
    struct Case {
        std::string name;
        std::string bytes;
        int status;
    };
    std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 5; ++i) chunked += "20\r\n" + std::string(32, 'a') + "\r\n";
    const std::vector<Case> cases = {
        // Only the head is sent: the answer comes from the declared length, before any body.
        {"declared length", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n", 413},
        {"chunked", chunked, 413},
        {"head", "GET /ping HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(2000, 'b') + "\r\n\r\n", 431},
        {"stalled head", "GET /ping HTTP/1.1\r\nHost: x\r\n", 0},  // dropped, unanswered
        {"malformed", "NOT HTTP AT ALL\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        Client client(server.port());
        client.send(c.bytes);
        EXPECT_EQ(status_of(client.response()), c.status) << c.name;
        EXPECT_TRUE(client.closed()) << c.name;
        expect_ping(server.port());
    }
}

// The head's limit counts the whole head, its request line as well as its headers: a head of the limit's size is
// served, one a byte longer refused, however long its request line is.
TEST(HttpServer, TheHeadLimitCountsTheWholeHeadItsRequestLineIncluded) {
    ServerLimits limits;
    limits.max_head_bytes = 1024;
    RunningServer server(limits);
    // A head of `size` bytes: a request line of 300 and more, then headers padded to the size.
    const auto head_of = [](std::size_t size) {
        const std::string line = "GET /ping?q=" + std::string(300, 'q') + " HTTP/1.1\r\nHost: x\r\nX-Pad: ";
        return line + std::string(size - line.size() - 4, 'p') + "\r\n\r\n";
    };
    for (const auto& [size, status] : {std::pair{1024u, 200}, std::pair{1025u, 431}, std::pair{1100u, 431}}) {
        const std::string head = head_of(size);
        ASSERT_EQ(head.size(), size);
        Client client(server.port());
        client.send(head);
        EXPECT_EQ(status_of(client.response()), status) << "a head of " << size << " bytes";
    }
}

TEST(HttpServer, AFailingHandlerEndsItsConnectionOnly) {
    RunningServer server;
    Client client(server.port());
    client.send(get("/throws"));
    const std::string response = client.response();
    EXPECT_EQ(status_of(response), 500);
    EXPECT_EQ(response.find("handler fault"), std::string::npos);
    EXPECT_TRUE(client.closed());
    expect_ping(server.port());
}

TEST(HttpServer, BusyConnectionsOverTheCapAreRefusedUntilOneCloses) {
    ServerLimits limits;
    limits.max_connections = 2;
    limits.head_timeout = std::chrono::minutes(10);
    RunningServer server(limits);
    // Busy connections (reading a head) are never closed to make room.
    auto first = slow_head_client(server.port(), "127.0.0.1");
    auto second = slow_head_client(server.port(), "127.0.0.2");
    {
        // Refused once its request has arrived, to the end of its body: the client reads the 503 instead of a reset.
        Client third(server.port());
        third.send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n");
        third.send("hello");
        EXPECT_EQ(status_of(third.response()), 503);
        EXPECT_TRUE(third.closed());
        Client fourth(server.port());
        fourth.send(get("/ping"));
        EXPECT_EQ(status_of(fourth.response()), 503);
    }
    first.reset();
    // The closed connection's place comes free once the server has seen it go.
    for (int attempt = 0;; ++attempt) {
        Client again(server.port());
        again.send(get("/ping"));
        const int status = status_of(again.response());
        if (status == 200) break;
        ASSERT_EQ(status, 503);
        ASSERT_LT(attempt, 3000) << "the closed connection was never released";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(HttpServer, AtACapIdleConnectionsCloseOldestFirst) {
    ServerLimits limits;
    limits.max_connections = 4;
    limits.max_connections_per_address = 2;
    limits.idle_timeout = std::chrono::minutes(10);  // only making room closes an idle connection here
    RunningServer server(limits);
    // Idle in this order: a1 and a2 from one address, b1 and b2 from another.
    auto a1 = idle_client(server.port(), "127.0.0.2");
    server.await_idle(1);
    auto a2 = idle_client(server.port(), "127.0.0.2");
    server.await_idle(2);
    auto b1 = idle_client(server.port(), "127.0.0.3");
    server.await_idle(3);
    auto b2 = idle_client(server.port(), "127.0.0.3");
    server.await_idle(4);

    // Full: each newcomer closes the oldest idle connection.
    auto c0 = idle_client(server.port(), "127.0.0.4");
    EXPECT_TRUE(a1->closed());
    auto c1 = slow_head_client(server.port(), "127.0.0.4");
    EXPECT_TRUE(a2->closed());
    // A peer at its own bound closes its own oldest idle connection, not another peer's.
    auto b3 = slow_head_client(server.port(), "127.0.0.3");
    EXPECT_TRUE(b1->closed());
    b2->send(get("/ping"));
    EXPECT_EQ(status_of(b2->response()), 200);
}

TEST(HttpServer, OneAddressWithThreeHundredIdleOrSlowConnectionsLeavesRoomForAnother) {
    RunningServer server;  // the production limits: 256 connections, 32 per address
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 150; ++i) held.push_back(idle_client(server.port(), "127.0.0.1"));
    server.await_idle(32);  // the address's bound: each newcomer closed its oldest idle connection
    for (int i = 0; i < 150; ++i) held.push_back(slow_head_client(server.port(), "127.0.0.1"));
    expect_ping(server.port(), "127.0.0.2");
    // The address itself is refused now: it holds its bound of slow heads.
    Client refused(server.port(), "127.0.0.1");
    refused.send(get("/ping"));
    EXPECT_EQ(status_of(refused.response()), 503);
}

// Beyond the connections served and the refusals that read their request, every connection is answered 503 at
// once, whatever it sends: a user's request, a head trickling in, nothing at all. No number of connections costs
// the server more descriptors, or a thread.
TEST(HttpServer, BeyondEveryPlaceEachConnectionIsAnswered503AtOnceAndTheServerHoldsNoMore) {
    ServerLimits limits;
    limits.max_connections = 2;
    limits.max_refused_connections = 2;
    limits.head_timeout = std::chrono::minutes(10);
    RunningServer server(limits);
    const std::size_t threads = thread_count();
    // Two served and two refused, each reading a head that never ends, from addresses of their own.
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 4; ++i) held.push_back(slow_head_client(server.port(), "127.0.0." + std::to_string(2 + i)));
    support::eventually(
        "the count of the server's connections", [&] { return server_side_connections(server.port()); }, 4u,
        std::chrono::seconds(60));
    // A flood of silent connections from fifty addresses.
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < 200; ++i) {
        flood.push_back(std::make_unique<Client>(server.port(), "127.0.1." + std::to_string(1 + i % 50)));
    }
    for (auto& client : flood) {
        const std::string response = client->response();
        ASSERT_EQ(status_of(response), 503) << response;
        EXPECT_TRUE(client->closed());
    }
    Client user(server.port(), "127.0.0.9");
    user.send(get("/ping"));
    const std::string answer = user.response();
    EXPECT_EQ(status_of(answer), 503) << answer;
    EXPECT_EQ(body_of(answer), "Service Unavailable");
    EXPECT_TRUE(user.closed());
    auto trickler = slow_head_client(server.port(), "127.0.0.10");
    EXPECT_EQ(status_of(trickler->response()), 503);
    // The server closes its end just after its answer has gone: waited for, not raced.
    support::eventually(
        "the count of the server's connections", [&] { return server_side_connections(server.port()); }, 4u,
        std::chrono::seconds(60));
    EXPECT_EQ(thread_count(), threads);
}

TEST(HttpServer, ABusyPortFailsToBindWithTheAddressInTheMessage) {
    RunningServer first;
    platform::async::Runtime runtime(1);
    auto second = HttpServer::bind(runtime.executor(), {"127.0.0.1", first.port()}, Router{}, ServerLimits{});
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().message().starts_with("Failed to bind 127.0.0.1:" + std::to_string(first.port())))
        << second.error().message();
}

}  // namespace
}  // namespace server_test
