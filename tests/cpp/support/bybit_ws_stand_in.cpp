/*
 * Plays the server end of a private stream: it answers a client's login, subscribe, unsubscribe
 * and ping frames, and lets a test push to chosen connections. State keeps the accounts and,
 * indexed by connection id, what each connection logged in as and subscribed to. The opening hook
 * makes a connection's slot before the answer hook writes to it. publish and act_on copy their
 * choice of connections out of those slots under the mutex, then hand the action to the scripted
 * connections with the mutex released.
 */
#include "support/bybit_ws_stand_in.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/json/json.h"
#include "zq_core/utils/time.h"
#include "support/bybit_stand_in.h"
#include "support/text_codes.h"

namespace support {

namespace json = platform::json;
using platform::net::ws::Message;

namespace {

// `{"success":..,"ret_msg":..,"op":..,"conn_id":..}`, as Bybit answers a request.
std::string reply(std::string_view op, bool success, std::string_view conn_id,
                  std::string_view refusal = "Request not authorized") {
    json::Value::Object body{{"success", json::Value(success)},
                             {"ret_msg", json::Value(success ? "" : std::string(refusal))},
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

    // What the stand-in knows of a connection beside its frames, by its id.
    struct Login {
        std::vector<std::string> topics;  // subscribed so far
        std::string account;              // the key logged in, once valid
    };
    // Guards both accounts and logins. It is not recursive, so answer locks it only after
    // login_valid has returned.
    mutable std::mutex mutex;
    std::vector<Login> logins;

    // The API key the login names when it is one of the accounts', correctly signed and not expired.
    std::optional<std::string> login_valid(const json::Value& args) {
        // Turns either JSON form of the expiry into the same text, since that text is part of what
        // was signed: 1700000000000 and "1700000000000" both give "GET/realtime1700000000000". A
        // number that is no unsigned integer leaves it empty and the login is refused.
        const auto* list = args.if_array();
        if (list == nullptr || list->size() != 3) return std::nullopt;
        const auto* key = (*list)[0].if_string();
        const auto* signature = (*list)[2].if_string();
        std::string expires;
        if (const auto* text = (*list)[1].if_string()) expires = *text;
        if (const auto* number = (*list)[1].if_number(); number && number->is_u64())
            expires = std::to_string(number->as_u64());
        if (key == nullptr || signature == nullptr || expires.empty()) return std::nullopt;
        // The digit check has to come first: std::stoull throws on text such as "abc" and accepts
        // a sign or leading blanks. An expiry equal to the current millisecond still passes.
        if (expires.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(expires) < zq_core::utils::now_millis())
            return std::nullopt;
        std::lock_guard lock(mutex);
        const auto secret = accounts.find(*key);
        if (secret == accounts.end() || *signature != hmac_sha256_hex(secret->second, "GET/realtime" + expires))
            return std::nullopt;
        return *key;
    }

    // Makes room for the connection's login once it is accepted.
    bool opened(const Connection& connection) {
        std::lock_guard lock(mutex);
        // Grows only, because ids may open out of order: with two slots, id 3 makes four and
        // leaves slot 2 blank, and a later id 2 must not cut slot 3 off.
        if (logins.size() <= connection.id) logins.resize(connection.id + 1);
        return true;
    }

    void answer(Connection& connection, const json::Value* request) {
        const std::string conn_id = "stand-in-" + std::to_string(connection.id);
        // A frame without a parsed request, or without a string "op", gets no reply.
        if (request == nullptr) return;
        const json::Value* op = request->find("op");
        const std::string* name = op != nullptr ? op->if_string() : nullptr;
        if (name == nullptr) return;
        const auto& plan = connection.plan;
        if (*name == "auth") {
            const json::Value* args = request->find("args");
            const auto account = args != nullptr ? login_valid(*args) : std::nullopt;
            const bool valid = account.has_value();
            // The key is recorded even if the plan then refuses the login, and such a refusal is
            // not counted as a bad login.
            if (valid) {
                std::lock_guard lock(mutex);
                logins[connection.id].account = *account;
            } else {
                connection.count_bad_login();
            }
            connection.push(reply("auth", valid && !plan.refuse_login, conn_id));
        } else if (*name == "subscribe") {
            // Stays true until a topic not starting with "execution" is seen: "execution.linear"
            // with "order.linear" makes it false. An empty list leaves it true, hence the separate
            // emptiness test below.
            bool executions_alone = true;
            std::vector<std::string> topics;
            if (const json::Value* args = request->find("args"); args != nullptr && args->if_array()) {
                for (const auto& topic : *args->if_array()) {
                    if (const auto* text = topic.if_string()) {
                        topics.push_back(*text);
                        executions_alone = executions_alone && text->starts_with("execution");
                    }
                }
            }
            if (executions_alone && !topics.empty() && plan.refuse_executions) {
                connection.push(reply("subscribe", false, conn_id, "Invalid topic: " + topics.front()));
                // Returning before the topics are stored is what keeps publish from reaching this
                // connection for them.
                return;
            }
            {
                // Stored before the reply goes out, so a test that publishes as soon as its client
                // sees the answer finds the topics. The block ends the lock before the wait and
                // the push.
                std::lock_guard lock(mutex);
                for (std::string& topic : topics) logins[connection.id].topics.push_back(std::move(topic));
            }
            if (plan.subscription_reply_delay > std::chrono::milliseconds::zero())
                connection.act(BybitWsAction::wait(plan.subscription_reply_delay));
            connection.push(reply("subscribe", !plan.refuse_subscription, conn_id));
            // An order stream subscribes its executions before its orders: the plan follows the orders'.
            if (!executions_alone) connection.after_subscription();
        } else if (*name == "unsubscribe") {
            connection.push(reply("unsubscribe", true, conn_id));
        } else if (*name == "ping" && plan.answer_pings) {
            connection.push(pong(conn_id));
        }
    }
};

BybitPrivateStandIn::BybitPrivateStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : state_(std::make_shared<State>()) {
    state_->accounts.emplace(std::move(api_key), std::move(api_secret));
    // The hooks hold a plain pointer, so State must outlive the serving.
    State* state = state_.get();
    serve_frames_with(
        ca, {.answer = [state](Connection& connection, const Message&,
                               const json::Value* request) { state->answer(connection, request); },
             .opening = [state](Connection& connection, WsServerSession&) { return state->opened(connection); },
             .with_controls = true});
}

// Serving stops here, while state_ still exists; left to the base destructor it would come after
// state_ was destroyed.
BybitPrivateStandIn::~BybitPrivateStandIn() { stop_serving(); }

std::string BybitPrivateStandIn::url() const { return server().url("/v5/private"); }

void BybitPrivateStandIn::add_account(std::string api_key, std::string api_secret) {
    std::lock_guard lock(state_->mutex);
    // A key already present gets the new secret; connections logged in with it stay so.
    state_->accounts[std::move(api_key)] = std::move(api_secret);
}

std::size_t BybitPrivateStandIn::publish(std::string_view topic, const std::string& text, std::string_view api_key) {
    // The connections chosen first: the scripted connections are never asked for while the state is locked.
    std::vector<bool> chosen;
    {
        std::lock_guard lock(state_->mutex);
        for (const auto& login : state_->logins) {
            // The dot test keeps whole names apart: "order" matches "order.linear" but not
            // "orders". It works one way only, so publishing "order.linear" does not reach a
            // subscriber of plain "order".
            const bool subscribed = std::any_of(login.topics.begin(), login.topics.end(), [&](const auto& t) {
                return t == topic ||
                       (t.size() > topic.size() && t.compare(0, topic.size(), topic) == 0 && t[topic.size()] == '.');
            });
            chosen.push_back(subscribed && (api_key.empty() || login.account == api_key));
        }
    }
    // A connection opened after the choice was made may have an id past its end, and is passed
    // over.
    return scripted().act_on([&](std::size_t id) { return id < chosen.size() && chosen[id]; },
                             BybitWsAction::push(text));
}

// Goes by login alone, so a connection needs no subscription to be reached.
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

}  // namespace support
