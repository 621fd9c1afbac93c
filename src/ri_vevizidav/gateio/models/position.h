#pragma once

// One futures position of the account, as "/api/v4/futures/<settle>/positions" lists it. Gate.io lists every
// contract the account ever traded, size 0 for those it holds nothing in. The numbers are read from a number or a
// text. What the unified position returns is required (contract, size, mode, entry and liquidation prices, leverage,
// margin, realised and unrealised PnL); every other field reads as absent (zero) when left out.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models {

struct Position {
    std::string contract;
    double entry_price = 0.0;
    double history_pnl = 0.0;
    double history_point = 0.0;
    double last_close_pnl = 0.0;
    double leverage = 0.0;
    double leverage_max = 0.0;
    double liq_price = 0.0;
    double maintenance_rate = 0.0;
    double margin = 0.0;
    std::string mode;
    double realised_pnl = 0.0;
    double realised_point = 0.0;
    double risk_limit = 0.0;
    double size = 0.0;
    std::uint64_t user = 0;
    double unrealised_pnl = 0.0;

    friend bool operator==(const Position&, const Position&) = default;
};

using PositionList = std::vector<Position>;

}  // namespace ri_vevizidav::gateio::models

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::Position> {
    using T = ri_vevizidav::gateio::models::Position;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "Position", json::field(&T::contract, "contract"), json::field(&T::entry_price, "entry_price").with<Float>(),
        json::field(&T::history_pnl, "history_pnl").with<Float>().defaulted(),
        json::field(&T::history_point, "history_point").with<Float>().defaulted(),
        json::field(&T::last_close_pnl, "last_close_pnl").with<Float>().defaulted(),
        json::field(&T::leverage, "leverage").with<Float>(),
        json::field(&T::leverage_max, "leverage_max").with<Float>().defaulted(),
        json::field(&T::liq_price, "liq_price").with<Float>(),
        json::field(&T::maintenance_rate, "maintenance_rate").with<Float>().defaulted(),
        json::field(&T::margin, "margin").with<Float>(), json::field(&T::mode, "mode"),
        json::field(&T::realised_pnl, "realised_pnl").with<Float>(),
        json::field(&T::realised_point, "realised_point").with<Float>().defaulted(),
        json::field(&T::risk_limit, "risk_limit").with<Float>().defaulted(), json::field(&T::size, "size"),
        json::field(&T::user, "user").defaulted(), json::field(&T::unrealised_pnl, "unrealised_pnl").with<Float>());
};
