// Newex's stream protocol (newex_ws_stand_in.h).

#include "support/newex_ws_stand_in.h"

#include "platform/json/json.h"
#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

namespace {

namespace json = platform::json;

std::string newex_answer(std::string op, const std::string& topic, int code, std::string msg) {
    json::Value::Object body{{"op", json::Value(std::move(op))},
                             {"code", json::Value(static_cast<std::int64_t>(code))},
                             {"msg", json::Value(std::move(msg))}};
    // Login answers pass an empty topic; the member is then left out rather than sent empty.
    if (!topic.empty()) body.emplace("topic", json::Value(topic));
    return json::to_string(json::Value(std::move(body)));
}

}  // namespace

struct NewexPrivateStandIn::State {
    std::string api_key;
    std::string api_secret;

    // Missing or non-object args count as a failed login, not as an error. The signature covers
    // the timestamp followed directly by the word login, as in 1700000000000login.
    bool login_valid(const json::Value* args) const {
        if (args == nullptr || !args->is_object()) return false;
        const std::string timestamp = json_text(*args, "timestamp");
        return json_text(*args, "key") == api_key &&
               stamped_within(timestamp, std::chrono::milliseconds(1), std::chrono::seconds(30)) &&
               json_text(*args, "sign") == hmac_sha256_hex(api_secret, timestamp + "login");
    }

    // The order of the branches matters: a ping is answered even before the login, while any other
    // operation except the login itself gets 10005 until the connection is logged in.
    void answer(Connection& connection, const json::Value* request) const {
        if (request == nullptr) return;
        const std::string op = json_text(*request, "op");
        const std::string topic = json_text(*request, "topic");
        if (op == "ping") {
            connection.push(R"({"op":"pong"})");
        } else if (op == "login") {
            const bool valid = login_valid(request->find("args"));
            // Only a login that fails the check is counted. One that the plan refuses gets the
            // same 10003 answer but leaves the count alone, so a test can tell the two apart.
            if (!valid) connection.count_bad_login();
            connection.logged_in = valid && !connection.plan.refuse_login;
            connection.push(connection.logged_in ? newex_answer(op, "", 0, "OK")
                                                 : newex_answer(op, "", 10003, "invalid signature"));
        } else if (!connection.logged_in) {
            connection.push(newex_answer(op, topic, 10005, "login first"));
        } else if (op == "subscribe" && connection.plan.refuse_subscription) {
            connection.push(newex_answer(op, topic, 10009, "topic refused"));
        } else {
            // The acknowledgement goes first, so that the planned pushes follow it. Other
            // operations, "unsubscribe" among them, also get code 0 but trigger no push.
            connection.push(newex_answer(op, topic, 0, "OK"));
            if (op == "subscribe") connection.after_subscription();
        }
    }
};

NewexPrivateStandIn::NewexPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    // The handler holds a bare pointer, which is valid only while state_ lives; the destructor
    // keeps to that.
    serve_frames_with(ca, {[state = state_.get()](Connection& connection, const platform::net::ws::Message&,
                                                  const json::Value* request) { state->answer(connection, request); }});
}

// Serving has to stop while state_ still exists. Members are destroyed before the base class, so a
// later stop would let a frame reach the handler after its state is gone.
NewexPrivateStandIn::~NewexPrivateStandIn() { stop_serving(); }

}  // namespace support
