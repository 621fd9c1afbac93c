/*
 * Defines the copy-trading records and the descriptions by which the JSON reader fills them. A
 * reply is read as CopyTradeResponse around one payload, such as a symbol, order or position list,
 * and the reader then descends through the nested records. Numbers often arrive as texts, so most
 * numeric members name an adapter in their description, and the adapter together with the member's
 * type decides whether "no value" can be expressed. Because records may also come as arrays, the
 * order of fields in a description is part of the format and cannot be rearranged freely.
 */
#pragma once

// The records of Bybit's contract v3 copy-trading endpoints ("/contract/v3/.../copytrading/..."): their
// envelope, the symbol list, the order list, positions and the wallet. Every listed key is required (an
// optional value may be an empty text, never a missing key) except the envelope's "retExtInfo" and "time".
// Unlisted keys are skipped; a record also reads from an array of its values in field order.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/free_value.h"
#include "platform/json/json.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

// One envelope serves every endpoint here, with the payload as its parameter. T has to be
// default-constructible, since result is value-initialized before reading.
template <class T>
struct CopyTradeResponse {
    std::int32_t ret_code = 0;
    std::string ret_msg;
    T result{};
    // Absent is kept apart from an empty map, so a caller has to test the optional before looking
    // anything up.
    std::optional<std::unordered_map<std::string, platform::json::Value>> ret_ext_info;
    std::optional<std::uint64_t> time;

    friend bool operator==(const CopyTradeResponse&, const CopyTradeResponse&) = default;
};

// ---- "/contract/v3/public/copytrading/symbol/list" ----

struct CopyTradeLeverageFilter {
    // Leverage limits are doubles, so fractional bounds such as 12.5 can be held.
    double min_leverage = 0.0;
    double max_leverage = 0.0;
    friend bool operator==(const CopyTradeLeverageFilter&, const CopyTradeLeverageFilter&) = default;
};

struct CopyTradePriceFilter {
    double min_price = 0.0;
    double max_price = 0.0;
    double tick_size = 0.0;
    friend bool operator==(const CopyTradePriceFilter&, const CopyTradePriceFilter&) = default;
};

// The maximum comes before the minimum here, the reverse of the leverage and price filters. Code
// that initializes this struct by position has to follow that order.
struct CopyTradeLotSizeFilter {
    double max_order_qty = 0.0;
    double min_order_qty = 0.0;
    double qty_step = 0.0;
    friend bool operator==(const CopyTradeLotSizeFilter&, const CopyTradeLotSizeFilter&) = default;
};

// Groups an instrument's names with its three trading filters. The number types are mixed:
// price_scale is a double, while both fees and the funding interval stay texts, so they need
// parsing before any arithmetic.
struct CopyTradeSymbolData {
    std::string symbol;
    std::string base_currency;
    std::string quote_currency;
    double price_scale = 0.0;
    std::string taker_fee;
    std::string maker_fee;
    CopyTradeLeverageFilter leverage_filter;
    CopyTradePriceFilter price_filter;
    CopyTradeLotSizeFilter lot_size_filter;
    std::string funding_interval;
    friend bool operator==(const CopyTradeSymbolData&, const CopyTradeSymbolData&) = default;
};

// Wraps the array because the payload is an object with a "list" key, not a bare array of symbols.
struct CopyTradeSymbolList {
    std::vector<CopyTradeSymbolData> list;
    friend bool operator==(const CopyTradeSymbolList&, const CopyTradeSymbolList&) = default;
};

// ---- orders ----

// "/contract/v3/private/copytrading/order/close": the closing order.
struct CloseOrderResult {
    // Both ids are plain texts; an id that Bybit leaves blank is an empty string, not an absent
    // value.
    std::string order_id;
    std::string order_link_id;
    friend bool operator==(const CloseOrderResult&, const CloseOrderResult&) = default;
};

