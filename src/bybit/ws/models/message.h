#pragma once

// One frame of Bybit's private stream: an operation reply ("op": auth, pong, subscribe, unsubscribe) or a push
// ("topic": order or execution records), and the topics a client subscribes to.
//
// parse_message tries the document as an Operation, then as a Response; the tag must be present exactly once.
// A document that is neither fails with "data did not match any variant of untagged enum Message"; malformed
// JSON (or a second document after the first) with the JSON reader's error.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bybit/ws/models/execution.h"
#include "bybit/ws/models/order.h"
#include "platform/json/error.h"
#include "platform/json/variant.h"
#include "ri_vevizidav/bybit/models/operation.h"

namespace bybit::ws::models {

// The replies to a request, shared with the position and wallet listeners.
using ri_vevizidav::bybit::models::Authentication;
using ri_vevizidav::bybit::models::Heartbeat;
using ri_vevizidav::bybit::models::Operation;
using ri_vevizidav::bybit::models::Subscription;
using ri_vevizidav::bybit::models::Unsubscription;

struct OrderPush {
    std::string id;
    std::uint64_t creationTime = 0;
    std::vector<Order> data;
    friend bool operator==(const OrderPush&, const OrderPush&) = default;
};
struct ExecutionPush {
    std::string id;
    std::uint64_t creationTime = 0;
    std::vector<Execution> data;
    friend bool operator==(const ExecutionPush&, const ExecutionPush&) = default;
};

// Response::Order or Response::Execution (the topic's market is not kept).
struct Response : std::variant<OrderPush, ExecutionPush> {
    using variant::variant;
    Response() = default;
};

struct Message : std::variant<Operation, Response> {
    using variant::variant;
    Message() = default;
};

enum class Topic {
    Order,
    OrderSpot,
    OrderLinear,
    OrderInverse,
    OrderOption,
    Execution,
    ExecutionSpot,
    ExecutionLinear,
    ExecutionInverse,
    ExecutionOption,
};

// "order", "order.spot", ... "execution.option".
std::string_view as_str(Topic topic);

std::expected<Message, platform::json::Error> parse_message(std::string_view payload);

// Why parse_message refused a well-formed document: the record reader's error (member and value) of the
// alternative its tag selects; for logging only.
std::string rejection_reason(std::string_view payload);

// `Authentication { success: false, ret_msg: "denied", conn_id: "c1" }`
std::string operation_text(const Operation& operation);

}  // namespace bybit::ws::models

template <>
struct platform::json::Describe<bybit::ws::models::OrderPush> {
    using R = bybit::ws::models::OrderPush;
    static constexpr auto description = record<R>("Order", field(&R::id, "id"), field(&R::creationTime, "creationTime"),
                                                  field(&R::data, "data").required());
};
template <>
struct platform::json::Describe<bybit::ws::models::ExecutionPush> {
    using R = bybit::ws::models::ExecutionPush;
    static constexpr auto description = record<R>(
        "Execution", field(&R::id, "id"), field(&R::creationTime, "creationTime"), field(&R::data, "data").required());
};
template <>
struct platform::json::Describe<bybit::ws::models::Response> {
    using M = bybit::ws::models::Response;
    static constexpr auto description =
        variants<M>("Response", Tagging::internal("topic"),
                    alternative<bybit::ws::models::OrderPush>("Order").reads(
                        "Order", "order", "order.spot", "order.linear", "order.inverse", "order.option"),
                    alternative<bybit::ws::models::ExecutionPush>("Execution")
                        .reads("Execution", "execution", "execution.spot", "execution.linear", "execution.inverse",
                               "execution.option"));
};
