#pragma once

// One market of one exchange (Bybit linear and Bybit spot are different values). The type alone lives here, in the
// header nearly every unit includes; the markets are named in their exchange's header
// (zq_core/domain/exchanges/bybit.h: `exchanges::BybitLinear`), each with its row of names, kind and rules, and
// zq_core/domain/exchange_list.h gathers every row. Adding a market therefore rebuilds only the units that use
// its exchange or the whole list. The positions are fixed: credential variants use the same positions, and the
// "unknown variant" text lists the names in this order.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zq_core/domain/general_error.h"
#include "platform/json/read.h"
#include "platform/json/write.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::domain {

enum class Exchange : std::uint8_t;

// The value a new trader state holds when nothing else is chosen: BybitLinear (checked against its row where the
// rows are gathered).
inline constexpr Exchange kDefaultExchange{5};

// Every value in position order.
std::span<const Exchange> all_exchanges();

// Every value's primary name, in position order.
std::span<const std::string_view> exchange_names();

// Primary name ("BinanceSpot"): the debug form.
std::string_view exchange_name(Exchange exchange);

// Written form ("binance_spot", "gate_io_spot"): the display and JSON form.
std::string_view exchange_written(Exchange exchange);

// Every text read as this value (upper snake case, primary name, written form and the extra spellings).
std::span<const std::string_view> exchange_read_forms(Exchange exchange);

// Exact, case-sensitive match against the read forms; no trimming.
std::optional<Exchange> exchange_from_text(std::string_view text);

// The "unknown variant `x`, expected one of `BinanceSpot`, ..." text of a rejected reading.
std::string exchange_unknown_variant_message(std::string_view text);

// Market kind: at most one is true; options, spot margin, copy trading and the future-spread venue are none.
bool is_spot(Exchange exchange);
bool is_linear(Exchange exchange);
bool is_inverse(Exchange exchange);

// Order-book depths of the market in ascending order; BybitCopyTrade and GmexSpot have no order book.
std::expected<std::vector<std::uint64_t>, GeneralError> order_book_depths(Exchange exchange);

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::Exchange> {
    static void write(std::string& out, zq_core::domain::Exchange value) {
        out.append(zq_core::domain::exchange_name(value));
    }
};

template <>
struct platform::text::Display<zq_core::domain::Exchange> {
    static void write(std::string& out, zq_core::domain::Exchange value) {
        out.append(zq_core::domain::exchange_written(value));
    }
};

// Reading accepts the forms listed per value (exact match) and the object form {"bybit_linear": null};
// a rejected text lists the primary names. JSON writing and display give the snake-case written form.
template <>
struct platform::json::Reader<zq_core::domain::Exchange> {
    static std::string_view expecting() { return "enum Exchange"; }
    static Result read(ValueRef value, zq_core::domain::Exchange& out);
};

template <>
struct platform::json::Writer<zq_core::domain::Exchange> {
    static void write(Output& out, zq_core::domain::Exchange value) {
        out.string(zq_core::domain::exchange_written(value));
    }
};