// One order of "/contract/v3/private/copytrading/order/list". An opening order whose "copyTradeOrderStatus" is
// "OpenOrderFilled" stands for an open position.
struct CopyTradeOrderData {
    // Price and quantity are plain doubles, while the amounts that may be blank are optionals. A
    // blank take_profit is therefore none, which a caller can tell from a take profit of 0.
    std::string order_id;
    std::string order_link_id;
    std::string symbol;
    double price = 0.0;
    double qty = 0.0;
    std::string side;
    bool is_isolated = false;
    // Stays a text even when present, unlike CopyTradePosition::leverage, which is a number.
    // Comparing the two needs a conversion first.
    std::optional<std::string> leverage;
    std::optional<double> leaves_qty;
    std::optional<double> leaves_value;
    std::optional<double> cum_exec_value;
    std::optional<double> cum_exec_fee;
    // GTC is just the value of a record built by hand. When read from JSON the key is required, so
    // a missing one fails and does not fall back to GTC.
    zq_core::domain::TimeInForce time_in_force = zq_core::domain::TimeInForce::GTC;
    // Kept as a text, so a status this code does not know still reads; comparisons have to match
    // Bybit's spelling exactly.
    std::string copy_trade_order_status;
    std::optional<double> take_profit;
    std::optional<double> stop_loss;
    std::string tp_trigger_by;
    std::string sl_trigger_by;
    std::uint64_t created_time = 0;
    std::uint64_t updated_time = 0;
    friend bool operator==(const CopyTradeOrderData&, const CopyTradeOrderData&) = default;
};

struct CopyTradeOrderList {
    std::vector<CopyTradeOrderData> list;
    friend bool operator==(const CopyTradeOrderList&, const CopyTradeOrderList&) = default;
};

// ---- positions and wallet ----

struct CopyTradePosition {
    // Read as a whole number of 64 bits and not checked against any set of known indexes.
    std::uint64_t position_index = 0;
    double position_value = 0.0;
    std::string symbol;
    std::string side;
    double size = 0.0;
    double mark_price = 0.0;
    double entry_price = 0.0;
    // Optional because the text may be empty. Test it before dividing by it or using it to derive
    // a margin.
    std::optional<double> leverage;
    bool is_isolated = false;
    std::optional<double> position_margin;
    std::optional<double> occ_closing_fee;
    // Has no "none" state, unlike occ_closing_fee above it: the field is read as a required
    // number, so an empty text cannot be represented here.
    double occ_funding_fee = 0.0;
    double free_qty = 0.0;
    double cum_realised_pnl = 0.0;
    std::uint64_t created_time = 0;
    std::uint64_t updated_time = 0;
    // None means that no price was stated. Replacing it with 0 would look like a real price level
    // to code that compares it with the mark price.
    std::optional<double> liquidation_price;
    std::optional<double> bankruptcy_price;
    friend bool operator==(const CopyTradePosition&, const CopyTradePosition&) = default;
};

struct CopyTradePositionList {
    std::vector<CopyTradePosition> list;
    friend bool operator==(const CopyTradePositionList&, const CopyTradePositionList&) = default;
};

// The available balance is the one amount that has to be present as a number. The others are
// optionals, so a sum over them has to decide what a missing part counts as.
struct CopyTradeBalance {
    double available_balance = 0.0;
    std::optional<double> used_margin;
    std::optional<double> order_margin;
    std::optional<double> position_margin;
    std::optional<double> wallet_balance;
    std::optional<double> realised_pnl;
    std::optional<double> unrealised_pnl;
    std::optional<double> cum_realised_pnl;
    std::optional<double> equity;
    std::string coin;
    friend bool operator==(const CopyTradeBalance&, const CopyTradeBalance&) = default;
};

}  // namespace ri_vevizidav::bybit::models

// A partial specialization, so any payload R with a readable description gets an envelope without
// further code. The record name is "Response" for each payload and does not tell them apart. The
// keys of ret_ext_info and time may be missing, which their optional types make possible.
template <class R>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeResponse<R>> {
    using T = ri_vevizidav::bybit::models::CopyTradeResponse<R>;
    static constexpr auto description =
        json::record<T>("Response", json::field(&T::ret_code, "ret_code", "retCode"),
                        json::field(&T::ret_msg, "ret_msg", "retMsg"), json::field(&T::result, "result"),
                        json::field(&T::ret_ext_info, "ret_ext_info", "retExtInfo"), json::field(&T::time, "time"));
};

// The name handed to the reader is "GetLinearLeverageFilter", not the C++ type's name, so a search
// for one does not find the other. Both limits accept a text or a number: "12.5" and 12.5 read
// alike.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeLeverageFilter> {
    using T = ri_vevizidav::bybit::models::CopyTradeLeverageFilter;
    using F = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "GetLinearLeverageFilter", json::field(&T::min_leverage, "min_leverage", "minLeverage").with<F>(),
        json::field(&T::max_leverage, "max_leverage", "maxLeverage").with<F>());
};

