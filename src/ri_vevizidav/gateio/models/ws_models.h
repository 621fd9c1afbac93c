#pragma once

// The records of Gate.io's private position streams: the envelope of one message and its positions, in the futures
// form (USDT- and BTC-settled markets: "futures.positions") and the options form ("options.positions").
//
// Read from JSON only, keys matched exactly; unknown keys are skipped, a key given twice (or a key and its second
// spelling: "data" and "result", the envelope's "timeMs" and "time_ms") fails what holds it. Every field of the
// envelope is required but its list (none when absent or null) and the options envelope's "error". A position needs
// only what its update is made of, its contract and size; every other key reads as absent when it is left out or
// holds a value that does not read (of another kind, an integer out of its range, given twice): a figure as 0, a text
// as empty, a time as 0 (none known). Numbers read from a JSON number or its text alike. The list's positions are
// read one by one: one that does not read is set aside (`unread`) and the others are kept.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::ws_models {

// One position of a "futures.positions" message.
struct FuturesPosition {
    std::string contract;
    double cross_leverage_limit = 0.0;
    double entry_price = 0.0;
    double history_pnl = 0.0;
    double history_point = 0.0;
    double last_close_pnl = 0.0;
    double leverage = 0.0;
    std::uint8_t leverage_max = 0;
    double liq_price = 0.0;
    double maintenance_rate = 0.0;
    double margin = 0.0;
    std::string mode;
    double realised_pnl = 0.0;
    double realised_point = 0.0;
    std::uint64_t risk_limit = 0;
    double size = 0.0;  // contracts, negative when short
    std::uint64_t time = 0;
    std::uint64_t time_ms = 0;
    std::string user;

    friend bool operator==(const FuturesPosition&, const FuturesPosition&) = default;
};

struct FuturesResponse {
    std::uint64_t time = 0;
    std::uint64_t time_ms = 0;
    std::string channel;
    std::string event;
    std::optional<platform::json::PartialList<FuturesPosition>> data;

    friend bool operator==(const FuturesResponse&, const FuturesResponse&) = default;
};

// One position of an "options.positions" message.
struct OptionPosition {
    std::string contract;
    double entry_price = 0.0;
    double realised_pnl = 0.0;
    double size = 0.0;  // contracts, negative when short
    std::uint64_t time = 0;
    std::uint64_t time_ms = 0;
    std::string user;

    friend bool operator==(const OptionPosition&, const OptionPosition&) = default;
};

struct OptionResponse {
    std::uint64_t time = 0;
    std::string channel;
    std::string event;
    std::optional<std::string> error;
    std::optional<platform::json::PartialList<OptionPosition>> data;

    friend bool operator==(const OptionResponse&, const OptionResponse&) = default;
};

// Which envelope a market's stream sends.
enum class PushForm : std::uint8_t { Futures, Option };

// One position message of a market's stream, whole.
struct PositionPush {
    std::variant<FuturesResponse, OptionResponse> response;

    const std::string& channel() const {
        return std::visit([](const auto& r) -> const std::string& { return r.channel; }, response);
    }
    const std::string& event() const {
        return std::visit([](const auto& r) -> const std::string& { return r.event; }, response);
    }
    // How many positions it carries (0 when it carries no list).
    std::size_t position_count() const {
        return std::visit([](const auto& r) { return r.data ? r.data->size() : std::size_t{0}; }, response);
    }
    // The positions of its list that did not read.
    const std::vector<platform::json::UnreadElement>& unread() const {
        static const std::vector<platform::json::UnreadElement> none;
        return std::visit(
            [](const auto& r) -> const std::vector<platform::json::UnreadElement>& {
                return r.data ? r.data->unread : none;
            },
            response);
    }

    friend bool operator==(const PositionPush&, const PositionPush&) = default;
};

// The text of one message read as the market's envelope.
platform::json::Expected<PositionPush> read_position_push(PushForm form, std::string_view text);

}  // namespace ri_vevizidav::gateio::ws_models

template <>
struct platform::json::Describe<ri_vevizidav::gateio::ws_models::FuturesPosition> {
    using T = ri_vevizidav::gateio::ws_models::FuturesPosition;
    using Number = zq_core::utils::StringOrFloat;
    using Count = zq_core::utils::StringOrU64;
    static constexpr auto description = json::record<T>(
        "Position", json::field(&T::contract, "contract"),
        json::field(&T::cross_leverage_limit, "cross_leverage_limit").with<Number>().tolerant(),
        json::field(&T::entry_price, "entry_price").with<Number>().tolerant(),
        json::field(&T::history_pnl, "history_pnl").with<Number>().tolerant(),
        json::field(&T::history_point, "history_point").with<Number>().tolerant(),
        json::field(&T::last_close_pnl, "last_close_pnl").with<Number>().tolerant(),
        json::field(&T::leverage, "leverage").with<Number>().tolerant(),
        json::field(&T::leverage_max, "leverage_max").tolerant(),
        json::field(&T::liq_price, "liq_price").with<Number>().tolerant(),
        json::field(&T::maintenance_rate, "maintenance_rate").with<Number>().tolerant(),
        json::field(&T::margin, "margin").with<Number>().tolerant(), json::field(&T::mode, "mode").tolerant(),
        json::field(&T::realised_pnl, "realised_pnl").with<Number>().tolerant(),
        json::field(&T::realised_point, "realised_point").with<Number>().tolerant(),
        json::field(&T::risk_limit, "risk_limit").with<Count>().tolerant(),
        json::field(&T::size, "size").with<Number>(), json::field(&T::time, "time").with<Count>().tolerant(),
        json::field(&T::time_ms, "time_ms").with<Count>().tolerant(), json::field(&T::user, "user").tolerant());
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::ws_models::FuturesResponse> {
    using T = ri_vevizidav::gateio::ws_models::FuturesResponse;
    static constexpr auto description = json::record<T>(
        "Response", json::field(&T::time, "time"), json::field(&T::time_ms, "time_ms", "timeMs").alias("time_ms"),
        json::field(&T::channel, "channel"), json::field(&T::event, "event"),
        json::field(&T::data, "data").alias("result"));
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::ws_models::OptionPosition> {
    using T = ri_vevizidav::gateio::ws_models::OptionPosition;
    using Number = zq_core::utils::StringOrFloat;
    using Count = zq_core::utils::StringOrU64;
    static constexpr auto description = json::record<T>(
        "Position", json::field(&T::contract, "contract"),
        json::field(&T::entry_price, "entry_price").with<Number>().tolerant(),
        json::field(&T::realised_pnl, "realised_pnl").with<Number>().tolerant(),
        json::field(&T::size, "size").with<Number>(), json::field(&T::time, "time").with<Count>().tolerant(),
        json::field(&T::time_ms, "time_ms").with<Count>().tolerant(), json::field(&T::user, "user").tolerant());
};

template <>
struct platform::json::Describe<ri_vevizidav::gateio::ws_models::OptionResponse> {
    using T = ri_vevizidav::gateio::ws_models::OptionResponse;
    static constexpr auto description = json::record<T>(
        "Response", json::field(&T::time, "time"), json::field(&T::channel, "channel"), json::field(&T::event, "event"),
        json::field(&T::error, "error"), json::field(&T::data, "data").alias("result"));
};

// The envelope's own debug form: Response { time: .., channel: .., .. }.
template <>
struct platform::text::Debug<ri_vevizidav::gateio::ws_models::PositionPush> {
    static void write(std::string& out, const ri_vevizidav::gateio::ws_models::PositionPush& push) {
        std::visit([&out](const auto& response) { platform::text::write_debug(out, response); }, push.response);
    }
};
