/*
 * Holds a contract as plain data, together with the description by which the JSON layer fills it.
 * The conversions take the pair, precisions, tick size and order bounds from this record, and
 * position conversion takes the multiplier from a table of these records. No value is checked for
 * sense here: a zero or negative multiplier or price step is read as it stands and judged in
 * contract_conversion.cpp.
 */
#pragma once

// One Gate.io futures contract, as the contract list ("/api/v4/futures/<settle>/contracts") and the single-contract
// query ("/api/v4/futures/<settle>/contracts/<name>") give it. The fields the clients use (the name, the quanto
// multiplier, the price step and the order size limits) are required; every other field reads as absent (empty,
// zero, false) when the answer leaves it out. Gate.io has sent the size fields both as numbers and as texts: the
// integer fields read either. "type" fills `contract_type` too.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models {

// Sizes are whole contracts, not base currency; the multiplier converts between them. A zero in a
// defaulted field can mean either that Gate.io sent zero or that it sent nothing, so such a field
// cannot prove that a value was given.
struct SymbolInfoResult {
    // Split at "_" to get the pair, so a name without one can be read here but not converted.
    // Position conversion finds a contract by matching the position's contract text against the
    // table's key.
    std::string name;
    std::string contract_type;
    // Base currency per contract for USDT-settled contracts: at 0.01, 3 contracts are 0.03.
    // BTC-settled contracts state 0, so code that counts quantities should go through
    // `quantity_multiplier` instead of dividing by this field.
    double quanto_multiplier = 0.0;
    // Rates and limits held as strings keep Gate.io's own text; they must be parsed before any
    // arithmetic.
    std::string ref_discount_rate;
    std::string maintenance_rate;
    std::string mark_type;
    double last_price = 0.0;
    double mark_price = 0.0;
    double index_price = 0.0;
    std::string funding_rate_indicative;
    std::string mark_price_round;
    std::uint64_t funding_offset = 0;
    bool in_delisting = false;
    std::string risk_limit_base;
    std::string interest_rate;
    // A step, not a number of decimals: 0.1 means prices move in multiples of 0.1. Conversion uses
    // it both as the tick size and as the source of the price precision, and rejects it unless it
    // is finite and above zero.
    double order_price_round = 0.0;
    // In contracts, as is `order_size_max`. With a multiplier of 0.01, a minimum of 1 becomes a
    // minimum quantity of 0.01 in a USDT-settled market.
    std::uint64_t order_size_min = 0;
    double order_price_deviate = 0.0;
    std::string ref_rebate_rate;
    std::uint64_t funding_interval = 0;
    std::string risk_limit_step;
    std::uint64_t leverage_min = 0;
    std::uint64_t leverage_max = 0;
    std::string risk_limit_max;
    std::string maker_fee_rate;
    std::string taker_fee_rate;
    double funding_rate = 0.0;
    std::uint64_t order_size_max = 0;
    std::uint64_t funding_next_apply = 0;
    std::uint64_t short_users = 0;
    std::uint64_t config_change_time = 0;
    std::uint64_t trade_size = 0;
    std::uint64_t position_size = 0;
    std::uint64_t long_users = 0;
    std::string funding_impact_value;
    std::uint64_t orders_limit = 0;
    std::uint64_t trade_id = 0;
    std::uint64_t orderbook_id = 0;
    bool enable_bonus = false;
    bool enable_credit = false;

    // Compares every field, market prices and counters included, so two readings of one contract
    // can differ although its trading rules have not changed. Doubles are compared exactly.
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

using SymbolInfoList = std::vector<SymbolInfoResult>;

}  // namespace ri_vevizidav::gateio::models

// The specialization has to be visible wherever this type is read from JSON, which is why it sits
// beside the struct and not in a source file.
template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::SymbolInfoResult> {
    using T = ri_vevizidav::gateio::models::SymbolInfoResult;
    using Float = zq_core::utils::StringOrFloat;
    using Unsigned = zq_core::utils::StringOrU64;
    // Each entry binds a member to its JSON key. `with` selects a reader that takes a number or a
    // text, `alias` accepts a second key, and `defaulted` lets the key be missing; an entry
    // without `defaulted` makes the key mandatory, so one contract lacking it cannot be read. A
    // new member needs an entry here as well, or it keeps its initial value.
    static constexpr auto description =
        json::record<T>("SymbolInfoResult", json::field(&T::name, "name"),
                        json::field(&T::contract_type, "contract_type").alias("type").defaulted(),
                        json::field(&T::quanto_multiplier, "quanto_multiplier").with<Float>(),
                        json::field(&T::ref_discount_rate, "ref_discount_rate").defaulted(),
                        json::field(&T::maintenance_rate, "maintenance_rate").defaulted(),
                        json::field(&T::mark_type, "mark_type").defaulted(),
                        json::field(&T::last_price, "last_price").with<Float>().defaulted(),
                        json::field(&T::mark_price, "mark_price").with<Float>(),
                        json::field(&T::index_price, "index_price").with<Float>(),
                        json::field(&T::funding_rate_indicative, "funding_rate_indicative").defaulted(),
                        json::field(&T::mark_price_round, "mark_price_round").defaulted(),
                        json::field(&T::funding_offset, "funding_offset").with<Unsigned>().defaulted(),
                        json::field(&T::in_delisting, "in_delisting").defaulted(),
                        json::field(&T::risk_limit_base, "risk_limit_base").defaulted(),
                        json::field(&T::interest_rate, "interest_rate").defaulted(),
                        json::field(&T::order_price_round, "order_price_round").with<Float>(),
                        json::field(&T::order_size_min, "order_size_min").with<Unsigned>(),
                        json::field(&T::order_price_deviate, "order_price_deviate").with<Float>().defaulted(),
                        json::field(&T::ref_rebate_rate, "ref_rebate_rate").defaulted(),
                        json::field(&T::funding_interval, "funding_interval").with<Unsigned>().defaulted(),
                        json::field(&T::risk_limit_step, "risk_limit_step").defaulted(),
                        json::field(&T::leverage_min, "leverage_min").with<Unsigned>().defaulted(),
                        json::field(&T::leverage_max, "leverage_max").with<Unsigned>().defaulted(),
                        json::field(&T::risk_limit_max, "risk_limit_max").defaulted(),
                        json::field(&T::maker_fee_rate, "maker_fee_rate").defaulted(),
                        json::field(&T::taker_fee_rate, "taker_fee_rate").defaulted(),
                        json::field(&T::funding_rate, "funding_rate").with<Float>(),
                        json::field(&T::order_size_max, "order_size_max").with<Unsigned>(),
                        json::field(&T::funding_next_apply, "funding_next_apply").with<Unsigned>(),
                        json::field(&T::short_users, "short_users").with<Unsigned>().defaulted(),
                        json::field(&T::config_change_time, "config_change_time").with<Unsigned>().defaulted(),
                        json::field(&T::trade_size, "trade_size").with<Unsigned>().defaulted(),
                        json::field(&T::position_size, "position_size").with<Unsigned>().defaulted(),
                        json::field(&T::long_users, "long_users").with<Unsigned>().defaulted(),
                        json::field(&T::funding_impact_value, "funding_impact_value").defaulted(),
                        json::field(&T::orders_limit, "orders_limit").with<Unsigned>().defaulted(),
                        json::field(&T::trade_id, "trade_id").with<Unsigned>().defaulted(),
                        json::field(&T::orderbook_id, "orderbook_id").with<Unsigned>().defaulted(),
                        json::field(&T::enable_bonus, "enable_bonus").defaulted(),
                        json::field(&T::enable_credit, "enable_credit").defaulted());
};
