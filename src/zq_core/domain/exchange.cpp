/*
 * Answers the questions about a market from the gathered rows, and derives its JSON description,
 * name list and value list from them while compiling. Lookups by value go through exchange_row,
 * which indexes by position; exchange_read_forms instead searches the description. The text lookup
 * and the JSON reader share that description, so a spelling added to a market's row reaches both.
 */
#include "zq_core/domain/exchange.h"

#include <algorithm>

#include "zq_core/domain/exchange_list.h"

namespace zq_core::domain {

// The header has to write the default as a bare number because it sees no market constants; if
// BybitLinear ever gets another position, compilation stops here.
static_assert(kDefaultExchange == exchanges::BybitLinear);

namespace {

// Reading, the read forms and the "unknown variant" text, from the rows' names.
constexpr auto exchange_description = [] {
    platform::json::EnumerationDescription<Exchange, kExchangeCount> d{"Exchange", {}};
    // Index i is also the position, because the gathering stores each row at the position its
    // value names.
    for (std::size_t i = 0; i < kExchangeCount; ++i) d.variants[i] = exchange_rows[i].names;
    return d;
}();

// This list and the value list below live as long as the program, so the spans handed out over
// them never dangle.
constexpr auto exchange_name_list = exchange_description.written_forms();

constexpr auto exchange_values = [] {
    std::array<Exchange, kExchangeCount> out{};
    for (std::size_t i = 0; i < kExchangeCount; ++i) out[i] = exchange_rows[i].names.value;
    return out;
}();

}  // namespace

const ExchangeRow& exchange_row(Exchange exchange) {
    const auto index = static_cast<std::size_t>(exchange);
    // A number with no row falls back to the default market: Exchange{200} gets row 5, so
    // is_linear answers true for it and its name is "BybitLinear".
    return exchange_rows[index < kExchangeCount ? index : static_cast<std::size_t>(kDefaultExchange)];
}

std::span<const Exchange> all_exchanges() { return exchange_values; }

std::span<const std::string_view> exchange_names() { return exchange_name_list; }

std::string_view exchange_name(Exchange exchange) { return exchange_row(exchange).names.name; }

std::string_view exchange_written(Exchange exchange) { return exchange_row(exchange).names.display_text(); }

std::span<const std::string_view> exchange_read_forms(Exchange exchange) {
    const auto* v = exchange_description.find(exchange);
    // Unlike exchange_row, a value that is not found yields an empty span, not the default
    // market's forms.
    if (v == nullptr) return {};
    // Markets have different numbers of read forms, so the span stops at form_count and leaves out
    // the unused rest of the storage.
    return std::span<const std::string_view>(v->forms.data(), v->form_count);
}

std::optional<Exchange> exchange_from_text(std::string_view text) {
    if (const auto* v = exchange_description.find_text(text)) return v->value;
    return std::nullopt;
}

std::string exchange_unknown_variant_message(std::string_view text) {
    std::string out = "unknown variant `";
    out.append(text);
    out.append("`, expected one of ");
    for (std::size_t i = 0; i < kExchangeCount; ++i) {
        // The separator goes before each name except the first, so no comma trails:
        // "`BinanceSpot`, `BinanceLinear`, ...".
        if (i != 0) out.append(", ");
        out.push_back('`');
        out.append(exchange_name_list[i]);
        out.push_back('`');
    }
    return out;
}

bool is_spot(Exchange exchange) { return exchange_row(exchange).kind == MarketKind::Spot; }
bool is_linear(Exchange exchange) { return exchange_row(exchange).kind == MarketKind::Linear; }
bool is_inverse(Exchange exchange) { return exchange_row(exchange).kind == MarketKind::Inverse; }

std::expected<std::vector<std::uint64_t>, GeneralError> order_book_depths(Exchange exchange) {
    const ExchangeRow& row = exchange_row(exchange);
    // The refusal text decides, not the depths: a row with neither depths nor a refusal would
    // succeed with an empty vector. On success the caller gets its own copy of the row's depths.
    if (!row.no_order_book.empty()) return std::unexpected(GeneralError(std::string(row.no_order_book)));
    return std::vector<std::uint64_t>(row.depths.begin(), row.depths.end());
}

}  // namespace zq_core::domain

platform::json::Result platform::json::Reader<zq_core::domain::Exchange>::read(ValueRef value,
                                                                               zq_core::domain::Exchange& out) {
    return read_enumeration(zq_core::domain::exchange_description, zq_core::domain::exchange_name_list, value, out);
}
