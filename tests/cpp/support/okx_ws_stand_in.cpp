/*
 * Plays the server side of a private WebSocket session: it checks logins, accepts or refuses
 * subscriptions and replies to pings. The constructor stores the expected credentials in State and
 * registers one frame handler, which passes each message to State::answer. Whether a client has
 * logged in, and the plan it follows, belong to the connection, while the credentials are shared
 * by all connections and stay unchanged after construction.
 */
#include "support/okx_ws_stand_in.h"

#include <optional>

#include "platform/json/json.h"
#include "support/okx_stand_in.h"
#include "support/request_parts.h"

namespace support {

namespace json = platform::json;
using platform::net::ws::Message;

namespace {

// "code" and "msg" go in when a code is given or the event is a login: event("login", id) carries
// code "0" and an empty msg, a subscription echo carries neither.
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

    // Accepts exactly one argument object. The signature is recomputed over the timestamp text as
    // received, so parsing and reformatting it first would break the comparison.
    bool login_valid(const json::Value* args) {
        const auto* list = args != nullptr ? args->if_array() : nullptr;
        if (list == nullptr || list->size() != 1 || !(*list)[0].is_object()) return false;
        const auto& arg = (*list)[0];
        const auto timestamp = json_text(arg, "timestamp");
        if (!stamped_within(timestamp, std::chrono::seconds(1), std::chrono::seconds(30))) return false;
        return json_text(arg, "apiKey") == api_key && json_text(arg, "passphrase") == passphrase &&
               json_text(arg, "sign") == okx_signature(api_secret, timestamp, "GET", "/users/self/verify", "");
    }

    void answer(Connection& connection, const Message& message, const json::Value* request) {
        const std::string conn_id = "stand-in-" + std::to_string(connection.id);
        // The bare text ping is not a JSON document, so the raw payload is compared before a null
        // request is dropped.
        if (message.payload == "ping") {
            connection.push("pong");
            return;
        }
        if (request == nullptr) return;
        const auto op = json_text(*request, "op");
        const json::Value* args = request->find("args");
        if (op == "login") {
            const bool valid = login_valid(args);
            if (!valid) connection.count_bad_login();
            // A right login refused by the plan gets the same 60009 error but is not counted as
            // bad. The flag is set anew each time, so a failed second login also ends the
            // logged-in state.
            connection.logged_in = valid && !connection.plan.refuse_login;
            connection.push(connection.logged_in ? event("login", conn_id)
                                                 : event("error", conn_id, std::nullopt, "60009", "Login failed."));
        } else if (op == "subscribe" || op == "unsubscribe") {
            const auto* list = args != nullptr ? args->if_array() : nullptr;
            std::optional<json::Value> arg;
            // With two arguments or none, arg stays empty and a logged-in client gets 60012.
            if (list != nullptr && list->size() == 1) arg = (*list)[0];
            if (!connection.logged_in) {
                connection.push(event("error", conn_id, std::nullopt, "60011", "Please log in"));
            } else if (!arg) {
                connection.push(event("error", conn_id, std::nullopt, "60012", "Invalid request"));
            } else if (op == "subscribe" && connection.plan.refuse_subscription) {
                connection.push(event("error", conn_id, std::nullopt, "60018", "Wrong URL or channel doesn't exist."));
            } else {
                connection.push(event(op, conn_id, std::move(arg)));
                // Runs after the echo is pushed, so that a client sees its subscription confirmed
                // before the plan's messages.
                if (op == "subscribe") connection.after_subscription();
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
    serve_frames_with(
        ca, {[state = state_.get()](Connection& connection, const Message& message, const json::Value* request) {
            state->answer(connection, message, request);
        }});
}

// The handler holds a raw pointer to the state, so serving must stop here, before state_ is
// destroyed.
OkxPrivateStandIn::~OkxPrivateStandIn() { stop_serving(); }

}  // namespace support
