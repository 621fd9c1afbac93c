/*
 * Turns KuCoin's futures records into the unified types, where the main work is units: KuCoin
 * counts in lots, and the caller says through ContractUnits or a lot quantity what a lot is worth
 * to its market. Trading rules and funding rates can fail and return an error; orders, balances
 * and books convert without one, leaving unread values unset. The order conversions move the
 * record into "orig" last, after its fields have been read. Apart from the clock, read for book
 * stamps and funding times, results depend only on the arguments.
 */
#include "ri_vevizidav/kucoin/models/futures_conversion.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::kucoin::models::futures {

using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
using zq_core::domain::ExchangeOrderId;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedOrder;

// Matches the exact code XBT alone; any other currency passes through unchanged.
std::string unified_currency(const std::string& kucoin) { return kucoin == "XBT" ? std::string("BTC") : kucoin; }

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const std::vector<SymbolInfoResult>& contracts,
                                                                  const ContractUnits& units) {
    SymbolInfoMap map;
    map.reserve(contracts.size());
    for (const SymbolInfoResult& c : contracts) {
        // The decimals of one lot's worth serve as the quantity precision: a multiplier of 0.001
        // gives 3.
        const auto quantity_precision = zq_core::utils::get_precision(c.multiplier);
        const auto price_precision = zq_core::utils::get_precision(c.tick_size);
        // One contract without a precision discards the whole map, so a caller gets either all
        // contracts or an error, never a partial set.
        if (!quantity_precision || !price_precision) {
            return std::unexpected(GeneralError("Failed to convert into UnifiedSymbolInfo"));
        }
        // With coin quantities a lot counts as the multiplier's magnitude, otherwise as 1. For
        // 1000000 lots at 0.001 the largest quantity is 1000 coins in the first case and 1000000
        // contracts in the second. Without fabs a negative multiplier would put the largest
        // quantity below the smallest.
        const double per_lot = units.coin_quantity ? std::fabs(c.multiplier) : 1.0;
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = CurrencyPair{unified_currency(c.base_currency), c.quote_currency};
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
        info.price_precision = static_cast<std::uint8_t>(*price_precision);
        info.exchange = units.exchange;
        info.tick_size = c.tick_size;
        info.max_qty = c.max_order_qty * per_lot;
        info.min_qty = c.lot_size * per_lot;
        // The amount bounds stay in lots in either mode, unlike the quantity bounds above.
        info.max_amount = c.max_order_qty;
        info.min_amount = c.lot_size;
        info.quanto_multiplier = std::fabs(c.multiplier);
        // Keyed by KuCoin's contract symbol, not by the pair, so contracts that share a pair stay
        // apart; a repeated symbol keeps its last record.
        map.insert_or_assign(c.symbol, std::move(info));
    }
    return map;
}

UnifiedOrder<CreateOrderResult> to_unified_order(CreateOrderResult result, const zq_core::domain::OrderRequest& request,
                                                 std::string client_oid, Exchange exchange) {
    UnifiedOrder<CreateOrderResult> order;
    order.exchange_order_id = ExchangeOrderId(result.order_id);
    // Taken from the caller's argument rather than from the request, so the order carries that id
    // even when the request names none.
    order.client_order_id = ClientOrderId(std::move(client_oid));
    order.symbol = request.currency_pair.to_symbol('/');
    zq_core::domain::set_requested_terms(order, request);
    order.exchange = exchange;
    order.orig = std::move(result);
    return order;
}

UnifiedOrder<CancelOrderResult> to_unified_order(CancelOrderResult result, Exchange exchange) {
    UnifiedOrder<CancelOrderResult> order;
    // Only the first cancelled id is reported; the full list stays in "orig". The check keeps an
    // empty list from being indexed and leaves the order id at its default.
    if (!result.cancelled_order_ids.empty()) order.exchange_order_id = ExchangeOrderId(result.cancelled_order_ids[0]);
    order.client_order_id = ClientOrderId(result.client_order_id);
    order.exchange = exchange;
    order.orig = std::move(result);
    return order;
}

