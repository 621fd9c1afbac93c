/*
 * Plays the server side of a private stream for tests: it makes tokens, then admits WebSocket
 * connections only with a token it made. token_answer() records each token in State::issued, and
 * opened() checks an incoming upgrade against that list through admitted(), so a token answer must
 * come before the connection that uses it. Admitted connections are welcomed, and answer() then
 * replies to their requests as the connection's plan says. The REST side, the stream's handlers
 * and the test share one State, whose mutable lists and counters are guarded by its mutex.
 */
#include "support/kucoin_ws_stand_in.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/json/json.h"
#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

namespace json = platform::json;
using platform::net::ws::Message;

namespace {

// A text member, or a whole number member as text; "" otherwise.
std::string text_or_whole_number(const json::Value& object, std::string_view key) {
    // An absent member, one of another type and an empty text all come back as "", so callers
    // cannot tell them apart.
    const json::Value* member = object.find(key);
    if (member == nullptr) return {};
    if (const auto* text = member->if_string()) return *text;
    if (const auto* number = member->if_number(); number != nullptr && number->is_u64()) {
        return std::to_string(number->as_u64());
    }
    return {};
}

// A recorded control message with another id.
std::string recorded_with_id(std::string_view relative, const std::string& id) {
    json::Value body = fixture_json(relative);
    // A fixture that is not a JSON object is sent as recorded, without the id.
    if (auto* object = body.if_object()) (*object)["id"] = json::Value(id);
    return json::to_string(body);
}

// The query parameter `key` of an upgrade target, decoded; none when absent.
std::optional<std::string> query_param(const std::string& target, std::string_view key) {
    // When a name is repeated, the first pair wins. Only the value is decoded here; the name is
    // compared as query_pairs yields it.
    for (const auto& [name, value] : query_pairs(target)) {
        if (name == key) return percent_decoded(value);
    }
    return std::nullopt;
}

// Upper-case hex digits are refused, as is any length but 32.
bool is_connect_id(const std::string& id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// Held through a shared_ptr and defined here only, which keeps the JSON and mutex details out of
// the header.
struct KucoinPrivateStandIn::State {
    std::string advertised;
    mutable std::mutex mutex;
    std::optional<KucoinKeepAlive> keep_alive;
    // Variants still to be used, oldest first; each token answer takes one off the front.
    std::deque<KucoinTokenAnswer> variants;
    std::vector<std::string> issued;
    std::vector<std::string> connection_tokens;
    // Pairs of token and connection id in the order of acceptance, which connection_of() searches.
    // A token that opens two connections has two entries, since admission does not use it up.
    std::vector<std::pair<std::string, std::size_t>> token_connections;
    std::size_t rejected = 0;

    // Accepted: the token it came with.
    std::optional<std::string> admitted(const std::string& target, std::size_t id) {
        const auto token = query_param(target, "token");
        const auto connect_id = query_param(target, "connectId");
        // The target is parsed before the lock is taken; the lock covers the look-up and the
        // records together, so both connection lists gain their entries in the same step.
        std::lock_guard lock(mutex);
        if (token && connect_id && is_connect_id(*connect_id) &&
            std::find(issued.begin(), issued.end(), *token) != issued.end()) {
            connection_tokens.push_back(*token);
            token_connections.emplace_back(*token, id);
            return token;
        }
        ++rejected;
        return std::nullopt;
    }

    // A connection whose upgrade came with a token issued is welcomed; any other is told so and dropped.
    bool opened(Connection& connection, WsServerSession& session) {
        // The refusal is pushed before false is returned, so that the error message precedes the
        // drop.
        if (!admitted(session.target(), connection.id)) {
            connection.push(R"({"code":401,"data":"token is invalid","type":"error"})");
            return false;
        }
        // The welcome's id comes from the connection's number: connection 3 gets "welcome3".
        connection.push(recorded_with_id("kucoin/ws/welcome.push.json", "welcome" + std::to_string(connection.id)));
        return true;
    }

    // Replies to one request by its "type". A type not named here gets no reply, and the plan is
    // looked at only for subscriptions, so pings and unsubscriptions are answered alike under
    // every plan.
    void answer(Connection& connection, const json::Value* request) {
        if (request == nullptr) return;
        const auto type = text_or_whole_number(*request, "type");
        const auto request_id = text_or_whole_number(*request, "id");
        if (type == "ping") {
            connection.push(recorded_with_id("kucoin/ws/pong.response.json", request_id));
        } else if (type == "subscribe" && connection.plan.expired_token) {
            connection.push(R"({"code":401,"data":"token is expired","type":"error"})");
        } else if (type == "subscribe" && connection.plan.refuse_subscription) {
            json::Value::Object refusal{
                {"id", json::Value(request_id)},
                {"type", json::Value("error")},
                {"code", json::Value(404)},
                {"data", json::Value("topic " + text_or_whole_number(*request, "topic") + " is not found")}};
            connection.push(json::to_string(json::Value(std::move(refusal))));
        } else if (type == "subscribe" || type == "unsubscribe") {
            connection.push(recorded_with_id("kucoin/ws/subscribe.ack.response.json", request_id));
            // Called after the acknowledgement is pushed, so that the plan's own pushes follow it;
            // an unsubscription sets off no actions.
            if (type == "subscribe") connection.after_subscription();
        }
    }
};

KucoinPrivateStandIn::KucoinPrivateStandIn(const TestCa& ca, std::string advertised)
    : state_(std::make_shared<State>()) {
    state_->advertised = std::move(advertised);
    // The handlers keep this bare pointer, so they may run only while state_ lives.
    State* state = state_.get();
    serve_frames_with(ca,
                      {.answer = [state](Connection& connection, const Message&,
                                         const json::Value* request) { state->answer(connection, request); },
                       .opening = [state](Connection& connection,
                                          WsServerSession& session) { return state->opened(connection, session); }});
}

// Serving must stop here, before the members are destroyed, because the handlers point into
// state_.
KucoinPrivateStandIn::~KucoinPrivateStandIn() { stop_serving(); }

std::string KucoinPrivateStandIn::token_answer() {
    json::Value answer = fixture_json("kucoin/spot/ws/bullet-private.response.json");
    std::lock_guard lock(state_->mutex);
    KucoinTokenAnswer variant = KucoinTokenAnswer::Normal;
    // The variant is taken before the fixture's shape is checked, so one call uses up one queued
    // variant whatever it returns.
    if (!state_->variants.empty()) {
        variant = state_->variants.front();
        state_->variants.pop_front();
    }
    auto* body = answer.if_object();
    auto* data = body != nullptr ? (*body)["data"].if_object() : nullptr;
    if (data == nullptr) return json::to_string(answer);
    // The recorded token with a count in front: fresh for every answer, with the characters a query must encode.
    const std::string token =
        "t" + std::to_string(state_->issued.size()) + "-" + text_or_whole_number((*body)["data"], "token");
    // Noted for every variant, even one without servers. The count is read before this push, so
    // the first token starts with "t0-" and the third with "t2-".
    state_->issued.push_back(token);
    (*data)["token"] = json::Value(token);
    auto& servers = (*data)["instanceServers"];
    auto* list = servers.if_array();
    // Without a first server object there is nothing to adapt: the answer goes out with its new
    // token, and the variant has no effect.
    if (list == nullptr || list->empty() || list->front().if_object() == nullptr) return json::to_string(answer);
    auto& server = *list->front().if_object();
    server["endpoint"] = json::Value(state_->advertised);
    if (state_->keep_alive) {
        server["pingInterval"] = json::Value(static_cast<std::uint64_t>(state_->keep_alive->interval.count()));
        server["pingTimeout"] = json::Value(static_cast<std::uint64_t>(state_->keep_alive->timeout.count()));
    }
    // Applied last, so that a variant overrides what was set above: PlainEndpoint replaces the
    // advertised endpoint. `server` refers into `list`, so it must not be used after NoServers
    // clears the list.
    switch (variant) {
        case KucoinTokenAnswer::Normal: break;
        case KucoinTokenAnswer::NoServers: list->clear(); break;
        case KucoinTokenAnswer::NoEncrypt: server.erase("encrypt"); break;
        case KucoinTokenAnswer::PlainEndpoint: server["endpoint"] = json::Value("ws://ws-api-spot.kucoin.com/"); break;
    }
    return json::to_string(answer);
}

void KucoinPrivateStandIn::next_token_answer(KucoinTokenAnswer variant) {
    std::lock_guard lock(state_->mutex);
    state_->variants.push_back(variant);
}

// Every answer starts from the fixture again, so passing none is enough to bring the recorded
// values back.
void KucoinPrivateStandIn::keep_alive(std::optional<KucoinKeepAlive> keep_alive) {
    std::lock_guard lock(state_->mutex);
    state_->keep_alive = keep_alive;
}

std::vector<std::string> KucoinPrivateStandIn::issued_tokens() const {
    std::lock_guard lock(state_->mutex);
    return state_->issued;
}

std::vector<std::string> KucoinPrivateStandIn::connection_tokens() const {
    std::lock_guard lock(state_->mutex);
    return state_->connection_tokens;
}

std::optional<std::size_t> KucoinPrivateStandIn::connection_of(const std::string& token,
                                                               std::chrono::milliseconds timeout) const {
    std::optional<std::size_t> found;
    ScriptedConnections::wait_until(
        [&] {
            // Locked for one scan at a time, so that admitted() can add the awaited connection
            // between two scans.
            std::lock_guard lock(state_->mutex);
            for (const auto& [issued, id] : state_->token_connections) {
                // The scan goes on after a match, so a token used more than once gives its latest
                // connection.
                if (issued == token) found = id;
            }
            return found.has_value();
        },
        timeout);
    return found;
}

std::size_t KucoinPrivateStandIn::rejected() const {
    std::lock_guard lock(state_->mutex);
    return state_->rejected;
}

}  // namespace support
