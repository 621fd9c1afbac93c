#pragma once

// A loopback WebSocket server for tests: WSS with a certificate from a TestCa (or plain WS), one scripted
// coroutine per accepted connection, a record of every opening handshake and of every frame each connection
// received (text, binary, ping, pong and close, in order), and fault modes (refuse the upgrade with a status
// and body, stall before answering; for every upgrade or for the next n). It runs on a thread of its own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/net/ws/message.h"
#include "support/test_ca.h"

namespace support {

// The server side of one accepted connection, for the script. Runs on the server's thread.
class WsServerSession {
public:
    virtual ~WsServerSession() = default;
    // The next text, binary or close message from the client; pings and pongs the client sends are
    // recorded (pings are answered by the server as usual). Nothing when the connection failed.
    virtual boost::asio::awaitable<std::optional<platform::net::ws::Message>> read() = 0;
    virtual boost::asio::awaitable<void> send(platform::net::ws::Message message) = 0;
    // Writes `bytes` as they are, beneath the WebSocket layer: frames of the test's own making, malformed ones too.
    virtual boost::asio::awaitable<void> send_raw(std::string bytes) = 0;
    // Closes the TCP connection without a close frame.
    virtual void drop() = 0;
    // Control frames received from the client so far (kind ping or pong, with payload).
    virtual std::vector<platform::net::ws::Message> control_frames() const = 0;
    // The target of the upgrade request: the path and the query the client dialled.
    virtual const std::string& target() const = 0;
};

using WsSessionScript = std::function<boost::asio::awaitable<void>(WsServerSession&)>;

struct WsHandshakeRecord {
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
};

class WsServer {
public:
    struct Plain {};
    // WSS with a certificate that `ca` issues for localhost, 127.0.0.1 and ::1.
    WsServer(const TestCa& ca, WsSessionScript script);
    // WSS with the given certificate.
    WsServer(const ServerCertificate& certificate, WsSessionScript script);
    // Plain WS.
    WsServer(Plain, WsSessionScript script);
    ~WsServer();
    WsServer(const WsServer&) = delete;
    WsServer& operator=(const WsServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The thread the server runs on (its sessions and scripts included).
    std::thread::id thread_id() const { return thread_.get_id(); }
    // "wss://127.0.0.1:<port><path>" (ws:// for a plain server).
    std::string url(const std::string& path = "/") const;

    // Answers the next upgrades (all, or the next `count`) with this status and body instead of accepting them.
    void refuse_upgrades(unsigned status, std::string body, std::optional<std::size_t> count = std::nullopt);
    // Accepts TCP (and TLS) but never answers the upgrade request (all, or the next `count`).
    void stall_upgrades(std::optional<std::size_t> count = std::nullopt);
    // Accepts upgrades again after refuse_upgrades or stall_upgrades.
    void accept_upgrades();

    std::vector<WsHandshakeRecord> handshakes() const;
    // Connections upgraded so far.
    std::size_t connections() const;
    // Every frame the upgraded connection `connection` (from 1, as names_a_connection) received from the client, in
    // order: text, binary, ping, pong and close (with code and reason).
    std::vector<platform::net::ws::Message> frames(std::size_t connection) const;
    // Sessions whose script has returned.
    std::size_t sessions_finished() const;

    // Waits until the predicate holds; false on timeout.
    bool wait_until(const std::function<bool(const WsServer&)>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    struct State;

private:
    void start(std::optional<ServerCertificate> certificate, WsSessionScript script);

    std::shared_ptr<State> state_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// Whether `connection` is one of the `accepted` connections of a stream stand-in, which number them from 1 in the
// order they were accepted (as the REST stand-in numbers its connections): 0, or a number past them, fails the test
// naming it. A wait for a connection to come asks for its count first.
bool names_a_connection(std::size_t connection, std::size_t accepted);

}  // namespace support
