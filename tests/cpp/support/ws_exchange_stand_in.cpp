/*
 * Plays an exchange's WebSocket server whose behaviour a test steers while clients are connected.
 * Test calls and the server's coroutines meet in Shared, under its mutex: rules such as refused
 * topics are read when a client's text arrives, while sends, floods, closes and drops are queued
 * as actions. Each connection that is not silent runs two coroutines, one reading and queueing
 * replies, the other carrying out the queue. Test actions go to the latest such connection only.
 */
#include "support/ws_exchange_stand_in.h"

#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/async/queue.h"
#include "support/eventually.h"

namespace support {

using platform::net::ws::Message;
using platform::net::ws::MessageKind;

namespace {

// One step for a connection's script. Only Flood reads count, and Drop ignores the message.
struct Action {
    enum class Kind { Send, Flood, Close, Drop } kind = Kind::Send;
    Message message;
    std::size_t count = 1;
};

}  // namespace

struct WsExchangeStandIn::Shared {
    std::mutex mutex;
    std::optional<platform::async::UnboundedSender<Action>> latest;  // the latest connection's actions
    // The actions of every connection whose script still runs, by connection.
    std::map<std::size_t, platform::async::UnboundedSender<Action>> running;
    std::size_t next_connection = 0;
    // A topic has one rule at most: refusing an ignored topic, or the reverse, replaces the
    // earlier rule.
    std::map<std::string, std::optional<std::string>> unanswered;  // ignored (no reason) or refused topics
    std::size_t silent_connections = 0;                            // the next ones to leave silent
    bool answers_pings = true;

    // Checks and counts down under one lock, so two connections arriving together cannot both use
    // up the last silent place.
    bool take_silent() {
        std::lock_guard lock(mutex);
        if (silent_connections == 0) return false;
        --silent_connections;
        return true;
    }

    // Before the first scripted connection there is no queue and the action is discarded, so a
    // test has to wait for its client to connect first.
    void push(Action action) {
        std::lock_guard lock(mutex);
        if (latest) (void)latest->send(std::move(action));
    }

