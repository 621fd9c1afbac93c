#pragma once

// The USD-M futures account ("/fapi/v2/account") with its asset and position entries, and the premium index of
// one symbol ("/fapi/v1/premiumIndex"), with their unified forms. Read only, from the exchange's camel-case keys
// and from the snake-case names. Amounts stay text except the balances and the funding figures.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/futures_account_keys.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::binance::linear::models {

struct PositionData {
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

struct AssetData {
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

struct GetBalanceResult {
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
    std::string available_balance;
    std::string max_withdraw_amount;
    std::vector<AssetData> assets;
    std::optional<std::vector<PositionData>> positions;
};

struct FundingRateData {
    std::string symbol;
    double mark_price = 0.0;
    double index_price = 0.0;
    double estimated_settle_price = 0.0;
    double last_funding_rate = 0.0;
    double interest_rate = 0.0;
    std::uint64_t next_funding_time = 0;
    std::uint64_t time = 0;
};

// One BinanceLinear balance per asset, in order: coin, wallet and available balance; no margins.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result);

// The funding rate with the pair of the symbol's entry ("cannot find symbol info for symbol: <s>"), both prices,
// the last funding rate and the next funding time (out of range: an error naming nextFundingTime).
std::expected<zq_core::domain::UnifiedFundingRate, zq_core::domain::GeneralError> to_unified_funding_rate(
    const FundingRateData& data, zq_core::domain::Exchange exchange, const binance::models::SymbolInfoMap& symbols);

}  // namespace ri_vevizidav::binance::linear::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::PositionData> {
    using T = ri_vevizidav::binance::linear::models::PositionData;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    static constexpr auto description =
        json::record<T>("PositionData", K::symbol(), K::initial_margin(), K::maint_margin(), K::unrealized_profit(),
                        K::position_initial_margin(), K::open_order_initial_margin(), K::leverage(), K::isolated(),
                        K::entry_price(), json::field(&T::max_notional, "max_notional").alias("maxNotional"),
                        json::field(&T::bid_notional, "bid_notional").alias("bidNotional"),
                        json::field(&T::ask_notional, "ask_notional").alias("askNotional"), K::position_side(),
                        K::position_amt(), K::update_time());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::AssetData> {
    using T = ri_vevizidav::binance::linear::models::AssetData;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    static constexpr auto description = json::record<T>(
        "AssetData", K::asset(), K::wallet_balance(), K::unrealized_profit(), K::margin_balance(), K::maint_margin(),
        K::initial_margin(), K::position_initial_margin(), K::open_order_initial_margin(), K::cross_wallet_balance(),
        K::cross_un_pnl(), K::available_balance(), K::max_withdraw_amount(),
        json::field(&T::margin_available, "margin_available").alias("marginAvailable"), K::update_time());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::GetBalanceResult> {
    using T = ri_vevizidav::binance::linear::models::GetBalanceResult;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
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

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::FundingRateData> {
    using T = ri_vevizidav::binance::linear::models::FundingRateData;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    static constexpr auto description =
        json::record<T>("FundingRateData", K::symbol(), K::mark_price(), K::index_price(), K::estimated_settle_price(),
                        K::last_funding_rate(), K::interest_rate(), K::next_funding_time(), K::time());
};
