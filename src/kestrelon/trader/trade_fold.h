#pragma once

// The steps of folding trades into a position (TradeHistory, and through it condense_trades).

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "kestrelon/trader/trade.h"
#include "zq_core/utils/decimal.h"
#include "platform/text/debug.h"

namespace kestrelon::trader {

// How a position's entries are averaged: by quantity (linear contracts and spot), or harmonically (inverse
// contracts, whose quantity is worth quantity / price in the coin: 1,000 at 20,000 and 1,000 at 25,000 average
// 22,222.22).
enum class EntryAverage : std::uint8_t { Weighted, Harmonic };

}  // namespace kestrelon::trader

namespace kestrelon::trader::fold {

// A leg or net position being folded, in decimals.
struct Leg {
    zq_core::utils::Decimal quantity;
    zq_core::utils::Decimal price;
};

// "Failed to condense trades: <decimal error>".
GeneralError failure(zq_core::utils::DecimalError error);

// The decimal form of a trade's quantity or price.
std::expected<zq_core::utils::Decimal, GeneralError> decimal(double value);

// Adds `quantity` at `price` to the leg: the average price weighs both, by quantity (Weighted) or, for inverse
// contracts, by the coin each quantity cost (Harmonic: the total quantity over the sum of quantity / price). Leaves
// the leg unchanged on failure.
std::expected<void, GeneralError> add_to(Leg& leg, const zq_core::utils::Decimal& quantity,
                                         const zq_core::utils::Decimal& price, EntryAverage average);

// The condensed record of a leg.
Trade to_record(const Leg& leg, OrderSide side, UtcTime time);

// The record of an empty hedge-mode leg.
Trade zero_record(OrderSide side, UtcTime now);

// The position of condensed records (see position_from_trades).
Position position_of(const std::optional<std::vector<Trade>>& condensed);

}  // namespace kestrelon::trader::fold

// Its enumerator's name ("Weighted"): what logs and failed comparisons show.
template <>
struct platform::text::Debug<kestrelon::trader::EntryAverage> {
    static void write(std::string& out, kestrelon::trader::EntryAverage value) {
        static constexpr std::string_view names[] = {"Weighted", "Harmonic"};
        out.append(names[static_cast<std::size_t>(value)]);
    }
};
