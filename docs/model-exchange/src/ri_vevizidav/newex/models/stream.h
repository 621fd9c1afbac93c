#pragma once

// The private stream's frames, the exchange's own records (the model's API: rewrite): the head every frame has (an
// answer names its "op", with the "topic" of a subscription's, its "code" and "msg"; a push its "topic" alone), a push
// of records {"topic":"orders"|"positions","data":[...]} (each read on its own: one that does not read is left out and
// logged), and Newex's position record. Every position field is required; numbers come as text.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/json.h"
#include "platform/json/partial_list.h"
#include "ri_vevizidav/newex/models/order.h"
#include "zq_core/utils/number_text_field.h"

namespace ri_vevizidav::newex::models {

struct FrameHead {
    std::optional<std::string> op;
    std::optional<std::string> topic;
    std::int64_t code = 0;
    std::string msg;
};

template <class Record>
struct Push {
    std::string topic;
    platform::json::PartialList<Record> data;
};

struct Position {
    std::string symbol;
    std::string side;         // "long", "short", "none" (flat)
    std::string margin_mode;  // "cross", "isolated"
    double size = 0.0;
    double entry_price = 0.0;
    double unrealised_pnl = 0.0;
    double liq_price = 0.0;
    double leverage = 0.0;
    std::uint64_t updated_time = 0;  // milliseconds
};

using OrderPush = Push<Order>;
using PositionPush = Push<Position>;

}  // namespace ri_vevizidav::newex::models

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::FrameHead> {
    using T = ri_vevizidav::newex::models::FrameHead;
    static constexpr auto description =
        json::record<T>("FrameHead", KN_RECORD_FIELD(op, "op").defaulted(), KN_RECORD_FIELD(topic, "topic").defaulted(),
                        KN_RECORD_FIELD(code, "code").defaulted(), KN_RECORD_FIELD(msg, "msg").defaulted());
};

template <class Record>
struct platform::json::Describe<ri_vevizidav::newex::models::Push<Record>> {
    using T = ri_vevizidav::newex::models::Push<Record>;
    static constexpr auto description =
        json::record<T>("Push", KN_RECORD_FIELD(topic, "topic"), KN_RECORD_FIELD(data, "data"));
};

template <>
struct platform::json::Describe<ri_vevizidav::newex::models::Position> {
    using T = ri_vevizidav::newex::models::Position;
    static constexpr auto description = json::record<T>(
        "Position", KN_RECORD_FIELD(symbol, "symbol"), KN_RECORD_FIELD(side, "side"),
        KN_RECORD_FIELD(margin_mode, "marginMode"), KN_NUMBER_TEXT_FIELD(size, "size"),
        KN_NUMBER_TEXT_FIELD(entry_price, "entryPrice"), KN_NUMBER_TEXT_FIELD(unrealised_pnl, "unrealisedPnl"),
        KN_NUMBER_TEXT_FIELD(liq_price, "liqPrice"), KN_NUMBER_TEXT_FIELD(leverage, "leverage"),
        KN_RECORD_FIELD(updated_time, "updatedTime"));
};
