#pragma once

// One option position of the account, as "/api/v4/options/positions" lists it, with the order that closes it when
// there is one (a liquidation when its `is_liq` is set). Numbers Gate.io writes as texts are read from a number or a
// text. What the unified position returns is required (contract, size, entry price, realised and unrealised PnL, and
// a close order's price and whether it liquidates, which give the liquidation price); every other field reads as
// absent (zero) when left out, the close order included (there is none when nothing is closing the position).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::option {

struct PositionCloseOrder {
    std::uint64_t id = 0;
    double price = 0.0;
    bool is_liq = false;

    friend bool operator==(const PositionCloseOrder&, const PositionCloseOrder&) = default;
};

struct Position {
    std::string contract;
    std::string underlying;
    double entry_price = 0.0;
    double mark_iv = 0.0;
    double mark_price = 0.0;
    double underlying_price = 0.0;
    std::uint64_t pending_orders = 0;
    double realised_pnl = 0.0;
    double unrealised_pnl = 0.0;
    double gamma = 0.0;
    double delta = 0.0;
    double vega = 0.0;
    double theta = 0.0;
    double size = 0.0;  // contracts, negative for a short position
    std::uint64_t user = 0;
    std::optional<PositionCloseOrder> close_order;

    friend bool operator==(const Position&, const Position&) = default;
};

using PositionList = std::vector<Position>;

}  // namespace ri_vevizidav::gateio::models::option

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::option::PositionCloseOrder> {
    using T = ri_vevizidav::gateio::models::option::PositionCloseOrder;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description =
        json::record<T>("PositionCloseOrder", json::field(&T::id, "id").defaulted(),
                        json::field(&T::price, "price").with<Float>(), json::field(&T::is_liq, "is_liq"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::option::Position> {
    using T = ri_vevizidav::gateio::models::option::Position;
    using Float = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "Position", json::field(&T::contract, "contract"), json::field(&T::underlying, "underlying").defaulted(),
        json::field(&T::entry_price, "entry_price").with<Float>(),
        json::field(&T::mark_iv, "mark_iv").with<Float>().defaulted(),
        json::field(&T::mark_price, "mark_price").with<Float>().defaulted(),
        json::field(&T::underlying_price, "underlying_price").with<Float>().defaulted(),
        json::field(&T::pending_orders, "pending_orders").defaulted(),
        json::field(&T::realised_pnl, "realised_pnl").with<Float>(),
        json::field(&T::unrealised_pnl, "unrealised_pnl").with<Float>(),
        json::field(&T::gamma, "gamma").with<Float>().defaulted(),
        json::field(&T::delta, "delta").with<Float>().defaulted(),
        json::field(&T::vega, "vega").with<Float>().defaulted(),
        json::field(&T::theta, "theta").with<Float>().defaulted(), json::field(&T::size, "size"),
        json::field(&T::user, "user").defaulted(), json::field(&T::close_order, "close_order"));
};
