/*
 * Converts Gate.io spot pairs, orders, batch cancellation entries and order books to the unified
 * types. The pair list is turned into a symbol table first, and both order conversions then look
 * their pair up in such a table and fail when it is absent. Market buys take a separate path
 * through the quantity code, since their amount is in the quote currency and has to be divided by
 * a price. No state is kept between calls.
 */
#include "ri_vevizidav/gateio/models/spot_conversion.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "platform/text/display.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::gateio::models::spot {

using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::UnifiedSymbolInfo;

namespace {

// A positive finite number from Gate.io's text, else 0.
double positive(std::string_view text) {
    // Zero doubles as the mark for unusable text: unparsable, infinite, NaN, zero and negative
    // input all give it, so callers need only test for a value above 0 before dividing.
    const auto value = zq_core::utils::parse_float_text(text);
    return value && std::isfinite(*value) && *value > 0 ? *value : 0.0;
}

// Shared by both order conversions, so that a missing pair reads the same in either.
GeneralError missing_symbol(const std::string& pair, zq_core::domain::Exchange exchange) {
    return GeneralError("Cannot find symbol info for " + pair + " in exchange " + platform::text::display(exchange));
}

}  // namespace

UnifiedSymbolInfo to_unified_symbol_info(const SymbolInfoResult& pair, zq_core::domain::Exchange exchange) {
    UnifiedSymbolInfo info;
    info.symbol = CurrencyPair(pair.base, pair.quote);
    info.quantity_precision = static_cast<std::uint8_t>(pair.amount_precision);
    info.price_precision = static_cast<std::uint8_t>(pair.precision);
    info.exchange = exchange;
    // A precision of 2 gives a tick of 1 / 10^2 = 0.01, and a precision of 0 gives 1.
    info.tick_size = 1.0 / std::pow(10.0, static_cast<double>(pair.precision));
    info.max_qty = std::numeric_limits<double>::max();
    info.min_qty = pair.min_base_amount.value_or(0.0);
    info.max_amount = std::numeric_limits<double>::max();
    info.min_amount = pair.min_quote_amount.value_or(1.0);
    return info;
}

zq_core::client::rest::UnifiedSymbolTable to_unified_symbol_table(const SymbolInfoList& pairs,
                                                                  zq_core::domain::Exchange exchange) {
    zq_core::client::rest::UnifiedSymbolTable table;
    for (const SymbolInfoResult& pair : pairs) {
        UnifiedSymbolInfo info = to_unified_symbol_info(pair, exchange);
        // The key is built before `info` is moved into the table, as the symbol can't be relied on
        // after the move. Order records are looked up by their `currency_pair` text, so it must
        // match this underscore form.
        std::string key = info.symbol.to_symbol('_');
        table.insert_or_assign(std::move(key), std::move(info));
    }
    return table;
}

template <OrderAnswer Answer>
double base_quantity(const SpotOrder<Answer>& record) {
    // Only a market buy needs converting; every other order's amount is already in base units and
    // is returned unchanged.
    if (record.order_type.kind != OrderTypeKind::Market || record.side != OrderSide::Buy) return record.amount;
    // With a usable price, a quote amount of 100 at price 50 is 2 base units. The check keeps a
    // zero, NaN or infinite price out of the division.
    if (std::isfinite(record.price) && record.price > 0) return std::fabs(record.amount) / record.price;
    const double filled = positive(record.filled_total);
    const double average = record.avg_deal_price ? positive(*record.avg_deal_price) : 0.0;
    // Without a price the fills decide: 99 quote units filled at an average of 49.5 give 2. This
    // is the filled part only, so the quantity of a partly filled order is what it has bought so
    // far.
    if (filled > 0 && average > 0) return filled / average;
    return 0.0;
}

// What the order has filled in the base coin: its amount less what is left of it; a market buy, ordered in the
// quote currency, filled its quote amount at its average price. None where the record does not tell.
template <OrderAnswer Answer>
std::optional<double> filled_base(const SpotOrder<Answer>& record) {
    // `left` is not used for a market buy; the fills are converted by their average price instead.
    // An average with nothing filled gives 0, while no usable average gives none, which keeps
    // "filled nothing" apart from "not known".
    if (record.order_type.kind == OrderTypeKind::Market && record.side == OrderSide::Buy) {
        const double filled = positive(record.filled_total);
        const double average = record.avg_deal_price ? positive(*record.avg_deal_price) : 0.0;
        if (average > 0) return filled / average;
        return std::nullopt;
    }
    const auto left = zq_core::utils::optional_float_text(record.left);
    // Taking an unreadable `left` as 0 would report the whole amount as filled, so the result is
    // none.
    if (!left) return std::nullopt;
    // An amount of 5 with 1.5 left has filled 3.5. The subtraction goes through the decimal helper
    // to avoid binary rounding residue in the result.
    return zq_core::utils::decimal_difference(std::fabs(record.amount), std::fabs(*left));
}

