/*
 * Holds one pending order as plain data and tells the JSON layer how each member maps to OKX's
 * key. The struct and its description are a pair: a member missing from the description is never
 * filled from an answer and keeps its default. Values needed as numbers are converted while
 * reading, and the rest stay as the text OKX sent. The open-orders answer reads this record
 * through the partial envelope, so one order that does not read is set aside without losing the
 * others.
 */
#pragma once

// OKX's order record: the items of the pending-orders answer ("/api/v5/trade/orders-pending"). Every field is
// required; "px" may be "" (market orders), which reads as no price, and "avgPx" is "" until the order fills.

#include <optional>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/models/instrument.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx::models {

// Fees, profit, trigger prices and times are strings, so a reader of them must convert and handle
// "" itself. Only the sizes, the two prices, the side and the reduce-only flag arrive already
// typed.
struct GetOrderResult {
    std::string instrument_type;
    std::string instrument_id;
    std::string target_currency;
    std::string currency;
    std::string order_id;
    std::string order_link_id;
    std::string tag;
    // None means that the order carries no price of its own, which differs from a price of 0. Test
    // it before use.
    std::optional<double> price;
    double size = 0.0;
    std::string pnl;
    std::string order_type;
    zq_core::domain::OrderSide side = zq_core::domain::OrderSide::Buy;
    std::string position_side;
    std::string trade_mode;
    // The running total over all fills, unlike filled_size, which is a separate text member. With
    // size 5 and a total of 2, 3 are still open, in the same unit.
    double accumulated_filled_size = 0.0;  // in the order's size unit (contracts for swaps and futures)
    std::string filled_price;
    std::string trade_id;
    std::string filled_size;
    std::string filled_time;
    // Kept apart from price: an order limited at 100 may fill on average at 99.5, and before the
    // first fill this is none while price is already set.
    std::optional<double> average_price;  // "" until something filled
    std::string state;
    std::string lever;
    std::string tp_trigger_price;
    std::string tp_trigger_price_type;
    std::string tp_order_price;
    std::string sl_trigger_price;
    std::string sl_trigger_price_type;
    std::string sl_order_price;
    std::string fee_currency;
    std::string fee;
    std::string rebate_currency;
    std::string source;
    std::string rebate;
    std::string category;
    bool reduce_only = false;
    std::string cancel_source;
    std::string cancel_source_reason;
    std::string quick_margin_type;
    std::string update_time;
    std::string create_time;

    // Compares every member, the doubles exactly, so two readings of the same order differ as soon
    // as any value, such as update_time, has changed. A NaN size would make a record unequal to
    // itself.
    friend bool operator==(const GetOrderResult&, const GetOrderResult&) = default;
};

}  // namespace ri_vevizidav::okx::models

// The specialisation stands outside the models namespace because it belongs to platform::json. It
// must be visible wherever the record is read or written, which is why it sits in the same header
// as the struct.
template <>
struct platform::json::Describe<ri_vevizidav::okx::models::GetOrderResult> {
    using T = ri_vevizidav::okx::models::GetOrderResult;
    using Price = zq_core::utils::OptionalNumberText;
    // Each entry pairs a member with OKX's key, and the two prices carry their written name first
    // and OKX's key as alias. On them, with<Price>() turns "" into none while required() still
    // demands the key: "px" of "" reads as no price, but a record without "px" fails. The
    // reduce-only flag has its own reader because it may come as text or as a JSON boolean.
    static constexpr auto description = json::record<T>(
        "GetOrderResult", KN_OKX_TEXT(instrument_type, "instType"), KN_OKX_TEXT(instrument_id, "instId"),
        KN_OKX_TEXT(target_currency, "tgtCcy"), KN_OKX_TEXT(currency, "ccy"), KN_OKX_TEXT(order_id, "ordId"),
        KN_OKX_TEXT(order_link_id, "clOrdId"), json::field(&T::tag, "tag"),
        json::field(&T::price, "price").alias("px").with<Price>().required(), KN_OKX_NUMBER(size, "sz"),
        json::field(&T::pnl, "pnl"), KN_OKX_TEXT(order_type, "ordType"), json::field(&T::side, "side"),
        KN_OKX_TEXT(position_side, "posSide"), KN_OKX_TEXT(trade_mode, "tdMode"),
        KN_OKX_NUMBER(accumulated_filled_size, "accFillSz"), KN_OKX_TEXT(filled_price, "fillPx"),
        KN_OKX_TEXT(trade_id, "tradeId"), KN_OKX_TEXT(filled_size, "fillSz"), KN_OKX_TEXT(filled_time, "fillTime"),
        json::field(&T::average_price, "average_price").alias("avgPx").with<Price>().required(),
        json::field(&T::state, "state"), json::field(&T::lever, "lever"), KN_OKX_TEXT(tp_trigger_price, "tpTriggerPx"),
        KN_OKX_TEXT(tp_trigger_price_type, "tpTriggerPxType"), KN_OKX_TEXT(tp_order_price, "tpOrdPx"),
        KN_OKX_TEXT(sl_trigger_price, "slTriggerPx"), KN_OKX_TEXT(sl_trigger_price_type, "slTriggerPxType"),
        KN_OKX_TEXT(sl_order_price, "slOrdPx"), KN_OKX_TEXT(fee_currency, "feeCcy"), json::field(&T::fee, "fee"),
        KN_OKX_TEXT(rebate_currency, "rebateCcy"), json::field(&T::source, "source"), json::field(&T::rebate, "rebate"),
        json::field(&T::category, "category"),
        KN_OKX_TEXT(reduce_only, "reduceOnly").with<zq_core::utils::StringOrBool>(),
        KN_OKX_TEXT(cancel_source, "cancelSource"), KN_OKX_TEXT(cancel_source_reason, "cancelSourceReason"),
        KN_OKX_TEXT(quick_margin_type, "quickMgnType"), KN_OKX_TEXT(update_time, "uTime"),
        KN_OKX_TEXT(create_time, "cTime"));
};
