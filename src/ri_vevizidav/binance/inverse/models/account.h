#pragma once

// The COIN-M futures account ("/dapi/v1/account") with its asset and position entries, and one premium-index
// entry ("/dapi/v1/premiumIndex" answers an array). Read only, from the exchange's camel-case keys and from the
// snake-case names; every field is required. Amounts stay text except the balances and the funding figures.
// Their unified forms are the shared futures conversions (models/futures_account.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::inverse::models {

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
    std::string max_quantity;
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
};

struct GetBalanceResult {
    std::uint16_t fee_tier = 0;
    bool can_trade = false;
    bool can_deposit = false;
    bool can_withdraw = false;
    std::uint64_t update_time = 0;
    std::vector<AssetData> assets;
    std::vector<PositionData> positions;
};

struct FundingRateData {
    std::string symbol;
    std::string pair;
    double mark_price = 0.0;
    double index_price = 0.0;
    double estimated_settle_price = 0.0;
    double last_funding_rate = 0.0;
    double interest_rate = 0.0;
    std::uint64_t next_funding_time = 0;
    std::uint64_t time = 0;
};

}  // namespace ri_vevizidav::binance::inverse::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::PositionData> {
    using T = ri_vevizidav::binance::inverse::models::PositionData;
    static constexpr auto description = json::record<T>(
        "PositionData", json::field(&T::symbol, "symbol"),
        json::field(&T::initial_margin, "initial_margin").alias("initialMargin"),
        json::field(&T::maint_margin, "maint_margin").alias("maintMargin"),
        json::field(&T::unrealized_profit, "unrealized_profit").alias("unrealizedProfit"),
        json::field(&T::position_initial_margin, "position_initial_margin").alias("positionInitialMargin"),
        json::field(&T::open_order_initial_margin, "open_order_initial_margin").alias("openOrderInitialMargin"),
        json::field(&T::leverage, "leverage"), json::field(&T::isolated, "isolated"),
        json::field(&T::entry_price, "entry_price").alias("entryPrice"),
        json::field(&T::max_quantity, "max_quantity").alias("maxQty"),
        json::field(&T::position_side, "position_side").alias("positionSide"),
        json::field(&T::position_amt, "position_amt").alias("positionAmt"),
        json::field(&T::update_time, "update_time").alias("updateTime"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::AssetData> {
    using T = ri_vevizidav::binance::inverse::models::AssetData;
    using F = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "AssetData", json::field(&T::asset, "asset"),
        json::field(&T::wallet_balance, "wallet_balance").alias("walletBalance").with<F>(),
        json::field(&T::unrealized_profit, "unrealized_profit").alias("unrealizedProfit"),
        json::field(&T::margin_balance, "margin_balance").alias("marginBalance"),
        json::field(&T::maint_margin, "maint_margin").alias("maintMargin"),
        json::field(&T::initial_margin, "initial_margin").alias("initialMargin"),
        json::field(&T::position_initial_margin, "position_initial_margin").alias("positionInitialMargin"),
        json::field(&T::open_order_initial_margin, "open_order_initial_margin").alias("openOrderInitialMargin"),
        json::field(&T::cross_wallet_balance, "cross_wallet_balance").alias("crossWalletBalance"),
        json::field(&T::cross_un_pnl, "cross_un_pnl").alias("crossUnPnl"),
        json::field(&T::available_balance, "available_balance").alias("availableBalance").with<F>(),
        json::field(&T::max_withdraw_amount, "max_withdraw_amount").alias("maxWithdrawAmount"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::GetBalanceResult> {
    using T = ri_vevizidav::binance::inverse::models::GetBalanceResult;
    static constexpr auto description =
        json::record<T>("GetBalanceResult", json::field(&T::fee_tier, "fee_tier").alias("feeTier"),
                        json::field(&T::can_trade, "can_trade").alias("canTrade"),
                        json::field(&T::can_deposit, "can_deposit").alias("canDeposit"),
                        json::field(&T::can_withdraw, "can_withdraw").alias("canWithdraw"),
                        json::field(&T::update_time, "update_time").alias("updateTime"),
                        json::field(&T::assets, "assets"), json::field(&T::positions, "positions"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::FundingRateData> {
    using T = ri_vevizidav::binance::inverse::models::FundingRateData;
    using F = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "FundingRateData", json::field(&T::symbol, "symbol"), json::field(&T::pair, "pair"),
        json::field(&T::mark_price, "mark_price").alias("markPrice").with<F>(),
        json::field(&T::index_price, "index_price").alias("indexPrice").with<F>(),
        json::field(&T::estimated_settle_price, "estimated_settle_price").alias("estimatedSettlePrice").with<F>(),
        json::field(&T::last_funding_rate, "last_funding_rate").alias("lastFundingRate").with<F>(),
        json::field(&T::interest_rate, "interest_rate").alias("interestRate").with<F>(),
        json::field(&T::next_funding_time, "next_funding_time").alias("nextFundingTime"),
        json::field(&T::time, "time"));
};
