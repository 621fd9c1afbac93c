/*
 * Plays the server's side of scripted WebSocket connections: the read side hands each client frame
 * to a protocol callback, and the write side carries out, in order, the actions that the protocol
 * and the test have queued. A connection counts as open while its entry holds a sender; serve
 * stores it at the start and clears it once both sides have ended. The journals and senders are
 * shared by the sessions and the test's thread under one mutex.
 */
#include "support/scripted_stream.h"

#include <algorithm>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "support/eventually.h"

namespace support {

namespace asio = boost::asio;
using platform::net::ws::MessageKind;

asio::awaitable<void> ScriptedConnections::serve(WsServerSession& session, const ReadSide& read_side) {
    auto [actions, queue] = platform::async::unbounded_queue<StreamAction>();
    std::size_t id = 0;
    {
        // The lock ends with this block, before the first co_await, so no other thread waits on
        // the mutex while the session is suspended. The id is the size after the append: the first
        // connection gets 1 and sits at index 0.
        std::lock_guard lock(mutex_);
        connections_.emplace_back();
        connections_.back().actions.emplace(actions);
        id = connections_.size();
    }
    auto read = [&]() -> asio::awaitable<void> {
        // The drop queues behind whatever the protocol has already queued, so the write side
        // handles those actions, pauses included, before it ends.
        co_await read_side(session, id, actions);
        (void)actions.send(StreamAction::drop());  // ends the write side too
    };
    using namespace asio::experimental::awaitable_operators;
    // Waits for both sides: after a Close action the write side is done, but the reading goes on
    // until the client closes or goes.
    co_await (read() && write_side(session, id, std::move(queue)));
    std::lock_guard lock(mutex_);
    // Looked up again by id, since connections accepted in the meantime may have moved the
    // vector's elements.
    connections_[id - 1].actions.reset();
}

asio::awaitable<void> ScriptedConnections::read_frames(WsServerSession& session, std::size_t id,
                                                       const FrameAnswer& answer, bool with_controls) {
    std::size_t controls_seen = 0;
    for (;;) {
        auto message = co_await session.read();
        if (with_controls) {
            const auto controls = session.control_frames();
            // Runs before the check for the end of the stream, so control frames that came ahead
            // of the end are still recorded.
            for (; controls_seen < controls.size(); ++controls_seen) record(id, true, controls[controls_seen]);
        }
        if (!message) co_return;
        record(id, true, *message);
        if (message->kind == MessageKind::close) {
            answer(*message, nullptr);
            co_return;
        }
        // Text such as [1] or plain ping gives a null request, while {"op":"ping"} gives a
        // pointer. It points into this local value, so the answer may use it only during the call.
        const auto request = platform::json::from_str<platform::json::Value>(message->payload);
        answer(*message, request && request->is_object() ? &*request : nullptr);
    }
}

asio::awaitable<void> ScriptedConnections::write_side(WsServerSession& session, std::size_t id,
                                                      platform::async::QueueReceiver<StreamAction> queue) {
    bool silent = false;
    for (;;) {
        auto action = co_await queue.recv();
        if (!action) co_return;
        switch (action->kind) {
            case StreamAction::Kind::Send:
                // Silence holds back Send actions only, and for good; a later Drop, Close or Pause
                // still takes effect.
                if (silent) break;
                // Recorded before the send because the next line moves the message away.
                record(id, false, action->message);
                co_await session.send(std::move(action->message));
                break;
            case StreamAction::Kind::Drop: session.drop(); co_return;
            case StreamAction::Kind::Close:
                record(id, false, action->message);
                co_await session.send(std::move(action->message));
                co_return;
            case StreamAction::Kind::Silence: silent = true; break;
            case StreamAction::Kind::Pause: {
                // Only this coroutine waits: frames are still read and actions still queue up
                // meanwhile.
                asio::steady_timer timer(co_await asio::this_coro::executor, action->pause);
                co_await timer.async_wait(asio::use_awaitable);
                break;
            }
        }
    }
}

void ScriptedConnections::record(std::size_t id, bool from_client, const platform::net::ws::Message& message) {
    std::lock_guard lock(mutex_);
    connections_[id - 1].frames.push_back({from_client, message, std::chrono::steady_clock::now()});
}

bool ScriptedConnections::act(StreamAction action) {
    std::lock_guard lock(mutex_);
    // Only the last accepted connection counts: with 1 open and 2 closed, this returns false.
    if (connections_.empty() || !connections_.back().actions) return false;
    return connections_.back().actions->send(std::move(action)).has_value();
}

std::size_t ScriptedConnections::act_on(const std::function<bool(std::size_t id)>& chosen, const StreamAction& action) {
    std::lock_guard lock(mutex_);
    std::size_t reached = 0;
    for (std::size_t id = 1; id <= connections_.size(); ++id) {
        auto& connection = connections_[id - 1];
        // The predicate runs with the mutex held, so it must not call members that lock it, such
        // as journal or open.
        if (connection.actions && chosen(id) && connection.actions->send(action)) ++reached;
    }
    return reached;
}

void ScriptedConnections::drop_all() {
    {
        std::lock_guard lock(mutex_);
        for (auto& connection : connections_) {
            if (connection.actions) (void)connection.actions->send(StreamAction::drop());
        }
    }
    // Polls with the mutex free between checks, because serve needs it to clear each sender. The
    // wait ends after 10 s even if a session is still open.
    const auto none_open = [&] {
        std::lock_guard lock(mutex_);
        return std::none_of(connections_.begin(), connections_.end(),
                            [](const Connection& connection) { return connection.actions.has_value(); });
    };
    (void)support::wait_until(none_open, std::chrono::seconds(10));
}

std::size_t ScriptedConnections::connections() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void ScriptedConnections::forget_journals() {
    std::lock_guard lock(mutex_);
    for (Connection& connection : connections_) {
        connection.frames.clear();
        // Clearing alone would keep the capacity. The entries themselves stay, so ids keep their
        // meaning.
        connection.frames.shrink_to_fit();
    }
}

std::vector<StreamFrame> ScriptedConnections::journal(std::size_t connection) const {
    std::lock_guard lock(mutex_);
    if (!names_a_connection(connection, connections_.size())) return {};
    // Returns a copy, which the caller can read while sessions go on recording.
    return connections_[connection - 1].frames;
}

std::vector<std::string> ScriptedConnections::client_texts(std::size_t connection) const {
    std::vector<std::string> texts;
    // The lock is taken inside journal; holding it here as well would deadlock.
    for (const auto& frame : journal(connection)) {
        if (frame.from_client && frame.message.kind == MessageKind::text) texts.push_back(frame.message.payload);
    }
    return texts;
}

bool ScriptedConnections::open(std::size_t connection) const {
    std::lock_guard lock(mutex_);
    return names_a_connection(connection, connections_.size()) && connections_[connection - 1].actions.has_value();
}

bool ScriptedConnections::wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    // Qualified, since the bare name would find this member and recurse.
    return support::wait_until(predicate, timeout);
}

}  // namespace support