// In array form the values are taken as minimum, maximum, tick: ["0.5", "2000", "0.1"] gives
// min_price 0.5, max_price 2000 and tick_size 0.1.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradePriceFilter> {
    using T = ri_vevizidav::bybit::models::CopyTradePriceFilter;
    using F = zq_core::utils::StringOrFloat;
    static constexpr auto description =
        json::record<T>("GetLinearPriceFilter", json::field(&T::min_price, "min_price", "minPrice").with<F>(),
                        json::field(&T::max_price, "max_price", "maxPrice").with<F>(),
                        json::field(&T::tick_size, "tick_size", "tickSize").with<F>());
};

// The field order starts with the maximum: ["100", "0.01", "0.01"] gives max_order_qty 100 and
// min_order_qty 0.01. Swapping the first two fields to match the other filters would exchange the
// bounds for array input without any error.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeLotSizeFilter> {
    using T = ri_vevizidav::bybit::models::CopyTradeLotSizeFilter;
    using F = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "GetLinearLotSizeFilter", json::field(&T::max_order_qty, "max_order_qty", "maxOrderQty").with<F>(),
        json::field(&T::min_order_qty, "min_order_qty", "minOrderQty").with<F>(),
        json::field(&T::qty_step, "qty_step", "qtyStep").with<F>());
};

// Only price_scale carries an adapter here. The fees and the funding interval have none because
// their members are texts, and the three filters are read through their own descriptions above.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeSymbolData> {
    using T = ri_vevizidav::bybit::models::CopyTradeSymbolData;
    static constexpr auto description = json::record<T>(
        "GetFuturesSymbolData", json::field(&T::symbol, "symbol"),
        json::field(&T::base_currency, "base_currency", "baseCurrency"),
        json::field(&T::quote_currency, "quote_currency", "quoteCurrency"),
        json::field(&T::price_scale, "price_scale", "priceScale").with<zq_core::utils::StringOrFloat>(),
        json::field(&T::taker_fee, "taker_fee", "takerFee"), json::field(&T::maker_fee, "maker_fee", "makerFee"),
        json::field(&T::leverage_filter, "leverage_filter", "leverageFilter"),
        json::field(&T::price_filter, "price_filter", "priceFilter"),
        json::field(&T::lot_size_filter, "lot_size_filter", "lotSizeFilter"),
        json::field(&T::funding_interval, "funding_interval", "fundingInterval"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeSymbolList> {
    using T = ri_vevizidav::bybit::models::CopyTradeSymbolList;
    static constexpr auto description = json::record<T>("GetFuturesSymbolResult", json::field(&T::list, "list"));
};

// Both keys have to be present in the reply, even where the client id is blank.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CloseOrderResult> {
    using T = ri_vevizidav::bybit::models::CloseOrderResult;
    static constexpr auto description =
        json::record<T>("CloseOrderResult", json::field(&T::order_id, "order_id", "orderId"),
                        json::field(&T::order_link_id, "order_link_id", "orderLinkId"));
};

// The adapters follow the member types: F for numbers that must be given, S for optionals where an
// empty text becomes none, U for times sent as digits or as a number. With S, "" for "stopLoss"
// reads as none and "95.5" as 95.5. Using F on such a field would turn a blank into a failure of
// the whole record, and with it of the list.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeOrderData> {
    using T = ri_vevizidav::bybit::models::CopyTradeOrderData;
    using F = zq_core::utils::StringOrFloat;
    using S = zq_core::utils::OptionalFromStr;
    using U = zq_core::utils::StringOrU64;
    static constexpr auto description = json::record<T>(
        "GetOrderData", json::field(&T::order_id, "order_id", "orderId"),
        json::field(&T::order_link_id, "order_link_id", "orderLinkId"), json::field(&T::symbol, "symbol"),
        json::field(&T::price, "price").with<F>(), json::field(&T::qty, "qty").with<F>(), json::field(&T::side, "side"),
        json::field(&T::is_isolated, "is_isolated", "isIsolated"), json::field(&T::leverage, "leverage").with<S>(),
        json::field(&T::leaves_qty, "leaves_qty", "leavesQty").with<S>(),
        json::field(&T::leaves_value, "leaves_value", "leavesValue").with<S>(),
        json::field(&T::cum_exec_value, "cum_exec_value", "cumExecValue").with<S>(),
        json::field(&T::cum_exec_fee, "cum_exec_fee", "cumExecFee").with<S>(),
        json::field(&T::time_in_force, "time_in_force", "timeInForce"),
        json::field(&T::copy_trade_order_status, "copy_trade_order_status", "copyTradeOrderStatus"),
        json::field(&T::take_profit, "take_profit", "takeProfit").with<S>(),
        json::field(&T::stop_loss, "stop_loss", "stopLoss").with<S>(),
        json::field(&T::tp_trigger_by, "tp_trigger_by", "tpTriggerBy"),
        json::field(&T::sl_trigger_by, "sl_trigger_by", "slTriggerBy"),
        json::field(&T::created_time, "created_time", "createdTime").with<U>(),
        json::field(&T::updated_time, "updated_time", "updatedTime").with<U>());
};

