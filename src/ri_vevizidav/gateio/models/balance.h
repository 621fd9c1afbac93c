#pragma once

// The cross-margin account ("/api/v4/margin/cross/accounts"): the account's totals and one balance per currency.
// Amounts are read from a number or a text; "locked", "total", "borrowed", "interest" and "risk" fill the fields of
// the longer names too. What the balance conversion returns is required: "balances" and each currency's "available"
// and "freeze"; a currency's "equity" is read where given; every other field, the account's totals among them (no
// currency's figures: they are the account's, in USDT), reads as absent (zero) when left out.

#include <map>
#include <optional>
#include <string>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models {

struct BalanceInfoResult {
    double available = 0.0;
    double freeze = 0.0;
    double borrowed = 0.0;
    std::optional<double> equity;

    friend bool operator==(const BalanceInfoResult&, const BalanceInfoResult&) = default;
};

struct MarginAccountBalanceResultResponse {
    bool account_is_locked = false;
    std::map<std::string, BalanceInfoResult> balances;  // by currency, as Gate.io names it
    double total_value = 0.0;
    double borrowed_value = 0.0;
    double interest_value = 0.0;
    double risk_rate = 0.0;
    double total_initial_margin = 0.0;
    double total_margin_balance = 0.0;
    double total_maintenance_margin = 0.0;
    double total_initial_margin_rate = 0.0;
    double total_maintenance_margin_rate = 0.0;
    double total_available_margin = 0.0;

    friend bool operator==(const MarginAccountBalanceResultResponse&,
                           const MarginAccountBalanceResultResponse&) = default;
};

}  // namespace ri_vevizidav::gateio::models

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::BalanceInfoResult> {
    using T = ri_vevizidav::gateio::models::BalanceInfoResult;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description =
        json::record<T>("BalanceInfoResult", json::field(&T::available, "available").with<Float>(),
                        json::field(&T::freeze, "freeze").with<Float>(),
                        json::field(&T::borrowed, "borrowed").with<Float>().defaulted(),
                        json::field(&T::equity, "equity").with<zq_core::utils::StringOrFloatOpt>().defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::MarginAccountBalanceResultResponse> {
    using T = ri_vevizidav::gateio::models::MarginAccountBalanceResultResponse;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "MarginAccountBalanceResultResponse",
        json::field(&T::account_is_locked, "account_is_locked").alias("locked").defaulted(),
        json::field(&T::balances, "balances"),
        json::field(&T::total_value, "total_value").alias("total").with<Float>().defaulted(),
        json::field(&T::borrowed_value, "borrowed_value").alias("borrowed").with<Float>().defaulted(),
        json::field(&T::interest_value, "interest_value").alias("interest").with<Float>().defaulted(),
        json::field(&T::risk_rate, "risk_rate").alias("risk").with<Float>().defaulted(),
        json::field(&T::total_initial_margin, "total_initial_margin").with<Float>().defaulted(),
        json::field(&T::total_margin_balance, "total_margin_balance").with<Float>().defaulted(),
        json::field(&T::total_maintenance_margin, "total_maintenance_margin").with<Float>().defaulted(),
        json::field(&T::total_initial_margin_rate, "total_initial_margin_rate").with<Float>().defaulted(),
        json::field(&T::total_maintenance_margin_rate, "total_maintenance_margin_rate").with<Float>().defaulted(),
        json::field(&T::total_available_margin, "total_available_margin").with<Float>().defaulted());
};
