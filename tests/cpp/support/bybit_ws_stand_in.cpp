#include "support/bybit_ws_stand_in.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/async/queue.h"
#include "platform/json/json.h"
#include "zq_core/utils/time.h"
#include "support/bybit_stand_in.h"
#include "support/ws_server.h"
#include "support/poll_until.h"
#include "support/text_codes.h"

namespace support {

namespace asio = boost::asio;
namespace json = platform::json;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;

namespace {

// `{"success":..,"ret_msg":..,"op":..,"conn_id":..}`, as Bybit answers a request.
std::string reply(std::string_view op, bool success, std::string_view conn_id) {
    json::Value::Object body{{"success", json::Value(success)},
                             {"ret_msg", json::Value(success ? "" : "Request not authorized")},
                             {"op", json::Value(std::string(op))},
                             {"conn_id", json::Value(std::string(conn_id))}};
    return json::to_string(json::Value(std::move(body)));
}

std::string pong(std::string_view conn_id) {
    json::Value::Object body{
        {"op", json::Value("pong")},
        {"args", json::Value(json::Value::Array{json::Value(std::to_string(zq_core::utils::now_millis()))})},
        {"conn_id", json::Value(std::string(conn_id))}};
    return json::to_string(json::Value(std::move(body)));
}

}  // namespace

struct BybitPrivateStandIn::State {
    std::map<std::string, std::string> accounts;  // API key -> secret
    std::unique_ptr<WsServer> server;

    struct Connection {
        std::vector<BybitWsFrame> frames;
        std::vector<std::string> topics;                                         // subscribed so far
        std::string account;                                                     // the key logged in, once valid
        std::optional<platform::async::UnboundedSender<BybitWsAction>> actions;  // while open
    };
    mutable std::mutex mutex;
    std::deque<BybitWsPlan> plans;
    BybitWsPlan default_plan;
    std::vector<Connection> connections;
    std::size_t bad_logins = 0;

    void record(std::size_t id, bool from_client, const Message& message) {
        std::lock_guard lock(mutex);
        connections[id].frames.push_back({from_client, message, std::chrono::steady_clock::now()});
    }

    // The API key the login names when it is one of the accounts', correctly signed and not expired.
    std::optional<std::string> login_valid(const json::Value& args) {
        const auto* list = args.if_array();
        if (list == nullptr || list->size() != 3) return std::nullopt;
        const auto* key = (*list)[0].if_string();
        const auto* signature = (*list)[2].if_string();
        std::string expires;
        if (const auto* text = (*list)[1].if_string()) expires = *text;
        if (const auto* number = (*list)[1].if_number(); number && number->is_u64())
            expires = std::to_string(number->as_u64());
        if (key == nullptr || signature == nullptr || expires.empty()) return std::nullopt;
        if (expires.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(expires) < zq_core::utils::now_millis())
            return std::nullopt;
        std::lock_guard lock(mutex);
        const auto secret = accounts.find(*key);
        if (secret == accounts.end() || *signature != hmac_sha256_hex(secret->second, "GET/realtime" + expires))
            return std::nullopt;
        return *key;
    }

    asio::awaitable<void> serve(WsServerSession& session) {
        auto [actions, queue] = platform::async::unbounded_queue<BybitWsAction>();
        std::size_t id = 0;
        BybitWsPlan plan;
        {
            std::lock_guard lock(mutex);
            id = connections.size();
            connections.emplace_back();
            connections[id].actions.emplace(actions);
            if (!plans.empty()) {
                plan = std::move(plans.front());
                plans.pop_front();
            } else {
                plan = default_plan;
            }
        }
        const std::string conn_id = "stand-in-" + std::to_string(id);
        using namespace asio::experimental::awaitable_operators;
        co_await (read_side(session, id, conn_id, plan, actions) && write_side(session, id, std::move(queue)));
        std::lock_guard lock(mutex);
        connections[id].actions.reset();
    }

    asio::awaitable<void> read_side(WsServerSession& session, std::size_t id, std::string conn_id, BybitWsPlan plan,
                                    platform::async::UnboundedSender<BybitWsAction> actions) {
        std::size_t controls_seen = 0;
        for (;;) {
            auto message = co_await session.read();
            // Pings and pongs the client sent since the last frame go first.
            const auto controls = session.control_frames();
            for (; controls_seen < controls.size(); ++controls_seen) record(id, true, controls[controls_seen]);
            if (!message) break;
            record(id, true, *message);
            if (message->kind == MessageKind::close) break;
            auto request = json::from_str<json::Value>(message->payload);
            if (!request || !request->if_object()) continue;
            const json::Value* op = request->find("op");
            const std::string* name = op != nullptr ? op->if_string() : nullptr;
            if (name == nullptr) continue;
            if (*name == "auth") {
                const json::Value* args = request->find("args");
                const auto account = args != nullptr ? login_valid(*args) : std::nullopt;
                const bool valid = account.has_value();
                {
                    std::lock_guard lock(mutex);
                    if (valid) {
                        connections[id].account = *account;
                    } else {
                        ++bad_logins;
                    }
                }
                (void)actions.send(BybitWsAction::push(reply("auth", valid && !plan.refuse_login, conn_id)));
            } else if (*name == "subscribe") {
                if (const json::Value* args = request->find("args"); args != nullptr && args->if_array()) {
                    std::lock_guard lock(mutex);
                    for (const auto& topic : *args->if_array()) {
                        if (const auto* text = topic.if_string()) connections[id].topics.push_back(*text);
                    }
                }
                if (plan.subscription_reply_delay > std::chrono::milliseconds::zero())
                    (void)actions.send(BybitWsAction::wait(plan.subscription_reply_delay));
                (void)actions.send(BybitWsAction::push(reply("subscribe", !plan.refuse_subscription, conn_id)));
                for (auto& action : plan.after_subscription) (void)actions.send(std::move(action));
                plan.after_subscription.clear();
            } else if (*name == "unsubscribe") {
                (void)actions.send(BybitWsAction::push(reply("unsubscribe", true, conn_id)));
            } else if (*name == "ping" && plan.answer_pings) {
                (void)actions.send(BybitWsAction::push(pong(conn_id)));
            }
        }
        // Ends the write side too.
        (void)actions.send(BybitWsAction::drop());
    }

