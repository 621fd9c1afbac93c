/*
 * Holds one option contract as plain data and, next to it, the compile-time table that ties each
 * member to its JSON key and reading rule. A key without defaulted() must be present; a defaulted
 * one that is left out leaves the member's initial value. Reading applies no range checks here:
 * the converters in option_conversion.cpp test the price step, multiplier and expiry before using
 * them. Sizes stay in contracts until those converters scale them.
 */
#pragma once

// One Gate.io option contract, as the contract list of an underlying ("/api/v4/options/contracts?underlying=…")
// gives it: its name (BTC_USDT-20240329-70000-C), underlying, strike, call or put, expiry (seconds since the epoch),
// price step, multiplier (underlying per contract) and size limits (contracts). Those fields are required; every
// other field reads as absent (empty, zero, false) when the answer leaves it out. Numbers Gate.io writes as texts are
// read from a number or a text.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::option {

// Every member has an initializer or an empty default, so an optional key left out never leaves an
// indeterminate value. A zero in an optional member therefore cannot be told apart from a zero
// that was sent.
struct SymbolInfoResult {
    bool is_active = false;
    std::string mark_price_round;
    std::string settle_fee_rate;
    double bid1_size = 0.0;
    std::string taker_fee_rate;
    std::string price_limit_fee_rate;
    // Serves twice in the unified form: as the tick size itself and as the source of the price
    // precision.
    double order_price_round = 0.0;
    std::string tag;
    std::string ref_rebate_rate;
    std::string name;
    double strike_price = 0.0;
    double ask1_price = 0.0;
    std::string ref_discount_rate;
    double order_price_deviate = 0.0;
    double ask1_size = 0.0;
    std::string mark_price_down;
    std::uint64_t orderbook_id = 0;
    // Required when read, because a missing flag taken as false would silently turn a call into a
    // put.
    bool is_call = false;
    double last_price = 0.0;
    double mark_price = 0.0;
    std::string underlying;
    std::uint64_t create_time = 0;
    std::string settle_limit_fee_rate;
    std::uint64_t orders_limit = 0;
    std::string mark_price_up;
    std::uint64_t position_size = 0;
    std::uint64_t order_size_max = 0;
    std::uint64_t position_limit = 0;
    // Turns contracts into underlying: with 0.01, an order_size_min of 1 becomes a minimum
    // quantity of 0.01.
    double multiplier = 0.0;
    std::uint64_t order_size_min = 0;
    std::uint64_t trade_size = 0;
    double underlying_price = 0.0;
    std::string maker_fee_rate;
    std::uint64_t expiration_time = 0;
    std::uint64_t trade_id = 0;
    // Stays text, while ask1_price is parsed into a double; the unified conversion uses neither.
    std::string bid1_price;

    // Compares doubles exactly, so a record holding a NaN is unequal even to its own copy.
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

using SymbolInfoList = std::vector<SymbolInfoResult>;

}  // namespace ri_vevizidav::gateio::models::option

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::option::SymbolInfoResult> {
    using T = ri_vevizidav::gateio::models::option::SymbolInfoResult;
    using Float = zq_core::utils::StringOrFloat;
    // A new member needs an entry here as well as in the struct, or it is not part of the
    // described record. Adding with<Float>() accepts a number or a text; bid1_size and ask1_size
    // go without it although they are doubles. Dropping defaulted() from an entry makes every
    // answer that lacks the key fail to read.
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::is_active, "is_active").defaulted(),
        json::field(&T::mark_price_round, "mark_price_round").defaulted(),
        json::field(&T::settle_fee_rate, "settle_fee_rate").defaulted(),
        json::field(&T::bid1_size, "bid1_size").defaulted(),
        json::field(&T::taker_fee_rate, "taker_fee_rate").defaulted(),
        json::field(&T::price_limit_fee_rate, "price_limit_fee_rate").defaulted(),
        json::field(&T::order_price_round, "order_price_round").with<Float>(), json::field(&T::tag, "tag").defaulted(),
        json::field(&T::ref_rebate_rate, "ref_rebate_rate").defaulted(), json::field(&T::name, "name"),
        json::field(&T::strike_price, "strike_price").with<Float>(),
        json::field(&T::ask1_price, "ask1_price").with<Float>().defaulted(),
        json::field(&T::ref_discount_rate, "ref_discount_rate").defaulted(),
        json::field(&T::order_price_deviate, "order_price_deviate").with<Float>().defaulted(),
        json::field(&T::ask1_size, "ask1_size").defaulted(),
        json::field(&T::mark_price_down, "mark_price_down").defaulted(),
        json::field(&T::orderbook_id, "orderbook_id").defaulted(), json::field(&T::is_call, "is_call"),
        json::field(&T::last_price, "last_price").with<Float>().defaulted(),
        json::field(&T::mark_price, "mark_price").with<Float>().defaulted(), json::field(&T::underlying, "underlying"),
        json::field(&T::create_time, "create_time").defaulted(),
        json::field(&T::settle_limit_fee_rate, "settle_limit_fee_rate").defaulted(),
        json::field(&T::orders_limit, "orders_limit").defaulted(),
        json::field(&T::mark_price_up, "mark_price_up").defaulted(),
        json::field(&T::position_size, "position_size").defaulted(), json::field(&T::order_size_max, "order_size_max"),
        json::field(&T::position_limit, "position_limit").defaulted(),
        json::field(&T::multiplier, "multiplier").with<Float>(), json::field(&T::order_size_min, "order_size_min"),
        json::field(&T::trade_size, "trade_size").defaulted(),
        json::field(&T::underlying_price, "underlying_price").with<Float>().defaulted(),
        json::field(&T::maker_fee_rate, "maker_fee_rate").defaulted(),
        json::field(&T::expiration_time, "expiration_time"), json::field(&T::trade_id, "trade_id").defaulted(),
        json::field(&T::bid1_price, "bid1_price").defaulted());
};
