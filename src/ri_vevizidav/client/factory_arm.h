#pragma once

// A market's entry in a factory's table (rest_client_factory.cpp, listener_factory.cpp): what builds its client,
// or the text the factory refuses the market with, before anything is sent or connected; and the tables of an
// exchange unit, a row per market it serves (its client's arm, its private stream's row).

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::client {

template <class Build>
using Arm = std::expected<Build, std::string>;

// The refusal of a market whose client of the kind is not built yet: "<Market> has no <kind> yet".
inline std::unexpected<std::string> not_yet(zq_core::domain::Exchange exchange, std::string_view kind) {
    return std::unexpected(platform::text::debug(exchange) + " has no " + std::string(kind) + " yet");
}

// A market and what an exchange unit builds it with.
template <class T>
struct MarketEntry {
    zq_core::domain::Exchange market;
    T entry;
};

// The entry of `market` in `table`, or `none` for a market the table does not list.
template <class T>
T entry_of(std::span<const MarketEntry<T>> table, zq_core::domain::Exchange market, T none = {}) {
    for (const MarketEntry<T>& row : table) {
        if (row.market == market) return row.entry;
    }
    return none;
}
template <class T, std::size_t N>
T entry_of(const MarketEntry<T> (&table)[N], zq_core::domain::Exchange market, T none = {}) {
    return entry_of<T>(std::span<const MarketEntry<T>>(table), market, none);
}

}  // namespace ri_vevizidav::client
