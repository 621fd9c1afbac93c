#pragma once

// One coin's wallet balance as "/private/v1/asset/wallet/balance" reports it, the same record on both Zoomex
// markets: thirteen amounts, each a JSON number. The wallet and available balances, the amounts a balance query
// returns, are required; any other amount Zoomex leaves out reads as zero.

#include <map>
#include <string>

#include "platform/json/json.h"

namespace ri_vevizidav::zoomex::models {

struct GetBalanceResult {
    double equity = 0.0;
    double available_balance = 0.0;
    double used_margin = 0.0;
    double order_margin = 0.0;
    double position_margin = 0.0;
    double occ_closing_fee = 0.0;
    double occ_funding_fee = 0.0;
    double wallet_balance = 0.0;
    double realised_pnl = 0.0;
    double unrealised_pnl = 0.0;
    double cum_realised_pnl = 0.0;
    double given_cash = 0.0;
    double service_cash = 0.0;
    friend bool operator==(const GetBalanceResult&, const GetBalanceResult&) = default;
};

// The answer's coins: a coin named twice keeps its later record.
using Balances = std::map<std::string, GetBalanceResult>;

}  // namespace ri_vevizidav::zoomex::models

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::GetBalanceResult> {
    using T = ri_vevizidav::zoomex::models::GetBalanceResult;
    static constexpr auto description = json::record<T>(
        "GetBalanceResult", json::field(&T::equity, "equity").defaulted(),
        json::field(&T::available_balance, "available_balance"),
        json::field(&T::used_margin, "used_margin").defaulted(),
        json::field(&T::order_margin, "order_margin").defaulted(),
        json::field(&T::position_margin, "position_margin").defaulted(),
        json::field(&T::occ_closing_fee, "occ_closing_fee").defaulted(),
        json::field(&T::occ_funding_fee, "occ_funding_fee").defaulted(),
        json::field(&T::wallet_balance, "wallet_balance"), json::field(&T::realised_pnl, "realised_pnl").defaulted(),
        json::field(&T::unrealised_pnl, "unrealised_pnl").defaulted(),
        json::field(&T::cum_realised_pnl, "cum_realised_pnl").defaulted(),
        json::field(&T::given_cash, "given_cash").defaulted(),
        json::field(&T::service_cash, "service_cash").defaulted());
};
