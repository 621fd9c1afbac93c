#pragma once

// One frame of Bybit's private order stream: an operation reply ("op": auth, pong, subscribe, unsubscribe) or a
// push ("topic": order or execution records).
//
// parse_stream_message tries the document as an Operation, then as a push; the tag must be present exactly once.
// A document that is neither fails with "data did not match any variant of untagged enum Message"; malformed
// JSON (or a second document after the first) with the JSON reader's error. A push's records are read one by one:
// one that does not read is set aside in `data.unread` and the others are delivered.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/error.h"
#include "platform/json/partial_list.h"
#include "platform/json/variant.h"
#include "ri_vevizidav/bybit/models/operation.h"
#include "ri_vevizidav/bybit/models/stream_execution.h"
#include "ri_vevizidav/bybit/models/stream_order.h"

namespace ri_vevizidav::bybit::models {

struct OrderPush {
    std::string id;
    std::uint64_t creationTime = 0;
    platform::json::PartialList<StreamOrder> data;
    friend bool operator==(const OrderPush&, const OrderPush&) = default;
};
struct ExecutionPush {
    std::string id;
    std::uint64_t creationTime = 0;
    platform::json::PartialList<StreamExecution> data;
    friend bool operator==(const ExecutionPush&, const ExecutionPush&) = default;
};

// An order or an execution push (the topic's market is not kept).
struct StreamPush : std::variant<OrderPush, ExecutionPush> {
    using variant::variant;
    StreamPush() = default;
};

struct StreamMessage : std::variant<Operation, StreamPush> {
    using variant::variant;
    StreamMessage() = default;
};

std::expected<StreamMessage, platform::json::Error> parse_stream_message(std::string_view payload);

// Why parse_stream_message refused a well-formed document: the record reader's error (member and value) of the
// alternative its tag selects; for logging only.
std::string rejection_reason(std::string_view payload);

// `Authentication { success: false, ret_msg: "denied", conn_id: "c1" }`
std::string operation_text(const Operation& operation);

}  // namespace ri_vevizidav::bybit::models

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::OrderPush> {
    using R = ri_vevizidav::bybit::models::OrderPush;
    static constexpr auto description = record<R>("Order", field(&R::id, "id"), field(&R::creationTime, "creationTime"),
                                                  field(&R::data, "data").required());
};
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::ExecutionPush> {
    using R = ri_vevizidav::bybit::models::ExecutionPush;
    static constexpr auto description = record<R>(
        "Execution", field(&R::id, "id"), field(&R::creationTime, "creationTime"), field(&R::data, "data").required());
};
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::StreamPush> {
    using M = ri_vevizidav::bybit::models::StreamPush;
    static constexpr auto description =
        variants<M>("Response", Tagging::internal("topic"),
                    alternative<ri_vevizidav::bybit::models::OrderPush>("Order").reads(
                        "Order", "order", "order.spot", "order.linear", "order.inverse", "order.option"),
                    alternative<ri_vevizidav::bybit::models::ExecutionPush>("Execution")
                        .reads("Execution", "execution", "execution.spot", "execution.linear", "execution.inverse",
                               "execution.option"));
};
