#pragma once

// The account-update event of the options user-data stream: margins per asset, greeks per underlying and the
// positions. Read only. Each field is read under the stream's short key or under its own (snake-case) name; all
// are required but "U". The short keys mean different fields in different records ("a" is the margin asset of an
// account and the average price of a position). The positions are read one by one: one that does not read is set
// aside (`positions_info.unread`), the others are kept.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

struct AccountInfoUpdate {
    double asset_balance = 0.0;
    double position_value = 0.0;
    double unrealized_pnl = 0.0;
    std::optional<double> unrealized_pnl_long;
    double maintenance_margin = 0.0;
    double init_margin = 0.0;
    std::string margin_asset;
};

struct OptionDataUpdate {
    std::string underlying;
    double delta = 0.0;
    double theta = 0.0;
    double gamma = 0.0;
    double vega = 0.0;
};

struct PositionInfoUpdate {
    std::string symbol;
    double position_size = 0.0;
    double remain_position_size = 0.0;
    double position_value = 0.0;
    double avg_price = 0.0;
};

// The event name is kept as sent and compared with nothing.
struct AccountUpdate {
    std::string event_type;
    std::uint64_t event_time = 0;
    std::vector<AccountInfoUpdate> account_info;
    std::vector<OptionDataUpdate> option_data;
    platform::json::PartialList<PositionInfoUpdate> positions_info;
    std::uint64_t id = 0;  // the account's user id
};

}  // namespace ri_vevizidav::binance::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::AccountInfoUpdate> {
    using T = ri_vevizidav::binance::models::AccountInfoUpdate;
    using FromStr = zq_core::utils::FromStr;
    using StringOrFloatOpt = zq_core::utils::StringOrFloatOpt;
    static constexpr auto description = json::record<T>(
        "AccountInfoUpdate",
        json::field(&T::asset_balance, "asset_balance", "b").alias("asset_balance").with<FromStr>(),
        json::field(&T::position_value, "position_value", "m").alias("position_value").with<FromStr>(),
        json::field(&T::unrealized_pnl, "unrealized_pnl", "u").alias("unrealized_pnl").with<FromStr>(),
        json::field(&T::unrealized_pnl_long, "unrealized_pnl_long", "U")
            .alias("unrealized_pnl_long")
            .with<StringOrFloatOpt>()
            .defaulted(),
        json::field(&T::maintenance_margin, "maintenance_margin", "M").alias("maintenance_margin").with<FromStr>(),
        json::field(&T::init_margin, "init_margin", "i").alias("init_margin").with<FromStr>(),
        json::field(&T::margin_asset, "margin_asset", "a").alias("margin_asset"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::OptionDataUpdate> {
    using T = ri_vevizidav::binance::models::OptionDataUpdate;
    static constexpr auto description = json::record<T>(
        "OptionDataUpdate", json::field(&T::underlying, "underlying", "ui").alias("underlying"),
        json::field(&T::delta, "delta", "d").alias("delta"), json::field(&T::theta, "theta", "t").alias("theta"),
        json::field(&T::gamma, "gamma", "g").alias("gamma"), json::field(&T::vega, "vega", "v").alias("vega"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::PositionInfoUpdate> {
    using T = ri_vevizidav::binance::models::PositionInfoUpdate;
    using FromStr = zq_core::utils::FromStr;
    static constexpr auto description =
        json::record<T>("PositionInfoUpdate", json::field(&T::symbol, "symbol", "s").alias("symbol"),
                        json::field(&T::position_size, "position_size", "c").alias("position_size").with<FromStr>(),
                        json::field(&T::remain_position_size, "remain_position_size", "r")
                            .alias("remain_position_size")
                            .with<FromStr>(),
                        json::field(&T::position_value, "position_value", "p").alias("position_value").with<FromStr>(),
                        json::field(&T::avg_price, "avg_price", "a").alias("avg_price").with<FromStr>());
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::AccountUpdate> {
    using T = ri_vevizidav::binance::models::AccountUpdate;
    static constexpr auto description =
        json::record<T>("AccountUpdate", json::field(&T::event_type, "event_type", "e").alias("event_type"),
                        json::field(&T::event_time, "event_time", "E").alias("event_time"),
                        json::field(&T::account_info, "account_info", "B").alias("account_info"),
                        json::field(&T::option_data, "option_data", "G").alias("option_data"),
                        json::field(&T::positions_info, "positions_info", "P").alias("positions_info"),
                        json::field(&T::id, "id", "uid").alias("id"));
};
