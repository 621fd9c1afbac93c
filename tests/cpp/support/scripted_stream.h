#pragma once

// What every private-stream stand-in needs besides its protocol: per accepted connection a journal of every frame
// in order and a queue of actions that the connection's write side carries out (send a frame, drop the TCP
// connection, close, go silent, pause), fed by the stand-in's protocol side and by the test; the plans of the
// connections, taken in order as they are accepted; the read loop of a connection (every frame the client sends
// read, recorded and handed to the protocol until the client closes or goes); and the base of the stand-ins
// (`ScriptedStandIn`): the loopback server, the plans and what a test asks of the connections. A login's time
// stamp is checked with `stamped_within` (request_parts.h).
//
//     class NewexPrivateStandIn : public ScriptedStandIn<NewexPrivateStandIn, NewexWsPlan> {
//         NewexPrivateStandIn(const TestCa& ca) {
//             serve_frames_with(ca, {[this](Connection& c, const Message& frame, const json::Value* request) {
//                 ... answer `request` (the frame as a JSON object; null for anything else): the login, the
//                 subscription (then c.after_subscription(): what the plan does next), the ping ...
//             }});
//         }
//         ~NewexPrivateStandIn() { stop_serving(); }
//     };

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "platform/json/json.h"
#include "platform/net/ws/message.h"
#include "support/test_ca.h"
#include "support/ws_server.h"

namespace support {

// One thing a stand-in does on a connection.
struct StreamAction {
    enum class Kind { Send, Drop, Close, Silence, Pause };
    Kind kind = Kind::Send;
    platform::net::ws::Message message;  // Send: the frame; Close: the close code and reason
    std::chrono::milliseconds pause{0};  // Pause: how long the writing waits before the next action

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
    static StreamAction wait(std::chrono::milliseconds pause) { return {Kind::Pause, {}, pause}; }
};

struct StreamFrame {
    bool from_client = false;
    platform::net::ws::Message message;
    std::chrono::steady_clock::time_point at;  // received, or just before it was written
};

class ScriptedConnections {
public:
    using Actions = platform::async::UnboundedSender<StreamAction>;
    // The protocol side of one connection: reads the session, records what it reads, answers through `actions`. A
    // connection's id is its number, from 1 in the order the connections were accepted (names_a_connection).
    using ReadSide = std::function<boost::asio::awaitable<void>(WsServerSession&, std::size_t id, Actions actions)>;

    // What the protocol does with a frame the client sent, once it is recorded: `request` is the frame read as a
    // JSON object, null for any other frame.
    using FrameAnswer =
        std::function<void(const platform::net::ws::Message& frame, const platform::json::Value* request)>;

    // Runs one connection: the read side and the write side until both end (the read side's end drops it).
    boost::asio::awaitable<void> serve(WsServerSession& session, const ReadSide& read_side);
    // The read side of a connection answered frame by frame: every frame the client sends recorded in order (the
    // pings and pongs it sent since the last one first, with `with_controls`) and handed to `answer`, until the
    // client goes or closes (its close frame is the last one handed over).
    boost::asio::awaitable<void> read_frames(WsServerSession& session, std::size_t id, const FrameAnswer& answer,
                                             bool with_controls = false);

    void record(std::size_t id, bool from_client, const platform::net::ws::Message& message);
    // Acts on the latest connection; false when there is none open.
    bool act(StreamAction action);
    // Acts on every open connection whose id `chosen` picks; how many it reached.
    std::size_t act_on(const std::function<bool(std::size_t id)>& chosen, const StreamAction& action);
    // Drops every open connection and waits until their sessions have ended.
    void drop_all();

    std::size_t connections() const;
    // Of a connection by its number (from 1; 0 or a number past the accepted ones fails the test, naming it).
    std::vector<StreamFrame> journal(std::size_t connection) const;
    // The client's text frames of a connection, in order.
    std::vector<std::string> client_texts(std::size_t connection) const;
    bool open(std::size_t connection) const;
    // Drops what the journals hold so far (a long benchmark, whose memory they would otherwise fill).
    void forget_journals();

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

// What each connection of a stand-in does beyond its protocol (`Plan`: refuse the login, push after the
// subscription, ...): the plan queued first, else the default plan (at first `Plan{}`: accept everything). Taken by
// the sessions as they are accepted and given by the test, from any thread.
template <class Plan>
class ConnectionPlans {
public:
    void add(Plan plan) {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(plan));
    }
    void set_default(Plan plan) {
        std::lock_guard lock(mutex_);
        default_ = std::move(plan);
    }
    // The plan of a connection accepted now.
    Plan next() {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) return default_;
        Plan plan = std::move(queued_.front());
        queued_.pop_front();
        return plan;
    }

private:
    std::mutex mutex_;
    std::deque<Plan> queued_;
    Plan default_{};
};

// The `Plan` of a stand-in whose connections have none.
struct NoPlans {};

// One connection of a stand-in as its protocol answers it: its id, its plan, whether its login passed, and the
// actions it answers with.
template <class Plan>
struct StreamConnection {
    std::size_t id;  // its number, from 1
    Plan plan;
    ScriptedConnections::Actions actions;
    bool logged_in = false;                          // set by the protocol
    std::atomic<std::size_t>* bad_logins = nullptr;  // the stand-in's count (ScriptedStandIn::bad_logins)

    // A login the protocol found wrong (its signature, key, passphrase or time stamp), counted for the test.
    void count_bad_login() { ++*bad_logins; }

