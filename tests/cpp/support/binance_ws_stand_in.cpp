#include "support/binance_ws_stand_in.h"

#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "platform/async/queue.h"
#include "support/ws_server.h"
#include "support/poll_until.h"

namespace support {

namespace asio = boost::asio;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;

namespace {

// Something the write side does: send a frame, or drop the TCP connection (no frame).
struct FrameOrDrop {
    std::optional<Message> message;
};

}  // namespace

struct BinanceUserStreamStandIn::State {
    std::unique_ptr<WsServer> server;
    mutable std::mutex mutex;
    std::vector<std::optional<platform::async::UnboundedSender<FrameOrDrop>>> connections;  // a sender while open

    asio::awaitable<void> serve(WsServerSession& session) {
        auto [actions, queue] = platform::async::unbounded_queue<FrameOrDrop>();
        std::size_t id = 0;
        {
            std::lock_guard lock(mutex);
            id = connections.size();
            connections.emplace_back(actions);
        }
        using namespace asio::experimental::awaitable_operators;
        co_await (read_side(session, actions) && write_side(session, std::move(queue)));
        std::lock_guard lock(mutex);
        connections[id].reset();
    }

    static asio::awaitable<void> read_side(WsServerSession& session,
                                           platform::async::UnboundedSender<FrameOrDrop> actions) {
        for (;;) {
            auto message = co_await session.read();
            if (!message) break;
            if (message->kind == MessageKind::close) {
                (void)actions.send(FrameOrDrop{Message::close(1000)});
                co_return;
            }
        }
        (void)actions.send(FrameOrDrop{});  // ends the write side too
    }

    static asio::awaitable<void> write_side(WsServerSession& session,
                                            platform::async::QueueReceiver<FrameOrDrop> queue) {
        for (;;) {
            auto action = co_await queue.recv();
            if (!action) co_return;
            if (!action->message) {
                session.drop();
                co_return;
            }
            const bool closing = action->message->kind == MessageKind::close;
            co_await session.send(std::move(*action->message));
            if (closing) co_return;
        }
    }

    bool act(FrameOrDrop action) {
        std::lock_guard lock(mutex);
        if (connections.empty() || !connections.back()) return false;
        return connections.back()->send(std::move(action)).has_value();
    }
};

BinanceUserStreamStandIn::BinanceUserStreamStandIn(const TestCa& ca) : state_(std::make_shared<State>()) {
    State* state = state_.get();
    state_->server = std::make_unique<WsServer>(
        ca, [state](WsServerSession& session) -> asio::awaitable<void> { co_await state->serve(session); });
}

BinanceUserStreamStandIn::~BinanceUserStreamStandIn() {
    // Every open connection is dropped and its script ended while the server runs: a write side waiting for its
    // next action waits on a queue, not on the server's io_context, so stopping the server under it would leave the
    // session's frames (and its connection) never freed.
    {
        std::lock_guard lock(state_->mutex);
        for (auto& connection : state_->connections) {
            if (connection) (void)connection->send(FrameOrDrop{});
        }
    }
    poll_until(
        [&] {
            std::lock_guard lock(state_->mutex);
            for (const auto& connection : state_->connections) {
                if (connection) return false;
            }
            return true;
        },
        std::chrono::seconds(10));
    state_->server.reset();
}

std::string BinanceUserStreamStandIn::origin() const {
    const std::string url = state_->server->url("/");
    return url.substr(0, url.size() - 1);
}

bool BinanceUserStreamStandIn::send(Message message) { return state_->act(FrameOrDrop{std::move(message)}); }

bool BinanceUserStreamStandIn::drop() { return state_->act(FrameOrDrop{}); }

std::size_t BinanceUserStreamStandIn::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections.size();
}

std::vector<std::string> BinanceUserStreamStandIn::paths() const {
    std::vector<std::string> out;
    for (const auto& handshake : state_->server->handshakes()) out.push_back(handshake.target);
    return out;
}

bool BinanceUserStreamStandIn::open(std::size_t connection) const {
    std::lock_guard lock(state_->mutex);
    return connection < state_->connections.size() && state_->connections[connection].has_value();
}

bool BinanceUserStreamStandIn::wait_until(const std::function<bool(const BinanceUserStreamStandIn&)>& predicate,
                                          std::chrono::milliseconds timeout) const {
    return poll_until([&] { return predicate(*this); }, timeout);
}

}  // namespace support
