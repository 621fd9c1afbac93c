#pragma once

// How the Binance order records read the exchange's order type and time-in-force texts.
//
// Order type: "MARKET", "LIMIT" and the core's other plain texts read as the core reads them; STOP and
// TAKE_PROFIT read as StopLimit, STOP_MARKET, TAKE_PROFIT_MARKET and TRAILING_STOP_MARKET as StopMarket, and so do
// the core's names "StopLimit" and "StopMarket", which the venues taking the core's texts echo (as stops). The
// trigger of a stop comes from sibling fields ("stopPrice", "side"), so reading leaves it open and
// `complete_order_type` fills it once the record is read: the price from "stopPrice", the direction Up for a
// buy stop or a sell take-profit, Down otherwise. The core's own written form (an object for the stop kinds,
// as the records write it) reads back unchanged.
//
// Time in force: "GTE_GTC" reads as GTC, "GTD" as UNKNOWN, the rest as the core reads them.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/domain/order_vocabulary.h"

namespace ri_vevizidav::binance::models {

struct OrderTypeText {
    static platform::json::Result read(platform::json::ValueRef value, zq_core::domain::OrderType& out);
    static void write(platform::json::Output& out, const zq_core::domain::OrderType& value);
};

// The spot and margin texts: STOP_LOSS and TAKE_PROFIT read as StopMarket, STOP_LOSS_LIMIT and
// TAKE_PROFIT_LIMIT as StopLimit (triggers completed as above), "LIMIT_MAKER" as LimitMaker; the rest as
// OrderTypeText reads them.
struct SpotOrderTypeText {
    static platform::json::Result read(platform::json::ValueRef value, zq_core::domain::OrderType& out);
    static void write(platform::json::Output& out, const zq_core::domain::OrderType& value);
};

struct TimeInForceText {
    static platform::json::Result read(platform::json::ValueRef value, zq_core::domain::TimeInForce& out);
    static void write(platform::json::Output& out, const zq_core::domain::TimeInForce& value);
    // A record whose time in force the venue may leave out: null gives none, and none is written as null.
    static platform::json::Result read(platform::json::ValueRef value,
                                       std::optional<zq_core::domain::TimeInForce>& out);
    static void write(platform::json::Output& out, const std::optional<zq_core::domain::TimeInForce>& value);
};

// Fills the trigger of a stop type read from the exchange's text (see above); other types are left alone. A
// "stopPrice" that is not a number gives the trigger price 0.
void complete_order_type(zq_core::domain::OrderType& type, zq_core::domain::OrderSide side,
                         std::string_view stop_price);

// complete_order_type on a record with `order_type`, `side` and `stop_price`.
template <class Record>
void complete_order_type(Record& record) {
    complete_order_type(record.order_type, record.side, record.stop_price);
}

// A record, or a JSON array of records, read with their stop triggers filled.
template <class Record>
platform::json::Expected<Record> read_order(std::string_view text) {
    auto record = platform::json::from_str<Record>(text);
    if (record) complete_order_type(*record);
    return record;
}
template <class Record>
platform::json::Expected<std::vector<Record>> read_orders(std::string_view text) {
    auto records = platform::json::from_str<std::vector<Record>>(text);
    if (records) {
        for (auto& record : *records) complete_order_type(record);
    }
    return records;
}

}  // namespace ri_vevizidav::binance::models