    asio::awaitable<void> write_side(WsServerSession& session, std::size_t id,
                                     platform::async::QueueReceiver<BybitWsAction> queue) {
        bool silent = false;
        for (;;) {
            auto action = co_await queue.recv();
            if (!action) co_return;
            switch (action->kind) {
                case BybitWsAction::Kind::Send:
                    if (silent) break;
                    record(id, false, action->message);
                    co_await session.send(std::move(action->message));
                    break;
                case BybitWsAction::Kind::Drop: session.drop(); co_return;
                case BybitWsAction::Kind::Close:
                    record(id, false, action->message);
                    co_await session.send(std::move(action->message));
                    co_return;
                case BybitWsAction::Kind::Silence: silent = true; break;
                case BybitWsAction::Kind::Pause: {
                    asio::steady_timer timer(co_await asio::this_coro::executor, action->pause);
                    co_await timer.async_wait(asio::use_awaitable);
                    break;
                }
            }
        }
    }
};

BybitPrivateStandIn::BybitPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : state_(std::make_shared<State>()) {
    state_->accounts.emplace(std::move(api_key), std::move(api_secret));
    State* state = state_.get();
    state_->server = std::make_unique<WsServer>(
        ca, [state](WsServerSession& session) -> asio::awaitable<void> { co_await state->serve(session); });
}

BybitPrivateStandIn::~BybitPrivateStandIn() {
    // Every connection still open is dropped and its session ended while the server runs: its write side waits on
    // a queue, not on the server's io_context, so stopping the server under it would leave the session's frames
    // (and its connection) never freed.
    const auto open = [&] {
        std::lock_guard lock(state_->mutex);
        return std::any_of(state_->connections.begin(), state_->connections.end(),
                           [](const auto& connection) { return connection.actions.has_value(); });
    };
    {
        std::lock_guard lock(state_->mutex);
        for (auto& connection : state_->connections) {
            if (connection.actions) (void)connection.actions->send(BybitWsAction::drop());
        }
    }
    poll_until([&] { return !open(); }, std::chrono::seconds(10));
    state_->server.reset();
}

std::string BybitPrivateStandIn::url() const { return state_->server->url("/v5/private"); }

void BybitPrivateStandIn::plan(BybitWsPlan plan) {
    std::lock_guard lock(state_->mutex);
    state_->plans.push_back(std::move(plan));
}

void BybitPrivateStandIn::default_plan(BybitWsPlan plan) {
    std::lock_guard lock(state_->mutex);
    state_->default_plan = std::move(plan);
}

void BybitPrivateStandIn::add_account(std::string api_key, std::string api_secret) {
    std::lock_guard lock(state_->mutex);
    state_->accounts[std::move(api_key)] = std::move(api_secret);
}

std::size_t BybitPrivateStandIn::publish(std::string_view topic, const std::string& text, std::string_view api_key) {
    std::lock_guard lock(state_->mutex);
    std::size_t reached = 0;
    for (auto& connection : state_->connections) {
        if (!connection.actions) continue;
        if (!api_key.empty() && connection.account != api_key) continue;
        const bool subscribed = std::any_of(connection.topics.begin(), connection.topics.end(), [&](const auto& t) {
            return t == topic ||
                   (t.size() > topic.size() && t.compare(0, topic.size(), topic) == 0 && t[topic.size()] == '.');
        });
        if (subscribed && connection.actions->send(BybitWsAction::push(text))) ++reached;
    }
    return reached;
}

bool BybitPrivateStandIn::act(BybitWsAction action) {
    std::lock_guard lock(state_->mutex);
    if (state_->connections.empty() || !state_->connections.back().actions) return false;
    return state_->connections.back().actions->send(std::move(action)).has_value();
}

std::size_t BybitPrivateStandIn::act_on(std::string_view api_key, const BybitWsAction& action) {
    std::lock_guard lock(state_->mutex);
    std::size_t reached = 0;
    for (auto& connection : state_->connections) {
        if (connection.actions && connection.account == api_key && connection.actions->send(action)) ++reached;
    }
    return reached;
}

void BybitPrivateStandIn::refuse_upgrades(unsigned status, std::string body) {
    state_->server->refuse_upgrades(status, std::move(body));
}

void BybitPrivateStandIn::accept_upgrades() { state_->server->accept_upgrades(); }

std::size_t BybitPrivateStandIn::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections.size();
}

std::vector<BybitWsFrame> BybitPrivateStandIn::journal(std::size_t connection) const {
    std::lock_guard lock(state_->mutex);
    if (connection >= state_->connections.size()) return {};
    return state_->connections[connection].frames;
}

bool BybitPrivateStandIn::open(std::size_t connection) const {
    std::lock_guard lock(state_->mutex);
    return connection < state_->connections.size() && state_->connections[connection].actions.has_value();
}

std::size_t BybitPrivateStandIn::bad_logins() const {
    std::lock_guard lock(state_->mutex);
    return state_->bad_logins;
}

bool BybitPrivateStandIn::wait_until(const std::function<bool(const BybitPrivateStandIn&)>& predicate,
                                     std::chrono::milliseconds timeout) const {
    return poll_until([&] { return predicate(*this); }, timeout);
}

}  // namespace support
