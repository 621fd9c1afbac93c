/*
 * Supplies ready-made field descriptions that a market's Describe specialisation puts together
 * into a record. Each function ties a member of T to its names and, for some figures, to a
 * converter, so both markets read a shared field the same way. Nothing is stored or run here: the
 * functions are constexpr and return descriptions. Changing a key or converter changes every
 * record that lists it.
 */
#pragma once

// The fields the USD-M and COIN-M futures account, position, asset and premium-index records share, described
// once: their snake-case names, the exchange's camel-case keys read beside them, and the balances and funding
// figures read as number or text. Each market's records list these keys, with their own fields, in their own
// order. Each key is a function so that it is only instantiated where a record lists it.

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

// T is the record being described, and its members must carry the names used here. A member
// function of a class template is instantiated only when used, so a T without leverage, for
// instance, compiles as long as its record does not list leverage().
template <class T>
struct FuturesAccountKeys {
    using F = zq_core::utils::StringOrFloat;

    // The account and its position and asset entries.
    static constexpr auto symbol() { return platform::json::field(&T::symbol, "symbol"); }
    // Needs no alias, because the single-word name is the same in snake case and camel case.
    static constexpr auto asset() { return platform::json::field(&T::asset, "asset"); }
    // The usual pattern for names of several words: the snake-case name comes first and the
    // exchange's key is added as an alias, so either one is accepted when reading.
    static constexpr auto fee_tier() { return platform::json::field(&T::fee_tier, "fee_tier").alias("feeTier"); }
    static constexpr auto can_trade() { return platform::json::field(&T::can_trade, "can_trade").alias("canTrade"); }
    static constexpr auto can_deposit() {
        return platform::json::field(&T::can_deposit, "can_deposit").alias("canDeposit");
    }
    static constexpr auto can_withdraw() {
        return platform::json::field(&T::can_withdraw, "can_withdraw").alias("canWithdraw");
    }
    // Has no converter, so the member's own type decides what JSON is accepted.
    static constexpr auto update_time() {
        return platform::json::field(&T::update_time, "update_time").alias("updateTime");
    }
    // The entries of this list and of positions are records themselves, read through the
    // descriptions of their own types.
    static constexpr auto assets() { return platform::json::field(&T::assets, "assets"); }
    static constexpr auto positions() { return platform::json::field(&T::positions, "positions"); }
    static constexpr auto wallet_balance() {
        // The word template is required because the type of the field depends on T; without it the
        // compiler would parse the < after with as a comparison. This balance and the available
        // one are what to_unified_balances copies out.
        return platform::json::field(&T::wallet_balance, "wallet_balance").alias("walletBalance").template with<F>();
    }
    // An asset's available balance, as number or text.
    static constexpr auto available_balance() {
        return platform::json::field(&T::available_balance, "available_balance")
            .alias("availableBalance")
            .template with<F>();
    }
    // From here to position_amt no converter is attached, so whether text such as "1.5" is
    // accepted rests on the member type each market declares. Adding F here would affect both
    // markets.
    static constexpr auto unrealized_profit() {
        return platform::json::field(&T::unrealized_profit, "unrealized_profit").alias("unrealizedProfit");
    }
    static constexpr auto margin_balance() {
        return platform::json::field(&T::margin_balance, "margin_balance").alias("marginBalance");
    }
    static constexpr auto initial_margin() {
        return platform::json::field(&T::initial_margin, "initial_margin").alias("initialMargin");
    }
    static constexpr auto maint_margin() {
        return platform::json::field(&T::maint_margin, "maint_margin").alias("maintMargin");
    }
    static constexpr auto position_initial_margin() {
        return platform::json::field(&T::position_initial_margin, "position_initial_margin")
            .alias("positionInitialMargin");
    }
    static constexpr auto open_order_initial_margin() {
        return platform::json::field(&T::open_order_initial_margin, "open_order_initial_margin")
            .alias("openOrderInitialMargin");
    }
    static constexpr auto cross_wallet_balance() {
        return platform::json::field(&T::cross_wallet_balance, "cross_wallet_balance").alias("crossWalletBalance");
    }
    // The alias keeps the exchange's own abbreviation, crossUnPnl; a spelled-out key would not
    // match.
    static constexpr auto cross_un_pnl() {
        return platform::json::field(&T::cross_un_pnl, "cross_un_pnl").alias("crossUnPnl");
    }
    static constexpr auto max_withdraw_amount() {
        return platform::json::field(&T::max_withdraw_amount, "max_withdraw_amount").alias("maxWithdrawAmount");
    }
    static constexpr auto leverage() { return platform::json::field(&T::leverage, "leverage"); }
    static constexpr auto isolated() { return platform::json::field(&T::isolated, "isolated"); }
    static constexpr auto entry_price() {
        return platform::json::field(&T::entry_price, "entry_price").alias("entryPrice");
    }
    static constexpr auto position_side() {
        return platform::json::field(&T::position_side, "position_side").alias("positionSide");
    }
    // Abbreviated likewise in the key, positionAmt, whereas the account-update event uses
    // positionAmount.
    static constexpr auto position_amt() {
        return platform::json::field(&T::position_amt, "position_amt").alias("positionAmt");
    }

    // The premium index of a symbol.
    static constexpr auto mark_price() {
        // funding_rate_of takes this price, the index price and the last funding rate straight
        // into the unified funding rate, so they must already be numbers after reading.
        return platform::json::field(&T::mark_price, "mark_price").alias("markPrice").template with<F>();
    }
    static constexpr auto index_price() {
        return platform::json::field(&T::index_price, "index_price").alias("indexPrice").template with<F>();
    }
    static constexpr auto estimated_settle_price() {
        return platform::json::field(&T::estimated_settle_price, "estimated_settle_price")
            .alias("estimatedSettlePrice")
            .template with<F>();
    }
    static constexpr auto last_funding_rate() {
        return platform::json::field(&T::last_funding_rate, "last_funding_rate")
            .alias("lastFundingRate")
            .template with<F>();
    }
    // Converted like the prices, though funding_rate_of does not use it.
    static constexpr auto interest_rate() {
        return platform::json::field(&T::interest_rate, "interest_rate").alias("interestRate").template with<F>();
    }
    // Read without a converter and left as milliseconds; funding_rate_of turns it into a time
    // point later and reports an out-of-range value there, not while reading.
    static constexpr auto next_funding_time() {
        return platform::json::field(&T::next_funding_time, "next_funding_time").alias("nextFundingTime");
    }
    static constexpr auto time() { return platform::json::field(&T::time, "time"); }
};

}  // namespace ri_vevizidav::binance::models