UnifiedOrder<GetOrderResult> to_unified_order(GetOrderResult item, double lot_quantity, bool reduce_only_reported,
                                              Exchange exchange) {
    UnifiedOrder<GetOrderResult> order;
    order.exchange_order_id = ExchangeOrderId(item.id);
    order.client_order_id = ClientOrderId(item.client_order_id.value_or(std::string()));
    order.symbol = item.symbol;
    order.time_in_force =
        zq_core::domain::time_in_force_from_text(item.time_in_force).value_or(zq_core::domain::TimeInForce::UNKNOWN);
    order.side = zq_core::domain::order_side_from_text(item.side);
    if (auto kind = zq_core::domain::order_type_kind_from_text(item.order_type)) {
        order.order_type = zq_core::domain::OrderType(*kind);
    }
    // An untriggered stop order waits for its trigger ("stop" "up" or "down"): reported as the stop it is.
    std::optional<zq_core::domain::Direction> direction;
    // Any other text sets no direction, and the order then keeps its plain type.
    if (item.stop == "up") direction = zq_core::domain::Direction::Up;
    if (item.stop == "down") direction = zq_core::domain::Direction::Down;
    std::optional<double> trigger;
    if (item.stop_price) {
        // A price that does not parse leaves the trigger unset instead of failing the order.
        if (auto read = zq_core::utils::parse_float_text(*item.stop_price)) trigger = *read;
    }
    // All four conditions are needed. A "limit" order with stop "down" at "25000" becomes a
    // stop-limit at 25000; once triggered it is reported as a plain limit order. The order type is
    // tested first because the next line reads its kind.
    if (order.order_type && !item.stop_triggered && direction && trigger) {
        const bool market = order.order_type->kind == zq_core::domain::OrderTypeKind::Market;
        order.order_type = market ? zq_core::domain::OrderType::stop_market(*direction, *trigger)
                                  : zq_core::domain::OrderType::stop_limit(*direction, *trigger);
    }
    order.exchange = exchange;
    order.price = item.price;
    // Sizes arrive in lots: 5 lots at a lot quantity of 0.001 are 0.005. The filled value below is
    // already a value and is not scaled.
    order.quantity = item.size * lot_quantity;
    order.filled_quantity = static_cast<double>(item.deal_size) * lot_quantity;
    order.filled_value = item.deal_value;
    // Left unset when the caller says the flag is not reported, so that a default false is not
    // taken for KuCoin's word.
    if (reduce_only_reported) order.is_reduce_only = item.reduce_only;
    order.orig = std::move(item);
    return order;
}

zq_core::domain::UnifiedBalance to_unified_balance(const GetBalanceResult& account, Exchange exchange) {
    zq_core::domain::UnifiedBalance balance;
    balance.exchange = exchange;
    balance.coin = account.currency;
    // The margin balance serves as the wallet balance too; the account equity and the unrealised
    // result are not used.
    balance.wallet_balance = account.margin_balance;
    balance.available_balance = account.available_balance;
    balance.margin_balance = account.margin_balance;
    return balance;
}

zq_core::domain::UnifiedOrderBookSnapshot to_unified_order_book(const OrderBookSnapshot& book, CurrencyPair symbol,
                                                                Exchange exchange) {
    // A snapshot's levels each state the price's whole size.
    constexpr auto update = zq_core::domain::LevelAction::Update;
    zq_core::domain::UnifiedOrderBookSnapshot snapshot;
    snapshot.last_update_id = book.sequence;
    snapshot.symbol = std::move(symbol);
    snapshot.bids.reserve(book.bids.size());
    for (const Level& level : book.bids) snapshot.bids.emplace_back(level.price, level.size, update);
    snapshot.asks.reserve(book.asks.size());
    for (const Level& level : book.asks) snapshot.asks.emplace_back(level.price, level.size, update);
    snapshot.timestamp =
        std::chrono::time_point_cast<zq_core::domain::UtcTime::duration>(std::chrono::system_clock::now());
    snapshot.exchange = exchange;
    return snapshot;
}

std::expected<zq_core::domain::UnifiedFundingRate, std::string> to_unified_funding_rate(
    const SymbolInfoResult& contract, CurrencyPair symbol, Exchange exchange) {
    const auto missing = [&contract](std::string_view key) {
        return "the contract " + contract.symbol + " names no " + std::string(key);
    };
    // These checks run before any of the four values is dereferenced, and the first one missing is
    // the one named.
    if (!contract.funding_fee_rate) return std::unexpected(missing("fundingFeeRate"));
    if (!contract.next_funding_rate_time) return std::unexpected(missing("nextFundingRateTime"));
    if (!contract.mark_price) return std::unexpected(missing("markPrice"));
    if (!contract.index_price) return std::unexpected(missing("indexPrice"));
    const std::uint64_t now = zq_core::utils::now_millis();
    const std::uint64_t countdown = *contract.next_funding_rate_time;
    constexpr auto widest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Subtracting from the limit avoids the sum now + countdown, which could wrap around in
    // unsigned arithmetic and pass as a small time. A countdown read from "INF", the largest
    // value, is refused here.
    if (countdown > widest - now) {
        return std::unexpected("next_funding_rate_time out of range: " + std::to_string(countdown));
    }
    // The sum now fits the signed type, but the date conversion may have a narrower range and is
    // checked on its own. A clock of 1700000000000 with 3600000 left gives 1700003600000.
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(now + countdown));
    if (!time) return std::unexpected("next_funding_rate_time out of range: " + time.error().message());
    zq_core::domain::UnifiedFundingRate rate;
    rate.symbol = std::move(symbol);
    rate.exchange = exchange;
    rate.funding_rate = *contract.funding_fee_rate;
    rate.next_funding_time = *time;
    rate.mark_price = contract.mark_price;
    rate.index_price = contract.index_price;
    return rate;
}

}  // namespace ri_vevizidav::kucoin::models::futures
