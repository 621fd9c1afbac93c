#pragma once

// WebSocket client over TLS (Boost.Beast under the hood, kept out of this header).
//
// connect() opens a connection: wss:// with peer and host-name verification against the system roots
// (SSL_CERT_FILE / SSL_CERT_DIR honoured) and SNI, always; plain ws:// only to loopback hosts, so
// credentials never cross a network in the clear. Redirects are never followed: a handshake answered with
// anything but 101 fails with an error of the http_response kind carrying the status and the body.
//
// A connection splits into a Reader and a Writer that may be used from different coroutines (and threads)
// at the same time. Writes from several coroutines are serialised. Received pings are answered by the
// client itself, once, with a pong echoing the payload, and then surfaced to the reader for information.
// The connection reads ahead of its Reader, holding at most 64 messages; beyond that TCP holds the peer back.
// A Reader runs on its caller's executor and is woken once for whatever arrived while it waited.
// Every operation honours the Asio cancellation slot of its completion (terminal cancellation); a read
// that is cancelled loses no message. Dropping the last Reader/Writer/Connection handle closes the socket.

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/net/ws/error.h"
#include "platform/net/ws/message.h"

namespace platform::net::ws {

namespace detail {
class ConnectionCore;
struct ConnectionHandle;
}  // namespace detail

// Extra request headers of the opening handshake, sent in this order. Names and values are checked
// (token names, no CR, LF or NUL in values) before anything is sent.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct ConnectOptions {
    // PEM file of the trusted roots. When absent: the system roots, with $SSL_CERT_FILE / $SSL_CERT_DIR
    // honoured as OpenSSL does.
    std::optional<std::string> ca_file;
    // Limit for name resolution, TCP connect, TLS handshake and the upgrade together.
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
    // Limit for the closing handshake started by Writer::close.
    std::chrono::milliseconds close_timeout{std::chrono::seconds(30)};
    // Largest message accepted from the peer. A frame whose length would take its message beyond it (or whose
    // length has its top bit set) is refused at its header: the read fails with a protocol error and the connection
    // is closed (1009), the bytes the header claims never waited for.
    std::size_t max_message_size = 64 * 1024 * 1024;
    // Kept by the connection until its socket is closed and nothing of it is left (a failed opening included):
    // whoever waits for the connection's end gives a share of a hold here (platform::async::hold_signal).
    std::shared_ptr<const void> held_while_open;
};

class Reader {
public:
    // The next message: text, binary, ping (already answered), pong or close. After a close message
    // the next call fails with closed_normally, later calls with already_closed; after a failure, later
    // calls fail with already_closed.
    boost::asio::awaitable<std::expected<Message, WsError>> next();

    // What has arrived, as a batch appended to `out`: waits for the next item as next() does, then adds those
    // already read (up to `max` items in all). A failure or the end only comes first in a batch or last. With a
    // `deadline`, waits no longer: false, and nothing appended, when it passed before anything arrived.
    boost::asio::awaitable<bool> next_batch(std::vector<std::expected<Message, WsError>>& out, std::size_t max,
                                            std::optional<std::chrono::steady_clock::time_point> deadline = {});

private:
    friend class Connection;
    explicit Reader(std::shared_ptr<detail::ConnectionHandle> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<detail::ConnectionHandle> handle_;
};

class Writer {
public:
    // Sends one message of any kind; a close message starts the closing handshake (see close()).
    boost::asio::awaitable<std::expected<void, WsError>> send(Message message);
    boost::asio::awaitable<std::expected<void, WsError>> send_text(std::string text);
    boost::asio::awaitable<std::expected<void, WsError>> send_binary(std::string data);
    boost::asio::awaitable<std::expected<void, WsError>> ping(std::string payload = {});
    boost::asio::awaitable<std::expected<void, WsError>> pong(std::string payload = {});
    // Sends a close frame and waits (at most ConnectOptions::close_timeout) for the peer's. A concurrent
    // Reader receives the peer's close message as usual.
    boost::asio::awaitable<std::expected<void, WsError>> close(std::uint16_t code = 1000, std::string reason = {});

private:
    friend class Connection;
    explicit Writer(std::shared_ptr<detail::ConnectionHandle> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<detail::ConnectionHandle> handle_;
};

// An open WebSocket connection. Reader and Writer handles share it; any number of copies may exist.
class Connection {
public:
    Reader reader() const { return Reader(handle_); }
    Writer writer() const { return Writer(handle_); }
    std::pair<Reader, Writer> split() && {
        auto handles = std::pair<Reader, Writer>(Reader(handle_), Writer(handle_));
        handle_.reset();
        return handles;
    }

private:
    friend boost::asio::awaitable<std::expected<Connection, WsError>> connect(std::string, Headers, ConnectOptions);
    explicit Connection(std::shared_ptr<detail::ConnectionHandle> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<detail::ConnectionHandle> handle_;
};

// Opens a connection to a ws:// or wss:// address. Runs on the caller's executor; the connection's own
// work runs on a strand of it.
boost::asio::awaitable<std::expected<Connection, WsError>> connect(std::string url, Headers headers = {},
                                                                   ConnectOptions options = {});

}  // namespace platform::net::ws
