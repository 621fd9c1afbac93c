#pragma once

// Bybit's private-stream replies to a request, told apart by their "op": the login ("auth"), the heartbeat
// ("pong"), a subscription ("subscribe") and an unsubscription ("unsubscribe"). Every stream client of Bybit reads
// them: the order stream and the position and wallet listeners.

#include <string>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/variant.h"

namespace ri_vevizidav::bybit::models {

// The fields every reply to a request carries.
struct Authentication {
    bool success = false;
    std::string ret_msg;
    std::string conn_id;
    friend bool operator==(const Authentication&, const Authentication&) = default;
};
struct Heartbeat {
    std::vector<std::string> args;
    std::string conn_id;
    friend bool operator==(const Heartbeat&, const Heartbeat&) = default;
};
struct Subscription {
    bool success = false;
    std::string ret_msg;
    std::string conn_id;
    friend bool operator==(const Subscription&, const Subscription&) = default;
};
struct Unsubscription {
    bool success = false;
    std::string ret_msg;
    std::string conn_id;
    friend bool operator==(const Unsubscription&, const Unsubscription&) = default;
};

struct Operation : std::variant<Authentication, Heartbeat, Subscription, Unsubscription> {
    using variant::variant;
    Operation() = default;
    // For a reply to a request (not a pong): whether it was accepted and the exchange's text.
    bool refused() const;
    const std::string* ret_msg() const;
};

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::Authentication> {
    using R = ri_vevizidav::bybit::models::Authentication;
    static constexpr auto description = record<R>("Authentication", field(&R::success, "success"),
                                                  field(&R::ret_msg, "ret_msg"), field(&R::conn_id, "conn_id"));
};
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::Heartbeat> {
    using R = ri_vevizidav::bybit::models::Heartbeat;
    static constexpr auto description =
        record<R>("Heartbeat", field(&R::args, "args").required(), field(&R::conn_id, "conn_id"));
};
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::Subscription> {
    using R = ri_vevizidav::bybit::models::Subscription;
    static constexpr auto description = record<R>("Subscription", field(&R::success, "success"),
                                                  field(&R::ret_msg, "ret_msg"), field(&R::conn_id, "conn_id"));
};
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::Unsubscription> {
    using R = ri_vevizidav::bybit::models::Unsubscription;
    static constexpr auto description = record<R>("Unsubscription", field(&R::success, "success"),
                                                  field(&R::ret_msg, "ret_msg"), field(&R::conn_id, "conn_id"));
};
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::Operation> {
    using M = ri_vevizidav::bybit::models::Operation;
    static constexpr auto description = variants<M>(
        "Operation", Tagging::internal("op"), alternative<ri_vevizidav::bybit::models::Authentication>("auth"),
        alternative<ri_vevizidav::bybit::models::Heartbeat>("pong"),
        alternative<ri_vevizidav::bybit::models::Subscription>("subscribe"),
        alternative<ri_vevizidav::bybit::models::Unsubscription>("unsubscribe"));
};
