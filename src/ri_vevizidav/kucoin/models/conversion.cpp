/*
 * Turns KuCoin's decoded spot and spot-margin records into the unified domain types, stamping the
 * caller's Exchange value on every order, balance, rule and book. The functions keep no state
 * between calls. The order conversions take the record by value, read what they need from it and
 * move it into "orig" as the last step, so a new field must be read before that move. Text that no
 * vocabulary knows does not fail a conversion: it becomes none or UNKNOWN. Only a batch entry can
 * come back as an error.
 */
#include "ri_vevizidav/kucoin/models/conversion.h"

#include <chrono>

#include "platform/text/debug.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::kucoin::models {

using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::ExchangeOrderId;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

// Decimals of a step; a step without any (not a number) gives none.
std::uint8_t decimals(double step) {
    // A step of 0.0001 gives 4. The fallback to 0 keeps one odd record from spoiling the whole
    // symbol map; the futures conversion instead fails as a whole when a step has no precision.
    auto precision = zq_core::utils::get_precision(step);
    return precision ? static_cast<std::uint8_t>(*precision) : 0;
}

// Carries the kind alone, with no trigger price. None leaves the order's type unset, so a caller
// can tell an unread type from a real one.
std::optional<zq_core::domain::OrderType> order_type_of(std::string_view text) {
    auto kind = zq_core::domain::order_type_kind_from_text(text);
    if (!kind) return std::nullopt;
    return zq_core::domain::OrderType(*kind);
}

zq_core::domain::TimeInForce time_in_force_of(std::string_view text) {
    return zq_core::domain::time_in_force_from_text(text).value_or(zq_core::domain::TimeInForce::UNKNOWN);
}

}  // namespace

SymbolInfoMap to_unified_symbol_info(const std::vector<SymbolInfoResult>& symbols, Exchange exchange) {
    SymbolInfoMap map;
    map.reserve(symbols.size());
    for (const SymbolInfoResult& s : symbols) {
        zq_core::domain::UnifiedSymbolInfo info;
        // Built from the two currencies rather than from the record's own symbol text, so the key
        // below follows from the same pair.
        info.symbol = CurrencyPair{s.base_currency, s.quote_currency};
        info.quantity_precision = decimals(s.base_increment);
        info.price_precision = decimals(s.price_increment);
        info.exchange = exchange;
        info.tick_size = s.price_increment;
        info.max_qty = s.base_max_size;
        info.min_qty = s.base_min_size;
        info.max_amount = s.quote_max_size;
        info.min_amount = s.quote_min_size;
        // The key has to be made before the next line, which moves "info" and its symbol away.
        std::string key = info.symbol.to_exchange_symbol(exchange);
        map.insert_or_assign(std::move(key), std::move(info));
    }
    return map;
}

UnifiedOrder<CreateOrderResult> to_unified_order(CreateOrderResult result, const OrderRequest& request,
                                                 Exchange exchange) {
    UnifiedOrder<CreateOrderResult> order;
    order.exchange_order_id = ExchangeOrderId(result.order_id);
    // The client order id comes from the request; when the request carried none, the order holds a
    // default id.
    order.client_order_id = request.client_order_id.value_or(ClientOrderId());
    order.symbol = request.currency_pair.to_symbol('/');
    zq_core::domain::set_requested_terms(order, request);
    order.exchange = exchange;
    // Moved last: the order id above is read from "result", which is left unspecified after this.
    order.orig = std::move(result);
    return order;
}

// Symbol, side, type, price and quantity stay at the defaults of UnifiedOrder, so a caller must
// not read them as the cancelled order's terms.
UnifiedOrder<CancelOrderResult> to_unified_order(CancelOrderResult result, Exchange exchange) {
    UnifiedOrder<CancelOrderResult> order;
    order.exchange_order_id = ExchangeOrderId(result.order_id);
    order.client_order_id = ClientOrderId(result.client_order_id);
    order.exchange = exchange;
    order.orig = std::move(result);
    return order;
}

