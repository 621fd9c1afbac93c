/*
 * Answers the JSON frames of a WebSocket client as a private Gate.io stream would, one frame at a
 * time. Each frame goes to `State::reply_to`, which picks the branch by channel for heartbeats and
 * by event for the rest, and pushes an envelope built by `answer`. A subscription passes the
 * signature check first and the payload check second, and the connection's plan can force a
 * refusal at either stage. The key and secret are the only state kept here; plans and counters
 * belong to the connection.
 */
#include "support/gateio_ws_stand_in.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/json/json.h"
#include "zq_core/utils/time.h"
#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

namespace json = platform::json;
using platform::net::ws::Message;

namespace {

// An answer on `channel` in Gate.io's envelope: a result, or an error.
std::string answer(std::string_view channel, std::string_view event, std::optional<json::Value> result,
                   std::optional<std::pair<int, std::string>> error = std::nullopt) {
    // One clock reading feeds both fields, so they agree: 1700000000123 ms gives "time" 1700000000
    // and "time_ms" 1700000000123.
    const auto millis = zq_core::utils::now_millis();
    json::Value::Object body{{"time", json::Value(millis / 1000)},
                             {"time_ms", json::Value(millis)},
                             {"channel", json::Value(std::string(channel))},
                             {"event", json::Value(std::string(event))},
                             {"result", result ? std::move(*result) : json::Value()}};
    // An error is added beside "result", which stays in the envelope with a default value when no
    // result was given.
    if (error) {
        json::Value::Object details{{"code", json::Value(error->first)}, {"message", json::Value(error->second)}};
        body.emplace("error", json::Value(std::move(details)));
    }
    return json::to_string(json::Value(std::move(body)));
}

json::Value success_status() {
    json::Value::Object status{{"status", json::Value("success")}};
    return json::Value(std::move(status));
}

// Whether a subscription's payload is one Gate.io takes: on its private futures and options channels, the user id (a
// decimal text) first, then the contracts where the channel takes them.
bool payload_taken(std::string_view channel, const json::Value& request) {
    constexpr std::string_view user_topics[] = {
        "orders",          "usertrades",         "positions",  "liquidates",       "auto_deleverages",
        "position_closes", "reduce_risk_limits", "autoorders", "user_settlements", "balances"};
    // For a channel without a dot, `dot + 1` wraps from npos to 0, so the prefix is empty and the
    // payload is accepted unchecked below.
    const auto dot = channel.find('.');
    const std::string_view prefix = channel.substr(0, dot + 1);
    const std::string_view topic = dot == std::string_view::npos ? std::string_view() : channel.substr(dot + 1);
    if (prefix != "futures." && prefix != "options.") return true;
    if (std::find(std::begin(user_topics), std::end(user_topics), topic) == std::end(user_topics)) return true;
    const json::Value* payload = request.find("payload");
    const json::Value::Array* items = payload != nullptr ? payload->if_array() : nullptr;
    if (items == nullptr || items->empty() || !items->front().is_string()) return false;
    const std::string& user = *items->front().if_string();
    // "balances" takes the user id alone, the other listed topics at least one more item. So
    // ["123"] passes for futures.balances but not for futures.orders, and ["123", "BTC_USDT"] the
    // other way round.
    const bool contracts = topic != "balances";
    return !user.empty() && user.find_first_not_of("0123456789") == std::string::npos &&
           (items->size() >= 2) == contracts;
}

// Whether the request's "time" is a count of seconds within a minute of now (not milliseconds).
bool seconds_near_now(const json::Value& request) {
    const json::Value* time = request.find("time");
    if (time == nullptr || time->if_number() == nullptr) return false;
    // The cast drops any fraction. A millisecond count is read as seconds here, which puts it far
    // in the future and outside the 60 s window.
    const auto seconds = std::to_string(static_cast<long long>(time->if_number()->as_f64()));
    return stamped_within(seconds, std::chrono::seconds(1), std::chrono::seconds(60));
}

}  // namespace