    // The answer to a client's text, if any.
    std::optional<std::string> answer(const std::string& text) {
        const auto after = [&](std::string_view prefix) -> std::optional<std::string> {
            // Searching backwards from position 0 can match only at the start, so "unsub:x" is not
            // taken for "sub:x".
            if (text.rfind(prefix, 0) != 0) return std::nullopt;
            return text.substr(prefix.size());
        };
        std::lock_guard lock(mutex);
        if (text == "ping") return answers_pings ? std::optional<std::string>("pong") : std::nullopt;
        if (auto topic = after("sub:")) {
            // With topic "a" refused for "full", "sub:a" gets "no:a:full"; with "a" ignored it
            // gets nothing; with no rule it gets "ok:a".
            auto rule = unanswered.find(*topic);
            if (rule == unanswered.end()) return "ok:" + *topic;
            if (rule->second) return "no:" + *topic + ":" + *rule->second;
            return std::nullopt;
        }
        if (auto topic = after("unsub:")) {
            // Both kinds of rule silence an unsubscription: a refused topic gets no answer here,
            // not a refusal.
            if (unanswered.contains(*topic)) return std::nullopt;
            return "unok:" + *topic;
        }
        return std::nullopt;
    }
};

namespace {

using namespace boost::asio::experimental::awaitable_operators;

// Replies are queued rather than sent from here, so act is the only coroutine that writes to the
// session, and replies keep their place among the test's own actions.
boost::asio::awaitable<void> answer_client(WsServerSession& session, WsExchangeStandIn::Shared& shared,
                                           platform::async::UnboundedSender<Action> actions) {
    while (auto message = co_await session.read()) {
        if (message->kind == MessageKind::close) co_return;
        if (message->kind != MessageKind::text) continue;
        if (auto reply = shared.answer(message->payload))
            (void)actions.send(Action{Action::Kind::Send, Message::text(*reply)});
    }
}

boost::asio::awaitable<void> act(WsServerSession& session, platform::async::QueueReceiver<Action>& actions) {
    for (;;) {
        auto action = co_await actions.recv();
        if (!action) co_return;
        switch (action->kind) {
            case Action::Kind::Send: co_await session.send(std::move(action->message)); break;
            case Action::Kind::Flood:
                // The message is copied for each send, since moving it would leave the later ones
                // empty.
                for (std::size_t i = 0; i < action->count; ++i) co_await session.send(action->message);
                break;
            // The loop goes on after a close frame; the script then ends when the reading side
            // sees the client's close or the end of the connection.
            case Action::Kind::Close: co_await session.send(std::move(action->message)); break;
            case Action::Kind::Drop: session.drop(); co_return;
        }
    }
}

}  // namespace

WsExchangeStandIn::WsExchangeStandIn(const TestCa& ca) : shared_(std::make_shared<Shared>()) {
    server_ =
        std::make_unique<WsServer>(ca, [shared = shared_](WsServerSession& session) -> boost::asio::awaitable<void> {
            // A silent connection never enters latest or running: test actions pass it by, it
            // takes no number from next_connection, and the destructor's wait does not count it.
            if (shared->take_silent()) {
                // Held open, unread, until the server stops.
                boost::asio::steady_timer forever(co_await boost::asio::this_coro::executor,
                                                  boost::asio::steady_timer::time_point::max());
                // as_tuple hands a cancelled wait back as a value instead of throwing, so the
                // handler returns normally.
                co_await forever.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
                co_return;
            }
            auto [tx, rx] = platform::async::unbounded_queue<Action>();
            std::size_t connection = 0;
            {
                // Scoped so that the lock is released before the co_await below; the reader takes
                // the same mutex for each text it answers.
                std::lock_guard lock(shared->mutex);
                shared->latest = tx;
                connection = shared->next_connection++;
                shared->running.emplace(connection, tx);
            }
            // Reading ends with the connection; the actions of a connection that has ended are dropped with it.
            co_await (answer_client(session, *shared, tx) || act(session, rx));
            std::lock_guard lock(shared->mutex);
            shared->running.erase(connection);
        });
}

WsExchangeStandIn::~WsExchangeStandIn() {
    // Every connection still served is dropped and its script ended while the server runs: a script waiting for
    // its next action waits on a queue, not on the server's io_context, so stopping the server under it would
    // leave the session's frames (and its connection) never freed.
    {
        // The lock must be released before the wait below, because each script needs it to remove
        // itself from running.
        std::lock_guard lock(shared_->mutex);
        for (auto& [connection, actions] : shared_->running) (void)actions.send(Action{Action::Kind::Drop, {}});
    }
    (void)support::wait_until(
        [&] {
            std::lock_guard lock(shared_->mutex);
            return shared_->running.empty();
        },
        std::chrono::seconds(10));
    server_.reset();
    std::lock_guard lock(shared_->mutex);
    shared_->latest.reset();
}

void WsExchangeStandIn::send(Message message) { shared_->push(Action{Action::Kind::Send, std::move(message)}); }

void WsExchangeStandIn::flood(std::string text, std::size_t count) {
    shared_->push(Action{Action::Kind::Flood, Message::text(std::move(text)), count});
}

void WsExchangeStandIn::close(std::uint16_t code, std::string reason) {
    shared_->push(Action{Action::Kind::Close, Message::close(code, std::move(reason))});
}

void WsExchangeStandIn::drop() { shared_->push(Action{Action::Kind::Drop, {}}); }

void WsExchangeStandIn::answer_pings(bool answered) {
    std::lock_guard lock(shared_->mutex);
    shared_->answers_pings = answered;
}

// Sets the number instead of adding to it: calls with 2 and then 1 leave one silent connection to
// come, and 0 cancels them. Connections already being served are unaffected.
void WsExchangeStandIn::silence_next(std::size_t count) {
    std::lock_guard lock(shared_->mutex);
    shared_->silent_connections = count;
}

void WsExchangeStandIn::refuse_topic(const std::string& topic, const std::string& reason) {
    std::lock_guard lock(shared_->mutex);
    shared_->unanswered[topic] = reason;
}

void WsExchangeStandIn::ignore_topic(const std::string& topic) {
    std::lock_guard lock(shared_->mutex);
    shared_->unanswered[topic] = std::nullopt;
}

// Restores the default "ok:" and "unok:" answers; a topic without a rule is left as it is.
void WsExchangeStandIn::answer_topic(const std::string& topic) {
    std::lock_guard lock(shared_->mutex);
    shared_->unanswered.erase(topic);
}

// Keeps the order of frames() but skips other kinds, so an index here need not match one there.
std::vector<std::string> WsExchangeStandIn::texts(std::size_t connection) const {
    std::vector<std::string> out;
    for (auto& frame : frames(connection))
        if (frame.kind == MessageKind::text) out.push_back(frame.payload);
    return out;
}

bool WsExchangeStandIn::wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) const {
    // The support:: prefix is needed: without it the name would find this member instead of the
    // free function.
    return support::wait_until(predicate, timeout);
}

}  // namespace support
