#include "support/okx_ws_stand_in.h"

#include <mutex>
#include <optional>

#include "platform/async/queue.h"
#include "platform/json/json.h"
#include "support/okx_stand_in.h"
#include "support/request_parts.h"
#include "support/ws_server.h"

namespace support {

namespace asio = boost::asio;
namespace json = platform::json;
using platform::net::ws::Message;
using platform::net::ws::MessageKind;

namespace {

std::string event(std::string_view name, std::string_view conn_id, std::optional<json::Value> arg = std::nullopt,
                  std::string_view code = {}, std::string_view msg = {}) {
    json::Value::Object body{{"event", json::Value(std::string(name))}, {"connId", json::Value(std::string(conn_id))}};
    if (arg) body.emplace("arg", std::move(*arg));
    if (!code.empty() || name == "login") body.emplace("code", json::Value(std::string(code.empty() ? "0" : code)));
    if (!code.empty() || name == "login") body.emplace("msg", json::Value(std::string(msg)));
    return json::to_string(json::Value(std::move(body)));
}

}  // namespace

struct OkxPrivateStandIn::State {
    std::string api_key;
    std::string api_secret;
    std::string passphrase;
    WsServer* server = nullptr;  // the stand-in's

    ScriptedConnections* connections = nullptr;  // the stand-in's

    ConnectionPlans<OkxWsPlan>* plans = nullptr;  // the stand-in's

    mutable std::mutex mutex;
    std::size_t bad_logins = 0;

    bool login_valid(const json::Value* args) {
        const auto* list = args != nullptr ? args->if_array() : nullptr;
        if (list == nullptr || list->size() != 1 || !(*list)[0].is_object()) return false;
        const auto& arg = (*list)[0];
        const auto timestamp = json_text(arg, "timestamp");
        if (!stamped_within(timestamp, std::chrono::seconds(1), std::chrono::seconds(30))) return false;
        return json_text(arg, "apiKey") == api_key && json_text(arg, "passphrase") == passphrase &&
               json_text(arg, "sign") == okx_signature(api_secret, timestamp, "GET", "/users/self/verify", "");
    }

    asio::awaitable<void> serve(WsServerSession& session) {
        OkxWsPlan plan = plans->next();
        co_await connections->serve(
            session, [this, &plan](WsServerSession& s, std::size_t id, ScriptedConnections::Actions actions) {
                return read_side(s, id, "stand-in-" + std::to_string(id), std::move(plan), std::move(actions));
            });
    }

    asio::awaitable<void> read_side(WsServerSession& session, std::size_t id, std::string conn_id, OkxWsPlan plan,
                                    ScriptedConnections::Actions actions) {
        bool logged_in = false;
        for (;;) {
            auto message = co_await session.read();
            if (!message) break;
            connections->record(id, true, *message);
            if (message->kind == MessageKind::close) break;
            if (message->payload == "ping") {
                (void)actions.send(OkxWsAction::push("pong"));
                continue;
            }
            auto request = json::from_str<json::Value>(message->payload);
            if (!request || !request->is_object()) continue;
            const auto op = json_text(*request, "op");
            const json::Value* args = request->find("args");
            if (op == "login") {
                const bool valid = login_valid(args);
                if (!valid) {
                    std::lock_guard lock(mutex);
                    ++bad_logins;
                }
                logged_in = valid && !plan.refuse_login;
                (void)actions.send(
                    OkxWsAction::push(logged_in ? event("login", conn_id)
                                                : event("error", conn_id, std::nullopt, "60009", "Login failed.")));
            } else if (op == "subscribe" || op == "unsubscribe") {
                const auto* list = args != nullptr ? args->if_array() : nullptr;
                std::optional<json::Value> arg;
                if (list != nullptr && list->size() == 1) arg = (*list)[0];
                if (!logged_in) {
                    (void)actions.send(
                        OkxWsAction::push(event("error", conn_id, std::nullopt, "60011", "Please log in")));
                } else if (!arg) {
                    (void)actions.send(
                        OkxWsAction::push(event("error", conn_id, std::nullopt, "60012", "Invalid request")));
                } else if (op == "subscribe" && plan.refuse_subscription) {
                    (void)actions.send(OkxWsAction::push(
                        event("error", conn_id, std::nullopt, "60018", "Wrong URL or channel doesn't exist.")));
                } else {
                    (void)actions.send(OkxWsAction::push(event(op, conn_id, std::move(arg))));
                    if (op == "subscribe") {
                        for (auto& action : plan.after_subscription) (void)actions.send(std::move(action));
                        plan.after_subscription.clear();
                    }
                }
            }
        }
    }
};

OkxPrivateStandIn::OkxPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret,
                                     std::string passphrase)
    : state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    state_->passphrase = std::move(passphrase);
    State* state = state_.get();
    state_->connections = &scripted();
    state_->plans = &plans();
    serve_with(ca, [state](WsServerSession& session) -> asio::awaitable<void> { co_await state->serve(session); });
    state_->server = &server();
}

OkxPrivateStandIn::~OkxPrivateStandIn() { stop_serving(); }

std::size_t OkxPrivateStandIn::bad_logins() const {
    std::lock_guard lock(state_->mutex);
    return state_->bad_logins;
}

}  // namespace support
