/*
 * Holds the account answer as three plain records and tells the JSON layer how to fill them: an
 * account owns its asset list and, where there is one, its position list. Each record has a
 * Describe specialisation that pairs members with keys, some taken from FuturesAccountKeys and the
 * rest spelled out as a snake-case name with a camel-case alias. The macro at the end names the
 * three types, so that their readers are declared here and compiled in one source file.
 */
#pragma once

// The USD-M futures account ("/fapi/v2/account") with its asset and position entries. Read only, from the
// exchange's camel-case keys and from the snake-case names.
// Amounts stay text except the balances. The debug forms keep the names GetBalanceResult, AssetData and
// PositionData.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/futures_account_keys.h"

namespace ri_vevizidav::binance::models {

// The figures, leverage included, are text and must be parsed before any arithmetic, where
// PositionRisk holds most of its own as doubles. The side is text too, so this type does not limit
// it to the three values of EventPositionSide.
struct UsdmPosition {
    std::string symbol;
    std::string initial_margin;
    std::string maint_margin;
    std::string unrealized_profit;
    std::string position_initial_margin;
    std::string open_order_initial_margin;
    std::string leverage;
    bool isolated = false;
    std::string entry_price;
    std::string max_notional;
    std::string bid_notional;
    std::string ask_notional;
    std::string position_side;
    std::string position_amt;
    std::uint64_t update_time = 0;
};

// Only the wallet and available balances are numbers; a sum that mixes them with the margins or
// the profit has to parse those first.
struct UsdmAsset {
    std::string asset;
    double wallet_balance = 0.0;
    std::string unrealized_profit;
    std::string margin_balance;
    std::string maint_margin;
    std::string initial_margin;
    std::string position_initial_margin;
    std::string open_order_initial_margin;
    std::string cross_wallet_balance;
    std::string cross_un_pnl;
    double available_balance = 0.0;
    std::string max_withdraw_amount;
    bool margin_available = false;
    std::uint64_t update_time = 0;
};

struct UsdmAccount {
    std::uint16_t fee_tier = 0;
    bool can_trade = false;
    bool can_deposit = false;
    bool can_withdraw = false;
    std::uint64_t update_time = 0;
    bool multi_assets_margin = false;
    std::string total_initial_margin;
    std::string total_maint_margin;
    std::string total_wallet_balance;
    std::string total_unrealized_profit;
    std::string total_margin_balance;
    std::string total_position_initial_margin;
    std::string total_open_order_initial_margin;
    std::string total_cross_wallet_balance;
    std::string total_cross_un_pnl;
    // Text here, while the member of the same name in UsdmAsset is a double.
    std::string available_balance;
    std::string max_withdraw_amount;
    std::vector<UsdmAsset> assets;
    // Test this before iterating: none is a different state from an empty list, and reading the
    // value of none is undefined.
    std::optional<std::vector<UsdmPosition>> positions;
};

}  // namespace ri_vevizidav::binance::models

// The same key helper serves all three records although their members differ: a member function of
// a class template is compiled only when used, so each description calls just the keys its record
// has a member for.
template <>
struct platform::json::Describe<ri_vevizidav::binance::models::UsdmPosition> {
    using T = ri_vevizidav::binance::models::UsdmPosition;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    // Either spelling of a key fills the member: "maxNotional": "250000" and "max_notional":
    // "250000" both leave the text 250000 in max_notional.
    static constexpr auto description =
        json::record<T>("PositionData", K::symbol(), K::initial_margin(), K::maint_margin(), K::unrealized_profit(),
                        K::position_initial_margin(), K::open_order_initial_margin(), K::leverage(), K::isolated(),
                        K::entry_price(), json::field(&T::max_notional, "max_notional").alias("maxNotional"),
                        json::field(&T::bid_notional, "bid_notional").alias("bidNotional"),
                        json::field(&T::ask_notional, "ask_notional").alias("askNotional"), K::position_side(),
                        K::position_amt(), K::update_time());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::UsdmAsset> {
    using T = ri_vevizidav::binance::models::UsdmAsset;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    static constexpr auto description = json::record<T>(
        "AssetData", K::asset(), K::wallet_balance(), K::unrealized_profit(), K::margin_balance(), K::maint_margin(),
        K::initial_margin(), K::position_initial_margin(), K::open_order_initial_margin(), K::cross_wallet_balance(),
        K::cross_un_pnl(), K::available_balance(), K::max_withdraw_amount(),
        json::field(&T::margin_available, "margin_available").alias("marginAvailable"), K::update_time());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::UsdmAccount> {
    using T = ri_vevizidav::binance::models::UsdmAccount;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    // The available balance is spelled out instead of taken from K::available_balance(), which the
    // asset record uses for its double; the account's member is text.
    static constexpr auto description = json::record<T>(
        "GetBalanceResult", K::fee_tier(), K::can_trade(), K::can_deposit(), K::can_withdraw(), K::update_time(),
        json::field(&T::multi_assets_margin, "multi_assets_margin").alias("multiAssetsMargin"),
        json::field(&T::total_initial_margin, "total_initial_margin").alias("totalInitialMargin"),
        json::field(&T::total_maint_margin, "total_maint_margin").alias("totalMaintMargin"),
        json::field(&T::total_wallet_balance, "total_wallet_balance").alias("totalWalletBalance"),
        json::field(&T::total_unrealized_profit, "total_unrealized_profit").alias("totalUnrealizedProfit"),
        json::field(&T::total_margin_balance, "total_margin_balance").alias("totalMarginBalance"),
        json::field(&T::total_position_initial_margin, "total_position_initial_margin")
            .alias("totalPositionInitialMargin"),
        json::field(&T::total_open_order_initial_margin, "total_open_order_initial_margin")
            .alias("totalOpenOrderInitialMargin"),
        json::field(&T::total_cross_wallet_balance, "total_cross_wallet_balance").alias("totalCrossWalletBalance"),
        json::field(&T::total_cross_un_pnl, "total_cross_un_pnl").alias("totalCrossUnPnl"),
        json::field(&T::available_balance, "available_balance").alias("availableBalance"), K::max_withdraw_amount(),
        K::assets(), K::positions());
};

// The readers of these records, compiled once in binance/models/readers.cpp (platform/json/extern_reader.h).
#define KN_BINANCE_USDM_ACCOUNT_READERS(declare)          \
    declare(ri_vevizidav::binance::models::UsdmPosition); \
    declare(ri_vevizidav::binance::models::UsdmAsset);    \
    declare(ri_vevizidav::binance::models::UsdmAccount)
// Placed after the Describe specialisations, since a specialisation must be declared before the
// first use that would instantiate it. The list leaves out its last semicolon, which this line
// supplies.
KN_BINANCE_USDM_ACCOUNT_READERS(KN_JSON_EXTERN_READER);