// One unreadable order fails the read of the whole list; there is no step here that skips a bad
// element.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeOrderList> {
    using T = ri_vevizidav::bybit::models::CopyTradeOrderList;
    static constexpr auto description = json::record<T>("GetOrderResult", json::field(&T::list, "list"));
};

// Three fields accept a second key through alias: "positionIdx", "liqPrice" and "bustPrice" fill
// the same members as the longer names. The times use the text adapter D, whereas the order record
// uses one that also takes a plain number, so the two descriptions are not interchangeable. Fields
// with S may be blank, while those with D must hold a number.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradePosition> {
    using T = ri_vevizidav::bybit::models::CopyTradePosition;
    using D = zq_core::utils::FromStr;
    using S = zq_core::utils::OptionalFromStr;
    static constexpr auto description = json::record<T>(
        "PositionInfo",
        json::field(&T::position_index, "position_index", "positionIndex")
            .alias("positionIdx")
            .with<zq_core::utils::StringOrU64>(),
        json::field(&T::position_value, "position_value", "positionValue").with<D>(), json::field(&T::symbol, "symbol"),
        json::field(&T::side, "side"), json::field(&T::size, "size").with<D>(),
        json::field(&T::mark_price, "mark_price", "markPrice").with<D>(),
        json::field(&T::entry_price, "entry_price", "entryPrice").with<D>(),
        json::field(&T::leverage, "leverage").with<S>(), json::field(&T::is_isolated, "is_isolated", "isIsolated"),
        json::field(&T::position_margin, "position_margin", "positionMargin").with<S>(),
        json::field(&T::occ_closing_fee, "occ_closing_fee", "occClosingFee").with<S>(),
        json::field(&T::occ_funding_fee, "occ_funding_fee", "occFundingFee").with<D>(),
        json::field(&T::free_qty, "free_qty", "freeQty").with<D>(),
        json::field(&T::cum_realised_pnl, "cum_realised_pnl", "cumRealisedPnl").with<D>(),
        json::field(&T::created_time, "created_time", "createdTime").with<D>(),
        json::field(&T::updated_time, "updated_time", "updatedTime").with<D>(),
        json::field(&T::liquidation_price, "liquidation_price", "liquidationPrice").alias("liqPrice").with<S>(),
        json::field(&T::bankruptcy_price, "bankruptcy_price", "bankruptcyPrice").alias("bustPrice").with<S>());
};

// Each position is read through the description above, aliases included, so one list may mix
// entries that use the long and the short keys.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradePositionList> {
    using T = ri_vevizidav::bybit::models::CopyTradePositionList;
    static constexpr auto description = json::record<T>("GetPositionResult", json::field(&T::list, "list"));
};

// The optional amounts use O, which takes a text or a number, where orders and positions use the
// text-based S. The coin comes last in the field order although it says what the amounts are in,
// so an array of values has to end with it.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::CopyTradeBalance> {
    using T = ri_vevizidav::bybit::models::CopyTradeBalance;
    using O = zq_core::utils::StringOrFloatOpt;
    static constexpr auto description =
        json::record<T>("GetBalanceResult",
                        json::field(&T::available_balance, "available_balance", "availableBalance")
                            .with<zq_core::utils::StringOrFloat>(),
                        json::field(&T::used_margin, "used_margin", "usedMargin").with<O>(),
                        json::field(&T::order_margin, "order_margin", "orderMargin").with<O>(),
                        json::field(&T::position_margin, "position_margin", "positionMargin").with<O>(),
                        json::field(&T::wallet_balance, "wallet_balance", "walletBalance").with<O>(),
                        json::field(&T::realised_pnl, "realised_pnl", "realisedPnl").with<O>(),
                        json::field(&T::unrealised_pnl, "unrealised_pnl", "unrealisedPnl").with<O>(),
                        json::field(&T::cum_realised_pnl, "cum_realised_pnl", "cumRealisedPnl").with<O>(),
                        json::field(&T::equity, "equity").with<O>(), json::field(&T::coin, "coin"));
};