    void act(StreamAction action) { (void)actions.send(std::move(action)); }
    void push(std::string text) { act(StreamAction::push(std::move(text))); }
    // What the plan does right after a subscription's answer (its `after_subscription`), on the first one only.
    void after_subscription() {
        for (auto& action : plan.after_subscription) act(std::move(action));
        plan.after_subscription.clear();
    }
};

// The base of a private-stream stand-in `StandIn` (derived from it): the loopback WebSocket server (WSS, certificate
// from a TestCa) whose sessions the stand-in's protocol serves, the scripted connections with the members a test
// drives and reads them by, and the connections' plans.
template <class StandIn, class Plan = NoPlans>
class ScriptedStandIn {
public:
    ScriptedStandIn(const ScriptedStandIn&) = delete;
    ScriptedStandIn& operator=(const ScriptedStandIn&) = delete;

    // The plan of the next connection that has none yet (plans are taken in order).
    void plan(Plan plan) requires(!std::is_same_v<Plan, NoPlans>) { plans_.add(std::move(plan)); }
    // The plan of every connection for which none is queued.
    void default_plan(Plan plan) requires(!std::is_same_v<Plan, NoPlans>) { plans_.set_default(std::move(plan)); }

    // "wss://127.0.0.1:<port>"; the stream is served on any path.
    std::string origin() const {
        auto url = server_->url("/");
        return url.substr(0, url.size() - 1);
    }
    // Acts on the latest connection; false when there is none open.
    bool act(StreamAction action) { return scripted_.act(std::move(action)); }
    bool push(std::string text) { return act(StreamAction::push(std::move(text))); }

    // The connections accepted so far; each is named by its number, from 1 in the order they were accepted (0 or a
    // number past them fails the test, naming it), as the REST stand-in numbers its connections.
    std::size_t connections() const { return scripted_.connections(); }
    std::vector<StreamFrame> journal(std::size_t connection) const { return scripted_.journal(connection); }
    // The client's text frames of a connection, in order.
    std::vector<std::string> client_texts(std::size_t connection) const { return scripted_.client_texts(connection); }
    bool open(std::size_t connection) const { return scripted_.open(connection); }
    void forget_journals() { scripted_.forget_journals(); }
    // The logins the protocol found wrong (`StreamConnection::count_bad_login`), on every connection.
    std::size_t bad_logins() const { return bad_logins_.load(); }

    // Waits until the predicate holds; false on timeout.
    bool wait_until(const std::function<bool(const StandIn&)>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        return ScriptedConnections::wait_until([&] { return predicate(static_cast<const StandIn&>(*this)); }, timeout);
    }

protected:
    using Connection = StreamConnection<Plan>;

    // The stand-in's protocol on each connection: its answer to each frame (see ScriptedConnections::FrameAnswer),
    // what it does once the connection is accepted, before any frame (an admission, a welcome: false ends the
    // connection at once), and whether the client's pings and pongs are recorded.
    struct FrameProtocol {
        std::function<void(Connection&, const platform::net::ws::Message&, const platform::json::Value*)> answer;
        std::function<bool(Connection&, WsServerSession&)> opening = {};
        bool with_controls = false;
    };

    ScriptedStandIn() = default;
    ~ScriptedStandIn() = default;

    // Starts the server; `script` serves each accepted session.
    void serve_with(const TestCa& ca, WsSessionScript script) {
        server_ = std::make_unique<WsServer>(ca, std::move(script));
    }
    // Serves one accepted session as a connection of the stand-in: its plan (the next one), the protocol's opening,
    // then its frames answered by the protocol.
    boost::asio::awaitable<void> serve_frames(WsServerSession& session, const FrameProtocol& protocol) {
        Plan plan = plans_.next();
        co_await scripted_.serve(
            session,
            [&](WsServerSession& s, std::size_t id,
                ScriptedConnections::Actions actions) -> boost::asio::awaitable<void> {
                Connection connection{id, std::move(plan), std::move(actions), false, &bad_logins_};
                if (protocol.opening && !protocol.opening(connection, s)) co_return;
                co_await scripted_.read_frames(
                    s, id,
                    [&](const platform::net::ws::Message& frame, const platform::json::Value* request) {
                        protocol.answer(connection, frame, request);
                    },
                    protocol.with_controls);
            });
    }
    // Starts the server with every accepted session served by serve_frames.
    void serve_frames_with(const TestCa& ca, FrameProtocol protocol) {
        serve_with(ca,
                   [this, protocol = std::move(protocol)](WsServerSession& session) -> boost::asio::awaitable<void> {
                       co_await serve_frames(session, protocol);
                   });
    }
    // Drops every connection still open and stops the server: the derived stand-in's destructor calls it before
    // the state its sessions use goes. A session's write side waits on its queue, not on the server, so a server
    // stopped under an open one would leave its frames (and its connection) never freed.
    void stop_serving() {
        scripted_.drop_all();
        server_.reset();
    }

    // A login refused before it is a connection of the stand-in (a wrong key in the upgrade), counted with the
    // others in `bad_logins`.
    void count_bad_login() { ++bad_logins_; }

    ScriptedConnections& scripted() { return scripted_; }
    ConnectionPlans<Plan>& plans() { return plans_; }
    WsServer& server() const { return *server_; }

private:
    ScriptedConnections scripted_;
    ConnectionPlans<Plan> plans_;
    std::atomic<std::size_t> bad_logins_{0};
    std::unique_ptr<WsServer> server_;
};

}  // namespace support
