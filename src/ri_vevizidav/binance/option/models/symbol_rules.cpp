/*
 * Derives trading rules from the exchange's option symbols. Each symbol record is split by its
 * name and its filters are reduced to one price and one lot filter; from these the precisions,
 * bounds, strike and delivery time are worked out. The entries are gathered in a table keyed by
 * the exchange's symbol text, which position conversion and symbol lookup search later. One record
 * that cannot be converted fails the whole table.
 */
#include "ri_vevizidav/binance/option/models/symbol_rules.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::option::models {

using zq_core::domain::GeneralError;

// Either limit stays empty when the symbol has no filter of that kind; the caller decides whether
// that is an error.
SymbolLimits symbol_limits(const SymbolData& data) {
    SymbolLimits limits;
    for (const auto& filter : data.filters) {
        // get_if yields null for a filter of another kind, so a filter matches at most one of the
        // two tests.
        if (const auto* f = filter.get_if<binance::models::PriceFilter>()) limits.price = *f;
        if (const auto* f = filter.get_if<binance::models::LotSize>()) limits.lot = *f;
    }
    return limits;
}

namespace {

// Base, expiry, strike and kind; the fourth part keeps any further "-".
std::optional<std::array<std::string_view, 4>> symbol_parts(std::string_view symbol) {
    // The parts are views into the caller's text, not copies, so that text must outlive them;
    // unified_entry passes the symbol of a record it holds by reference.
    std::array<std::string_view, 4> parts;
    // Three cuts make four parts: BTC-240329-70000-C loses "BTC", then "240329", then "70000", and
    // leaves "C". A name with only two dashes fails on the third pass.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dash = symbol.find('-');
        if (dash == std::string_view::npos) return std::nullopt;
        parts[i] = symbol.substr(0, dash);
        symbol.remove_prefix(dash + 1);
    }
    parts[3] = symbol;
    return parts;
}

std::expected<zq_core::domain::UnifiedSymbolInfo, GeneralError> unified_entry(const SymbolData& data) {
    const auto parts = symbol_parts(data.symbol);
    if (!parts) return std::unexpected(GeneralError("Failed to extract option info from symbol " + data.symbol));
    const SymbolLimits limits = symbol_limits(data);
    // The lot filter is tested before the price filter, so a symbol lacking both reports 'minQty'.
    if (!limits.lot) return std::unexpected(GeneralError("Unable to find 'minQty' in SymbolFilters"));
    if (!limits.price) return std::unexpected(GeneralError("Unable to find 'minPrice' in SymbolFilters"));
    const auto strike = zq_core::utils::parse_float_text((*parts)[2]);
    if (!strike) return std::unexpected(GeneralError(strike.error()));
    const auto price_precision = binance::models::step_decimals(limits.price->tick_size, "tickSize", data.symbol);
    if (!price_precision) return std::unexpected(price_precision.error());
    const auto quantity_precision = binance::models::step_decimals(limits.lot->step_size, "stepSize", data.symbol);
    if (!quantity_precision) return std::unexpected(quantity_precision.error());
    // The expiry is capped at the largest 64-bit value before the cast. A plain cast would wrap:
    // 2^64 + 5 would become 5, a moment in 1970, instead of a time far out of range.
    constexpr auto widest = std::numeric_limits<std::uint64_t>::max();
    const auto delivery = binance::models::time_of_millis(
        data.expiry_date > widest ? widest : static_cast<std::uint64_t>(data.expiry_date), "expiryDate", data.symbol);
    if (!delivery) return std::unexpected(delivery.error());

    std::string side = data.side;
    // Goes through unsigned char because std::tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    for (char& c : side) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    zq_core::domain::UnifiedSymbolInfo info;
    info.symbol = zq_core::domain::CurrencyPair(std::string((*parts)[0]), data.quote_asset);
    info.quantity_precision = *quantity_precision;
    info.price_precision = *price_precision;
    info.option_info = zq_core::domain::UnifiedOptionInfo{
        *strike, data.quote_asset,
        side == "call" ? zq_core::domain::OptionType::Call : zq_core::domain::OptionType::Put, *delivery};
    info.exchange = zq_core::domain::exchanges::BinanceOption;
    info.tick_size = limits.price->tick_size;
    info.max_qty = limits.lot->max_qty;
    info.min_qty = limits.lot->min_qty;
    // The amount bounds simply repeat the quantity bounds, so the quantities must be set first.
    info.max_amount = info.max_qty;
    info.min_amount = info.min_qty;
    return info;
}

}  // namespace

std::expected<binance::models::SymbolInfoMap, GeneralError> to_unified_symbol_info(const SymbolInfoResult& result) {
    binance::models::SymbolInfoMap table;
    table.reserve(result.option_symbols.size());
    for (const auto& data : result.option_symbols) {
        auto info = unified_entry(data);
        if (!info) return std::unexpected(std::move(info.error()));
        // Keyed by the exchange's own text rather than by the unified pair, since position records
        // and option_symbol supply that form.
        table.insert_or_assign(data.symbol, std::move(*info));
    }
    return table;
}

}  // namespace ri_vevizidav::binance::option::models
