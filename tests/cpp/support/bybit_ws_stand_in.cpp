#include "support/bybit_ws_stand_in.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/json/json.h"
#include "zq_core/utils/time.h"
#include "support/bybit_stand_in.h"
#include "support/ws_server.h"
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
    ScriptedConnections* connections = nullptr;   // the stand-in's

    // What the stand-in knows of a connection beside its frames, by its id.
    struct Login {
        std::vector<std::string> topics;  // subscribed so far
        std::string account;              // the key logged in, once valid
    };
    ConnectionPlans<BybitWsPlan>* plans = nullptr;  // the stand-in's

    mutable std::mutex mutex;
    std::vector<Login> logins;
    std::size_t bad_logins = 0;

    void record(std::size_t id, bool from_client, const Message& message) {
        connections->record(id, from_client, message);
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
        co_await connections->serve(
            session, [this](WsServerSession& s, std::size_t id, ScriptedConnections::Actions actions) {
                {
                    std::lock_guard lock(mutex);
                    if (logins.size() <= id) logins.resize(id + 1);
                }
                BybitWsPlan plan = plans->next();
                return read_side(s, id, "stand-in-" + std::to_string(id), std::move(plan), std::move(actions));
            });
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
                        logins[id].account = *account;
                    } else {
                        ++bad_logins;
                    }
                }
                (void)actions.send(BybitWsAction::push(reply("auth", valid && !plan.refuse_login, conn_id)));
            } else if (*name == "subscribe") {
                if (const json::Value* args = request->find("args"); args != nullptr && args->if_array()) {
                    std::lock_guard lock(mutex);
                    for (const auto& topic : *args->if_array()) {
                        if (const auto* text = topic.if_string()) logins[id].topics.push_back(*text);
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
    }
};

BybitPrivateStandIn::BybitPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : state_(std::make_shared<State>()) {
    state_->accounts.emplace(std::move(api_key), std::move(api_secret));
    state_->connections = &scripted();
    state_->plans = &plans();
    State* state = state_.get();
    serve_with(ca, [state](WsServerSession& session) -> asio::awaitable<void> { co_await state->serve(session); });
}

BybitPrivateStandIn::~BybitPrivateStandIn() { stop_serving(); }

std::string BybitPrivateStandIn::url() const { return server().url("/v5/private"); }

void BybitPrivateStandIn::add_account(std::string api_key, std::string api_secret) {
    std::lock_guard lock(state_->mutex);
    state_->accounts[std::move(api_key)] = std::move(api_secret);
}

std::size_t BybitPrivateStandIn::publish(std::string_view topic, const std::string& text, std::string_view api_key) {
    // The connections chosen first: the scripted connections are never asked for while the state is locked.
    std::vector<bool> chosen;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& login : state_->logins) {
            const bool subscribed = std::any_of(login.topics.begin(), login.topics.end(), [&](const auto& t) {
                return t == topic ||
                       (t.size() > topic.size() && t.compare(0, topic.size(), topic) == 0 && t[topic.size()] == '.');
            });
            chosen.push_back(subscribed && (api_key.empty() || login.account == api_key));
        }
    }
    return scripted().act_on([&](std::size_t id) { return id < chosen.size() && chosen[id]; },
                             BybitWsAction::push(text));
}

std::size_t BybitPrivateStandIn::act_on(std::string_view api_key, const BybitWsAction& action) {
    std::vector<bool> chosen;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& login : state_->logins) chosen.push_back(login.account == api_key);
    }
    return scripted().act_on([&](std::size_t id) { return id < chosen.size() && chosen[id]; }, action);
}

void BybitPrivateStandIn::refuse_upgrades(unsigned status, std::string body) {
    server().refuse_upgrades(status, std::move(body));
}

void BybitPrivateStandIn::accept_upgrades() { server().accept_upgrades(); }

std::size_t BybitPrivateStandIn::bad_logins() const {
    std::lock_guard lock(state_->mutex);
    return state_->bad_logins;
}

}  // namespace support