UnifiedOrder<GetOrderResult> to_unified_order(GetOrderResult item, Exchange exchange) {
    UnifiedOrder<GetOrderResult> order;
    order.exchange_order_id = ExchangeOrderId(item.id);
    order.client_order_id = ClientOrderId(item.client_order_id.value_or(std::string()));
    order.symbol = item.symbol;
    // Set whatever the text is: an empty one goes through the lookup too, unlike in
    // to_batch_outcome, which skips it.
    order.time_in_force = time_in_force_of(item.time_in_force);
    order.side = zq_core::domain::order_side_from_text(item.side);
    order.order_type = order_type_of(item.order_type);
    order.exchange = exchange;
    order.price = item.price;
    order.quantity = item.size;
    // What it has filled, in the base coin, and for what in the quote currency ("" when left out: none).
    order.filled_quantity = zq_core::utils::optional_float_text(item.deal_size);
    order.filled_value = zq_core::utils::optional_float_text(item.deal_funds);
    order.orig = std::move(item);
    return order;
}

BatchOrderOutcome to_batch_outcome(CreateBatchOrderResult entry, Exchange exchange) {
    // The refusal is tested first, so an entry that counts as failed is InvalidOrder whatever else
    // it carries.
    if (entry.failed()) {
        return std::unexpected(ExchangeError::make(ExchangeErrorKind::InvalidOrder, entry.fail_msg, std::nullopt));
    }
    // Without both the placed mark and an id the order's fate is open. Calling it refused would
    // invite the caller to send it again and perhaps hold two orders, hence the separate error
    // kind.
    if (!entry.placed() || entry.id.empty()) {
        std::string text = "Order with client order id ";
        platform::text::write_str_debug(text, entry.client_order_id);
        text += ": the answer names it neither placed with its order id nor refused: it may have been placed";
        return std::unexpected(ExchangeError::maybe_sent(std::move(text)));
    }
    UnifiedOrder<CreateBatchOrderResult> order;
    order.exchange_order_id = ExchangeOrderId(entry.id);
    order.client_order_id = ClientOrderId(entry.client_order_id);
    order.symbol = entry.symbol;
    // An empty text leaves the time in force as UnifiedOrder sets it; UNKNOWN is kept for a text
    // that was sent but not recognised.
    if (!entry.time_in_force.empty()) order.time_in_force = time_in_force_of(entry.time_in_force);
    order.side = zq_core::domain::order_side_from_text(entry.side);
    order.order_type = order_type_of(entry.order_type);
    order.exchange = exchange;
    order.price = entry.price;
    order.quantity = entry.size;
    order.orig = std::move(entry);
    return order;
}

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const std::vector<GetBalanceResult>& accounts,
                                                                Exchange exchange) {
    std::vector<zq_core::domain::UnifiedBalance> balances;
    balances.reserve(accounts.size());
    // One balance per account record, in the same order and without summing: USDT with 100 in
    // "trade" and 50 in "main" gives two USDT entries. The account type and the held amount are
    // not carried over, so the entries cannot be told apart by type afterwards.
    for (const GetBalanceResult& account : accounts) {
        zq_core::domain::UnifiedBalance balance;
        balance.exchange = exchange;
        balance.coin = account.currency;
        balance.wallet_balance = account.balance;
        balance.available_balance = account.available;
        balances.push_back(std::move(balance));
    }
    return balances;
}

zq_core::domain::UnifiedOrderBookSnapshot to_unified_order_book(const OrderBookSnapshot& book, CurrencyPair symbol,
                                                                Exchange exchange) {
    zq_core::domain::UnifiedOrderBookSnapshot snapshot;
    snapshot.last_update_id = book.sequence;
    snapshot.symbol = std::move(symbol);
    snapshot.bids.reserve(book.bids.size());
    for (const Level& level : book.bids) snapshot.bids.emplace_back(level.price, level.size);
    snapshot.asks.reserve(book.asks.size());
    for (const Level& level : book.asks) snapshot.asks.emplace_back(level.price, level.size);
    // The local clock at conversion time, not a time from KuCoin; it says nothing about how old
    // the book already was. The cast fits the system clock's ticks to those of UtcTime.
    snapshot.timestamp =
        std::chrono::time_point_cast<zq_core::domain::UtcTime::duration>(std::chrono::system_clock::now());
    snapshot.exchange = exchange;
    return snapshot;
}

}  // namespace ri_vevizidav::kucoin::models
