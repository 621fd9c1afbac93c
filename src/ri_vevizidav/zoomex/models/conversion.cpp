/*
 * Converts Zoomex's symbol, cancellation and balance records into the unified ones and judges
 * whether a listed order is open. Both symbol overloads run through table_of, which builds each
 * entry with unified; they differ in the exchange and in how the tick size is read, a number on
 * the linear market and a text on the inverse one. The first record that fails ends the
 * conversion, so callers get a full table or an error.
 */
#include "ri_vevizidav/zoomex/models/conversion.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "zq_core/client/rest/market_connection.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::zoomex::models {

using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedSymbolInfo;

namespace {

constexpr std::string_view parse_prefix = "Unable to parse order: ";

GeneralError unreadable(const std::string& name, std::string_view field, std::string_view reason) {
    std::string text = name + ": " + std::string(field) + " " + std::string(reason);
    return zq_core::client::rest::parse_failure_text(parse_prefix, text);
}

// Turns a step into its count of decimals, so 0.001 gives 3; a step without a decimal form becomes
// an error naming the symbol and field.
std::expected<std::uint8_t, GeneralError> decimals_of(const std::string& name, std::string_view field, double step) {
    auto precision = zq_core::utils::get_precision(step);
    if (!precision) return std::unexpected(unreadable(name, field, precision.error().message()));
    return static_cast<std::uint8_t>(*precision);
}

// The one table of both markets.
std::expected<UnifiedSymbolInfo, GeneralError> unified(const std::string& name, const std::string& base,
                                                       const std::string& quote, double tick_size, const auto& lot_size,
                                                       Exchange exchange) {
    // Only checked: the precision found is dropped and min_qty below stays 0.0, yet a minimum
    // without a decimal form still fails the record.
    if (auto minimum = zq_core::utils::get_precision(lot_size.min_trading_quantity); !minimum) {
        return std::unexpected(unreadable(name, "min_trading_quantity", minimum.error().message()));
    }
    auto quantity_precision = decimals_of(name, "quantity_step", lot_size.quantity_step);
    if (!quantity_precision) return std::unexpected(std::move(quantity_precision.error()));
    auto price_precision = decimals_of(name, "tick_size", tick_size);
    if (!price_precision) return std::unexpected(std::move(price_precision.error()));
    UnifiedSymbolInfo info;
    info.symbol = zq_core::domain::CurrencyPair(base, quote);
    info.quantity_precision = *quantity_precision;
    info.price_precision = *price_precision;
    info.exchange = exchange;
    info.tick_size = tick_size;
    // These bounds are the same for every symbol and don't come from the record. The market's own
    // lot limits must be read from its raw records, as the placements do.
    info.max_qty = std::numeric_limits<double>::max();
    info.min_qty = 0.0;
    info.max_amount = std::numeric_limits<double>::max();
    info.min_amount = 1.0;
    return info;
}

// `tick_of` returns the tick size or an error and runs first, so a bad tick text is reported ahead
// of a bad minimum or step. An empty list gives an empty table.
template <class Record, class TickOf>
std::expected<SymbolInfoMap, GeneralError> table_of(const std::vector<Record>& list, Exchange exchange,
                                                    TickOf tick_of) {
    SymbolInfoMap table;
    for (const Record& record : list) {
        auto tick = tick_of(record);
        if (!tick) return std::unexpected(std::move(tick.error()));
        auto info =
            unified(record.name, record.base_currency, record.quote_currency, *tick, record.lot_size_filter, exchange);
        if (!info) return std::unexpected(std::move(info.error()));
        // Overwrites on a repeated name; a plain insert would keep the earlier record instead.
        table.insert_or_assign(record.name, std::move(*info));
    }
    return table;
}

}  // namespace

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const std::vector<linear::SymbolInfoResult>& list) {
    return table_of(list, exchanges::ZoomexLinear, [](const linear::SymbolInfoResult& record) {
        // Already a number, wrapped only to fit the shape table_of expects; a tick without a
        // decimal form is caught later, in unified.
        return std::expected<double, GeneralError>(record.price_filter.tick_size);
    });
}

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const std::vector<inverse::SymbolInfoResult>& list) {
    return table_of(list, exchanges::ZoomexInverse,
                    [](const inverse::SymbolInfoResult& record) -> std::expected<double, GeneralError> {
                        // The text must pass twice: here as a number, then in unified as one with
                        // a decimal form. Both failures name "tick_size".
                        auto tick = zq_core::utils::parse_float_text(record.price_filter.tick_size);
                        if (!tick) return std::unexpected(unreadable(record.name, "tick_size", tick.error()));
                        return *tick;
                    });
}

bool is_open_status(std::string_view order_status) {
    using zq_core::domain::OrderStatus;
    const auto status = platform::json::enum_from_text<OrderStatus>(order_status);
    // Depends on what OrderStatus can name: a status added to that vocabulary stops being open by
    // default and counts as ended unless it is also listed below.
    if (!status) return true;
    return *status == OrderStatus::Created || *status == OrderStatus::PartiallyFilled ||
           *status == OrderStatus::Untriggered;
}

// Being no template, this overload is preferred for a cancellation over the header's template,
// which would ask the record for a symbol, side and price.
zq_core::domain::UnifiedOrder<CancelOrderResult> to_unified_order(CancelOrderResult record, Exchange exchange) {
    zq_core::domain::UnifiedOrder<CancelOrderResult> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId{record.order_id};
    order.exchange = exchange;
    // Moved last, since the order id above is read from the same record.
    order.orig = std::move(record);
    return order;
}

// The map is ordered by coin, so the balances come out sorted by coin text, and an empty map gives
// an empty list.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balances(const Balances& balances, Exchange exchange) {
    std::vector<zq_core::domain::UnifiedBalance> out;
    out.reserve(balances.size());
    for (const auto& [coin, balance] : balances) {
        zq_core::domain::UnifiedBalance unified;
        unified.exchange = exchange;
        unified.coin = coin;
        unified.wallet_balance = balance.wallet_balance;
        unified.available_balance = balance.available_balance;
        out.push_back(std::move(unified));
    }
    return out;
}

}  // namespace ri_vevizidav::zoomex::models