std::string gateio_channel_signature(std::string_view secret, std::string_view channel, std::string_view event,
                                     std::string_view time) {
    std::string message = "channel=";
    message.append(channel).append("&event=").append(event).append("&time=").append(time);
    return hmac_sha512_hex(secret, message);
}

struct GateIoPrivateStandIn::State {
    std::string api_key;
    std::string api_secret;

    // The signature is recomputed over the time as whole-second text, so the client must sign the
    // same digits it sends: "channel=futures.orders&event=subscribe&time=1700000000". The event is
    // fixed to "subscribe" because only that branch of `reply_to` calls this.
    bool signed_right(const json::Value& request) {
        const json::Value* time = request.find("time");
        const json::Value* auth = request.find("auth");
        if (time == nullptr || time->if_number() == nullptr || auth == nullptr || !auth->is_object()) return false;
        const auto seconds = std::to_string(static_cast<long long>(time->if_number()->as_f64()));
        if (!stamped_within(seconds, std::chrono::seconds(1), std::chrono::seconds(60))) return false;
        return json_text(*auth, "KEY") == api_key && json_text(*auth, "method") == "api_key" &&
               json_text(*auth, "SIGN") ==
                   gateio_channel_signature(api_secret, json_text(request, "channel"), "subscribe", seconds);
    }

    // A null request and events other than those handled get no answer. Heartbeats are matched by
    // channel before the event is looked at.
    void reply_to(Connection& connection, const json::Value* request) {
        if (request == nullptr) return;
        const auto channel = json_text(*request, "channel");
        const auto event = json_text(*request, "event");
        if (channel == "futures.ping") {
            connection.push(answer("futures.pong", "", std::nullopt));
        } else if (channel == "options.ping") {
            // The options stream's heartbeat counts seconds (gateio/ws/options/pong.response.json answers it).
            if (seconds_near_now(*request)) {
                connection.push(answer("options.pong", "", std::nullopt));
            } else {
                connection.push(answer(channel, event, std::nullopt, std::pair{2, "invalid argument: time"}));
            }
        } else if (event == "subscribe") {
            if (!signed_right(*request) || connection.plan.refuse_authentication) {
                // A refusal ordered by the plan is not counted as a bad login, even if the
                // signature was wrong too.
                if (!connection.plan.refuse_authentication) connection.count_bad_login();
                connection.push(answer(channel, event, std::nullopt, std::pair{4, "Authentication failed"}));
            } else if (connection.plan.refuse_subscription || !payload_taken(channel, *request)) {
                connection.push(answer(channel, event, std::nullopt, std::pair{2, "invalid argument: payload"}));
            } else {
                connection.push(answer(channel, event, success_status()));
                // Runs after the success answer is pushed, so that scripted messages or a drop
                // follow the confirmation.
                connection.after_subscription();
            }
        } else if (event == "unsubscribe") {
            if (connection.plan.refuse_unsubscription) {
                connection.push(answer(channel, event, std::nullopt, std::pair{2, "invalid argument: channel"}));
            } else {
                connection.push(answer(channel, event, success_status()));
            }
        }
    }
};

GateIoPrivateStandIn::GateIoPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    // The credentials are set before serving starts, since a frame may arrive at once. The handler
    // holds a plain pointer to the state, so it must not run after `state_` is gone.
    serve_frames_with(ca, {[state = state_.get()](Connection& connection, const Message&, const json::Value* request) {
                          state->reply_to(connection, request);
                      }});
}

// Serving stops in the destructor body, before `state_` is released, which keeps the handler's
// pointer valid.
GateIoPrivateStandIn::~GateIoPrivateStandIn() { stop_serving(); }

// Repeated targets are kept, so a client that reconnects to the same path shows up once per
// handshake.
std::vector<std::string> GateIoPrivateStandIn::paths() const {
    std::vector<std::string> out;
    for (const auto& handshake : server().handshakes()) out.push_back(handshake.target);
    return out;
}

}  // namespace support