template <OrderAnswer Answer>
std::expected<zq_core::domain::UnifiedOrder<SpotOrder<Answer>>, GeneralError> to_unified_order(
    const SpotOrder<Answer>& record, zq_core::domain::Exchange exchange,
    const zq_core::client::rest::UnifiedSymbolTable& symbols) {
    // The lookup comes first because the unified symbol is taken from the table entry, not from
    // the record's own text.
    const auto found = symbols.find(record.currency_pair);
    if (found == symbols.end()) return std::unexpected(missing_symbol(record.currency_pair, exchange));
    zq_core::domain::UnifiedOrder<SpotOrder<Answer>> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(record.id);
    order.client_order_id = zq_core::domain::ClientOrderId(record.text);
    order.symbol = found->second.symbol.to_symbol('_');
    order.time_in_force = record.time_in_force;
    order.side = record.side;
    order.order_type = record.order_type;
    order.exchange = exchange;
    order.price = record.price;
    order.quantity = base_quantity(record);
    order.filled_quantity = filled_base(record);
    order.filled_value = zq_core::utils::optional_float_text(record.filled_total);
    // The average stays unset when the record has none, so an order without fills does not show a
    // price of 0.
    if (record.avg_deal_price) order.average_price = zq_core::utils::optional_float_text(*record.avg_deal_price);
    order.orig = record;
    return order;
}

// A cancellation entry holds no side, price or quantity, so those fields keep the unified order's
// defaults. `succeeded` is not checked here: a refused entry converts like a cancelled one, and
// the caller has to read the flag, label and message from `orig`.
std::expected<zq_core::domain::UnifiedOrder<CancelBatchOrderResult>, GeneralError> to_unified_order(
    const CancelBatchOrderResult& record, zq_core::domain::Exchange exchange,
    const zq_core::client::rest::UnifiedSymbolTable& symbols) {
    const auto found = symbols.find(record.currency_pair);
    if (found == symbols.end()) return std::unexpected(missing_symbol(record.currency_pair, exchange));
    zq_core::domain::UnifiedOrder<CancelBatchOrderResult> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(record.id);
    order.client_order_id = zq_core::domain::ClientOrderId(record.id);
    order.symbol = found->second.symbol.to_symbol('_');
    order.exchange = exchange;
    order.orig = record;
    return order;
}

// Levels are copied one by one without sorting, merging or dropping any, so the result is ordered
// just as the given book is.
zq_core::domain::UnifiedOrderBookSnapshot to_unified_order_book(const OrderBookSnapshot& book, CurrencyPair symbol,
                                                                zq_core::domain::Exchange exchange) {
    zq_core::domain::UnifiedOrderBookSnapshot out;
    out.last_update_id = book.id;
    out.symbol = std::move(symbol);
    out.bids.reserve(book.bids.size());
    for (const Level& level : book.bids) out.bids.emplace_back(level.price, level.amount);
    out.asks.reserve(book.asks.size());
    for (const Level& level : book.asks) out.asks.emplace_back(level.price, level.amount);
    // The time is that of the conversion; the book's own `current` and `update` times are not
    // carried over, so it can't serve to measure how old the book is.
    out.timestamp = platform::text::UtcTime(std::chrono::nanoseconds(zq_core::utils::now_nanos()));
    out.exchange = exchange;
    return out;
}

// Both templates are declared in the header but defined here, so each record kind must be
// instantiated for other files to link. `filled_base` needs no line, being used only by the order
// conversion above.
#define KN_GATEIO_SPOT_ORDER_CONVERSION(Answer)                                                              \
    template double base_quantity(const SpotOrder<Answer>&);                                                 \
    template std::expected<zq_core::domain::UnifiedOrder<SpotOrder<Answer>>, GeneralError> to_unified_order( \
        const SpotOrder<Answer>&, zq_core::domain::Exchange, const zq_core::client::rest::UnifiedSymbolTable&);

// `OrderAnswer` here is the spot enum, which hides the futures one of the enclosing namespace and
// has no `Replaced` value.
KN_GATEIO_SPOT_ORDER_CONVERSION(OrderAnswer::Created)
KN_GATEIO_SPOT_ORDER_CONVERSION(OrderAnswer::Listed)
KN_GATEIO_SPOT_ORDER_CONVERSION(OrderAnswer::Cancelled)

#undef KN_GATEIO_SPOT_ORDER_CONVERSION

}  // namespace ri_vevizidav::gateio::models::spot
