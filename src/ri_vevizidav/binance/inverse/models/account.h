/*
 * Plain records for two COIN-M answers, each tied to its JSON keys by a Describe specialization
 * further down. GetBalanceResult is the root of the account answer and holds the asset and
 * position entries, so reading it goes through their descriptions too; FundingRateData stands
 * alone. Most keys come from the shared FuturesAccountKeys, instantiated for each record.
 */
#pragma once

// The COIN-M futures account ("/dapi/v1/account") with its asset and position entries, and one premium-index
// entry ("/dapi/v1/premiumIndex" answers an array). Read only, from the exchange's camel-case keys and from the
// snake-case names; every field is required. Amounts stay text except the balances and the funding figures.
// Their unified forms are the shared futures conversions (models/futures_account.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/futures_account_keys.h"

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

// One entry per margin coin, with its amounts in that coin, so entries of different assets cannot
// be added up without a price.
struct AssetData {
    std::string asset;
    // A number, while cross_wallet_balance below is text: comparing the two needs a conversion
    // first.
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

// Carries no account-wide totals; balances are found per coin in `assets`.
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
    // Not a unique key: BTCUSD_PERP and a dated BTCUSD contract both carry the pair BTCUSD. Use
    // `symbol` to tell entries apart.
    std::string pair;
    double mark_price = 0.0;
    double index_price = 0.0;
    double estimated_settle_price = 0.0;
    // A fraction, not a percentage: 0.0001 is 0.01 %, so a position worth 2 coins pays or receives
    // 0.0002 coin at funding.
    double last_funding_rate = 0.0;
    double interest_rate = 0.0;
    // Milliseconds since the Unix epoch, as is `time`.
    std::uint64_t next_funding_time = 0;
    std::uint64_t time = 0;
};

}  // namespace ri_vevizidav::binance::inverse::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::PositionData> {
    using T = ri_vevizidav::binance::inverse::models::PositionData;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    // max_quantity is bound by hand because the exchange shortens its key to "maxQty"; the other
    // fields take their keys from K.
    static constexpr auto description =
        json::record<T>("PositionData", K::symbol(), K::initial_margin(), K::maint_margin(), K::unrealized_profit(),
                        K::position_initial_margin(), K::open_order_initial_margin(), K::leverage(), K::isolated(),
                        K::entry_price(), json::field(&T::max_quantity, "max_quantity").alias("maxQty"),
                        K::position_side(), K::position_amt(), K::update_time());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::AssetData> {
    using T = ri_vevizidav::binance::inverse::models::AssetData;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    static constexpr auto description = json::record<T>(
        "AssetData", K::asset(), K::wallet_balance(), K::unrealized_profit(), K::margin_balance(), K::maint_margin(),
        K::initial_margin(), K::position_initial_margin(), K::open_order_initial_margin(), K::cross_wallet_balance(),
        K::cross_un_pnl(), K::available_balance(), K::max_withdraw_amount());
};

// Has to follow the descriptions of AssetData and PositionData: the two vectors are read through
// them, and a specialization must be declared before its first use.
template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::GetBalanceResult> {
    using T = ri_vevizidav::binance::inverse::models::GetBalanceResult;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    static constexpr auto description =
        json::record<T>("GetBalanceResult", K::fee_tier(), K::can_trade(), K::can_deposit(), K::can_withdraw(),
                        K::update_time(), K::assets(), K::positions());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::FundingRateData> {
    using T = ri_vevizidav::binance::inverse::models::FundingRateData;
    using K = ri_vevizidav::binance::models::FuturesAccountKeys<T>;
    // K also has accessors for members this record lacks, such as `assets`. That compiles because
    // a member function of a class template is instantiated only when it is used, so call only
    // those whose member exists in T.
    static constexpr auto description = json::record<T>(
        "FundingRateData", K::symbol(), json::field(&T::pair, "pair"), K::mark_price(), K::index_price(),
        K::estimated_settle_price(), K::last_funding_rate(), K::interest_rate(), K::next_funding_time(), K::time());
};
