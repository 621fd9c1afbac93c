#pragma once

// A futures market's own account ("/api/v4/futures/<settle>/accounts"): the totals in the settle currency and the
// account's history of amounts. Amounts are read from a number or a text; `user` is a bare number that may exceed 64
// bits. The fields the conversion uses (currency, total, unrealised PnL, position and order margins, available) are
// required; every other field reads as absent (zero) when left out.

#include <string>

#include "platform/json/json.h"
#include "platform/json/wide_integer.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models {

struct BalanceHistory {
    double dnw = 0.0;
    double pnl = 0.0;
    double fee = 0.0;
    double refr = 0.0;
    double fund = 0.0;
    double point_dnw = 0.0;
    double point_fee = 0.0;
    double point_refr = 0.0;
    double bonus_dnw = 0.0;
    double bonus_offset = 0.0;

    friend bool operator==(const BalanceHistory&, const BalanceHistory&) = default;
};

struct BalanceResultResponse {
    platform::json::u128 user = 0;
    std::string currency;
    double total = 0.0;
    double unrealised_pnl = 0.0;
    double position_margin = 0.0;
    double order_margin = 0.0;
    double available = 0.0;
    double point = 0.0;
    double bonus = 0.0;
    bool in_dual_mode = false;
    BalanceHistory history;

    friend bool operator==(const BalanceResultResponse&, const BalanceResultResponse&) = default;
};

}  // namespace ri_vevizidav::gateio::models

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::BalanceHistory> {
    using T = ri_vevizidav::gateio::models::BalanceHistory;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "BalanceHistory", json::field(&T::dnw, "dnw").with<Float>().defaulted(),
        json::field(&T::pnl, "pnl").with<Float>().defaulted(), json::field(&T::fee, "fee").with<Float>().defaulted(),
        json::field(&T::refr, "refr").with<Float>().defaulted(),
        json::field(&T::fund, "fund").with<Float>().defaulted(),
        json::field(&T::point_dnw, "point_dnw").with<Float>().defaulted(),
        json::field(&T::point_fee, "point_fee").with<Float>().defaulted(),
        json::field(&T::point_refr, "point_refr").with<Float>().defaulted(),
        json::field(&T::bonus_dnw, "bonus_dnw").with<Float>().defaulted(),
        json::field(&T::bonus_offset, "bonus_offset").with<Float>().defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::BalanceResultResponse> {
    using T = ri_vevizidav::gateio::models::BalanceResultResponse;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "BalanceResultResponse", json::field(&T::user, "user").defaulted(), json::field(&T::currency, "currency"),
        json::field(&T::total, "total").with<Float>(), json::field(&T::unrealised_pnl, "unrealised_pnl").with<Float>(),
        json::field(&T::position_margin, "position_margin").with<Float>(),
        json::field(&T::order_margin, "order_margin").with<Float>(),
        json::field(&T::available, "available").with<Float>(),
        json::field(&T::point, "point").with<Float>().defaulted(),
        json::field(&T::bonus, "bonus").with<Float>().defaulted(),
        json::field(&T::in_dual_mode, "in_dual_mode").defaulted(), json::field(&T::history, "history").defaulted());
};
