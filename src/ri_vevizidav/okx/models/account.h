/*
 * Declares the structs that OKX's balance and configuration answers are read into, and the
 * Describe specialisations that tie each member to its JSON key. A GetBalanceResult holds one
 * account's totals and a BalanceDetailsResult per currency; to_unified_balance flattens these into
 * one unified balance per detail. The two amounts it takes are doubles, while the other figures
 * stay as text. The KN_OKX_ macros come from instrument.h, so that include has to stay.
 */
#pragma once

// OKX's account balance answer ("/api/v5/account/balance"): one record per account with its per-currency
// details. Every field is required; only the currency, cash balance and available balance are used. And of the
// account's configuration ("/api/v5/account/config") its position mode alone.

#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/models/instrument.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx::models {

// One currency of an account. A text member keeps what OKX sent, so an empty "mgnRatio" stays an
// empty string instead of turning into 0; one that is to take part in arithmetic needs a double
// here and KN_OKX_NUMBER in the description.
struct BalanceDetailsResult {
    std::string currency;
    std::string equity;
    // Becomes wallet_balance in to_unified_balance; equity is not what gets reported there.
    double cash_balance = 0.0;
    std::string update_time;
    std::string isolated_equity;
    std::string available_equity;
    std::string discount_equity;
    double available_balance = 0.0;
    std::string frozen_balance;
    std::string order_frozen;
    std::string liability;
    std::string unrealised_pnl;
    std::string unrealised_pnl_liability;
    std::string cross_liability;
    std::string isolated_liability;
    std::string margin_ratio;
    std::string interest;
    std::string twap;
    std::string max_loan;
    std::string equity_usd;
    std::string notional_leverage;
    std::string strategy_equity;
    std::string isolated_unrealised_pnl;
    std::string spot_in_use_amount;

    // Compares every member, the text amounts by their spelling: "1.0" and "1.00" make two records
    // differ.
    friend bool operator==(const BalanceDetailsResult&, const BalanceDetailsResult&) = default;
};

struct GetBalanceResult {
    std::string updated_time;
    std::string total_equity;
    std::string isolated_equity;
    std::string adjusted_equity;
    std::string order_frozen;
    std::string initial_margin_requirement;
    std::string maintenance_margin_requirement;
    std::string margin_ratio;
    std::string notional_usd;
    // to_unified_balance keeps the order of these entries, and an account without entries adds no
    // balance.
    std::vector<BalanceDetailsResult> details;

    friend bool operator==(const GetBalanceResult&, const GetBalanceResult&) = default;
};

// The account's configuration: "posMode" "long_short_mode" (hedge mode) or "net_mode" (one-way mode).
struct AccountConfig {
    std::string position_mode;
};

}  // namespace ri_vevizidav::okx::models

template <>
struct platform::json::Describe<ri_vevizidav::okx::models::AccountConfig> {
    using T = ri_vevizidav::okx::models::AccountConfig;
    static constexpr auto description = json::record<T>("AccountConfig", KN_OKX_TEXT(position_mode, "posMode"));
};

template <>
struct platform::json::Describe<ri_vevizidav::okx::models::BalanceDetailsResult> {
    using T = ri_vevizidav::okx::models::BalanceDetailsResult;
    // liability is written out by hand because its field name is "_liability", which the macro
    // cannot derive from the member's name. interest and twap need no alias, as their key is the
    // member's name.
    static constexpr auto description = json::record<T>(
        "BalanceDetailsResult", KN_OKX_TEXT(currency, "ccy"), KN_OKX_TEXT(equity, "eq"),
        KN_OKX_NUMBER(cash_balance, "cashBal"), KN_OKX_TEXT(update_time, "uTime"),
        KN_OKX_TEXT(isolated_equity, "isoEq"), KN_OKX_TEXT(available_equity, "availEq"),
        KN_OKX_TEXT(discount_equity, "disEq"), KN_OKX_NUMBER(available_balance, "availBal"),
        KN_OKX_TEXT(frozen_balance, "frozenBal"), KN_OKX_TEXT(order_frozen, "ordFrozen"),
        json::field(&T::liability, "_liability").alias("liab"), KN_OKX_TEXT(unrealised_pnl, "upl"),
        KN_OKX_TEXT(unrealised_pnl_liability, "uplLiab"), KN_OKX_TEXT(cross_liability, "crossLiab"),
        KN_OKX_TEXT(isolated_liability, "isoLiab"), KN_OKX_TEXT(margin_ratio, "mgnRatio"),
        json::field(&T::interest, "interest"), json::field(&T::twap, "twap"), KN_OKX_TEXT(max_loan, "maxLoan"),
        KN_OKX_TEXT(equity_usd, "eqUsd"), KN_OKX_TEXT(notional_leverage, "notionalLever"),
        KN_OKX_TEXT(strategy_equity, "stgyEq"), KN_OKX_TEXT(isolated_unrealised_pnl, "isoUpl"),
        KN_OKX_TEXT(spot_in_use_amount, "spotInUseAmt"));
};

template <>
struct platform::json::Describe<ri_vevizidav::okx::models::GetBalanceResult> {
    using T = ri_vevizidav::okx::models::GetBalanceResult;
    // The account's frozen amount is "ordFroz", while each currency's is "ordFrozen", so the two
    // keys are not interchangeable. The entries of details have their own description, which
    // stands above this one so that it is declared before any use could instantiate it.
    static constexpr auto description =
        json::record<T>("GetBalanceResult", KN_OKX_TEXT(updated_time, "uTime"), KN_OKX_TEXT(total_equity, "totalEq"),
                        KN_OKX_TEXT(isolated_equity, "isoEq"), KN_OKX_TEXT(adjusted_equity, "adjEq"),
                        KN_OKX_TEXT(order_frozen, "ordFroz"), KN_OKX_TEXT(initial_margin_requirement, "imr"),
                        KN_OKX_TEXT(maintenance_margin_requirement, "mmr"), KN_OKX_TEXT(margin_ratio, "mgnRatio"),
                        KN_OKX_TEXT(notional_usd, "notionalUsd"), json::field(&T::details, "details"));
};
