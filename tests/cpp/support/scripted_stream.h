#pragma once

// What a private-stream stand-in needs besides its protocol (the OKX one; the Bybit one still keeps its own copy):
// per accepted connection a journal of every frame in order and a queue of
// actions that the connection's write side carries out (send a frame, drop the TCP connection, close, go silent),
// fed by the stand-in's protocol side and by the test.
//
//     co_await connections.serve(session, [&](WsServerSession& s, std::size_t id, auto actions) -> awaitable<void> {
//         ... read s, answer with actions.send(StreamAction::push(...)) ...
//     });

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "platform/net/ws/message.h"
#include "support/ws_server.h"

namespace support {

// One thing a stand-in does on a connection.
struct StreamAction {
    enum class Kind { Send, Drop, Close, Silence };
    Kind kind = Kind::Send;
    platform::net::ws::Message message;  // Send: the frame; Close: the close code and reason

    static StreamAction push(std::string text) {
        return {Kind::Send, platform::net::ws::Message::text(std::move(text))};
    }
    static StreamAction send(platform::net::ws::Message message) { return {Kind::Send, std::move(message)}; }
    // Closes the TCP connection without a close frame.
    static StreamAction drop() { return {Kind::Drop, {}}; }
    static StreamAction close(std::uint16_t code, std::string reason = {}) {
        return {Kind::Close, platform::net::ws::Message::close(code, std::move(reason))};
    }
    // Sends nothing more and answers nothing, with the connection left open.
    static StreamAction silence() { return {Kind::Silence, {}}; }
};

struct StreamFrame {
    bool from_client = false;
    platform::net::ws::Message message;
    std::chrono::steady_clock::time_point at;  // received, or just before it was written
};

class ScriptedConnections {
public:
    using Actions = platform::async::UnboundedSender<StreamAction>;
    // The protocol side of one connection: reads the session, records what it reads, answers through `actions`.
    using ReadSide = std::function<boost::asio::awaitable<void>(WsServerSession&, std::size_t id, Actions actions)>;

    // Runs one connection: the read side and the write side until both end (the read side's end drops it).
    boost::asio::awaitable<void> serve(WsServerSession& session, const ReadSide& read_side);

    void record(std::size_t id, bool from_client, const platform::net::ws::Message& message);
    // Acts on the latest connection; false when there is none open.
    bool act(StreamAction action);

    std::size_t connections() const;
    std::vector<StreamFrame> journal(std::size_t connection) const;
    // The client's text frames of a connection, in order.
    std::vector<std::string> client_texts(std::size_t connection) const;
    bool open(std::size_t connection) const;

    // Polls the predicate until it holds; false on timeout.
    static bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

private:
    boost::asio::awaitable<void> write_side(WsServerSession& session, std::size_t id,
                                            platform::async::QueueReceiver<StreamAction> queue);

    struct Connection {
        std::vector<StreamFrame> frames;
        std::optional<Actions> actions;  // while open
    };
    mutable std::mutex mutex_;
    std::vector<Connection> connections_;
};

}  // namespace support
