/*
 * Converts Gate.io option records into the exchange-neutral types and returns failures as
 * GeneralError values. Contracts are converted first: to_unified_symbol_table builds the table in
 * which to_unified_order later finds the multiplier, while to_unified_position looks in the raw
 * contracts instead. Both scale contract counts into underlying and give the quantity unsigned,
 * leaving the direction to the side. The functions keep no shared state, so each result depends on
 * its arguments alone.
 */
#include "ri_vevizidav/gateio/models/option_conversion.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/gateio/models/order_conversion.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::gateio::models::option {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedPosition;
using zq_core::domain::UnifiedSymbolInfo;

namespace {

// Infinity would pass value > 0, which is why finiteness is tested separately; NaN fails both
// tests. The message carries the contract and the field, since one bad entry may sit in a long
// list.
std::expected<void, GeneralError> check_step(const std::string& contract, std::string_view field, double value) {
    if (std::isfinite(value) && value > 0) return {};
    return std::unexpected(GeneralError("Contract " + contract + " has an invalid " + std::string(field) + ": " +
                                        platform::text::debug(value)));
}

// The step is checked before get_precision sees it, so that function receives only positive,
// finite values. An error of its own is passed on unchanged.
std::expected<std::uint8_t, GeneralError> precision_of(const std::string& contract, std::string_view field,
                                                       double step) {
    if (auto ok = check_step(contract, field, step); !ok) return std::unexpected(std::move(ok.error()));
    auto precision = zq_core::utils::get_precision(step);
    if (!precision) return std::unexpected(std::move(precision.error()));
    return static_cast<std::uint8_t>(*precision);
}

// Shared by the order and position lookups so that both report the same text. The exchange shown
// is the one the caller passed, whereas converted results are tagged GateIoOption.
GeneralError unknown_contract(const std::string& contract, Exchange exchange) {
    return GeneralError("Cannot find symbol info for " + contract + " in exchange " +
                        platform::text::display(exchange));
}

}  // namespace

// Runs every step that can fail before filling the result, so the first failure is returned and no
// half-built info exists. The pair comes from the underlying, not from the contract name, so all
// contracts on BTC_USDT share the symbol BTC/USDT.
std::expected<UnifiedSymbolInfo, GeneralError> to_unified_symbol_info(const SymbolInfoResult& contract) {
    auto symbol = CurrencyPair::from_delimited_symbol(contract.underlying, {'_'});
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto price_precision = precision_of(contract.name, "order_price_round", contract.order_price_round);
    if (!price_precision) return std::unexpected(std::move(price_precision.error()));
    // One contract is the smallest tradable amount, so the multiplier plays the part of the
    // quantity step.
    auto quantity_precision = precision_of(contract.name, "multiplier", contract.multiplier);
    if (!quantity_precision) return std::unexpected(std::move(quantity_precision.error()));
    // The largest number of seconds that still fits a signed 64-bit integer once multiplied by
    // 1000: 9223372036854775. Without this bound the multiplication below could overflow, which is
    // undefined behaviour.
    constexpr auto latest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000);
    if (contract.expiration_time > latest) {
        return std::unexpected(GeneralError("Contract " + contract.name + " has an invalid expiration_time: " +
                                            std::to_string(contract.expiration_time)));
    }
    // Fitting in 64 bits does not make a value a representable date, so this conversion can still
    // fail; its error gains the contract's name.
    auto delivery = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(contract.expiration_time) * 1000);
    if (!delivery) return std::unexpected(delivery.error().context("Contract " + contract.name + " expiration_time"));

    zq_core::domain::UnifiedOptionInfo option;
    option.price = contract.strike_price;
    option.settle_coin = "USDT";
    option.option_type = contract.is_call ? zq_core::domain::OptionType::Call : zq_core::domain::OptionType::Put;
    option.delivery_time = *delivery;

    UnifiedSymbolInfo info;
    info.symbol = std::move(*symbol);
    info.quantity_precision = *quantity_precision;
    info.price_precision = *price_precision;
    info.option_info = std::move(option);
    info.exchange = exchanges::GateIoOption;
    info.tick_size = contract.order_price_round;
    // For example, 100000 contracts with a multiplier of 0.01 allow at most 1000 units of the
    // underlying.
    info.max_qty = static_cast<double>(contract.order_size_max) * contract.multiplier;
    info.min_qty = static_cast<double>(contract.order_size_min) * contract.multiplier;
    // The size limits count contracts, and bound the quantity above; Gate.io sets no bounds on an order's value.
    info.max_amount = std::numeric_limits<double>::max();
    info.min_amount = 0.0;
    // Read back by to_unified_order to scale sizes; if it were unset, an order of 3 contracts
    // would count as 3 whole units.
    info.quanto_multiplier = contract.multiplier;
    return info;
}

std::expected<zq_core::client::rest::UnifiedSymbolTable, GeneralError> to_unified_symbol_table(
    const SymbolInfoList& contracts) {
    // One contract that does not convert discards the whole table, so a caller never receives a
    // partial one.
    zq_core::client::rest::UnifiedSymbolTable table;
    for (const SymbolInfoResult& contract : contracts) {
        auto info = to_unified_symbol_info(contract);
        if (!info) return std::unexpected(info.error().context("Failed to convert into UnifiedSymbolInfo"));
        // Keyed by contract name because orders carry that name, and because the unified symbol is
        // the same for every contract on one underlying.
        table.insert_or_assign(contract.name, std::move(*info));
    }
    return table;
}

template <OrderAnswer Answer>
std::expected<zq_core::domain::UnifiedOrder<OptionOrder<Answer>>, GeneralError> to_unified_order(
    const OptionOrder<Answer>& record, Exchange exchange, const zq_core::client::rest::UnifiedSymbolTable& symbols) {
    // The lookup comes first since the multiplier is needed for the quantity; an unknown contract
    // fails here even when the size is 0, unlike in to_unified_position.
    const auto found = symbols.find(record.contract);
    if (found == symbols.end()) return std::unexpected(unknown_contract(record.contract, exchange));
    zq_core::domain::UnifiedOrder<OptionOrder<Answer>> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(std::to_string(record.id));
    order.client_order_id = zq_core::domain::ClientOrderId(record.text);
    order.symbol = record.contract;
    order.time_in_force = record.tif;
    // Two separate tests, not an else, so that a size of 0 leaves the side unset.
    if (record.size > 0) order.side = OrderSide::Buy;
    if (record.size < 0) order.side = OrderSide::Sell;
    order.order_type = record.price == 0 ? OrderType::market() : OrderType::limit();
    order.exchange = exchanges::GateIoOption;
    order.price = record.price;
    // A size of -3 with a multiplier of 0.01 gives a sell of 0.03.
    order.quantity = std::fabs(record.size) * found->second.quanto_multiplier.value_or(1.0);
    // Only a listed order must carry "left". In the other answers it may be an omitted key read as
    // 0, which would look the same as nothing left to fill.
    if constexpr (Answer == OrderAnswer::Listed) {
        order.filled_quantity = filled_contracts(record.size, static_cast<double>(record.left),
                                                 found->second.quanto_multiplier.value_or(1.0));
        order.average_price = record.fill_price;
    }
    order.is_reduce_only = record.is_reduce_only;
    // Keeps the whole record, so details without a unified counterpart here, such as finish_as,
    // remain reachable.
    order.orig = record;
    return order;
}

#define KN_GATEIO_OPTION_ORDER_CONVERSION(Answer)                                                              \
    template std::expected<zq_core::domain::UnifiedOrder<OptionOrder<Answer>>, GeneralError> to_unified_order( \
        const OptionOrder<Answer>&, Exchange, const zq_core::client::rest::UnifiedSymbolTable&);

// The header only declares the template, so other source files link against these instantiations.
// A further OrderAnswer value needs its own line here.
KN_GATEIO_OPTION_ORDER_CONVERSION(OrderAnswer::Created)
KN_GATEIO_OPTION_ORDER_CONVERSION(OrderAnswer::Listed)
KN_GATEIO_OPTION_ORDER_CONVERSION(OrderAnswer::Cancelled)

#undef KN_GATEIO_OPTION_ORDER_CONVERSION

std::expected<std::optional<UnifiedPosition>, GeneralError> to_unified_position(const Position& position,
                                                                                Exchange exchange,
                                                                                const ContractTable& contracts) {
    const auto found = contracts.find(position.contract);
    if (found == contracts.end()) {
        // An empty optional is a success meaning there is nothing to report. An empty position in
        // a known contract is still returned, as Closed.
        if (position.size == 0) return std::nullopt;
        return std::unexpected(unknown_contract(position.contract, exchange));
    }
    // Splitting the full contract name, not the underlying, keeps expiry, strike and type in the
    // quote, so positions on one underlying stay distinct.
    auto symbol = CurrencyPair::from_delimited_symbol(position.contract, {'_'});
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    UnifiedPosition out;
    out.symbol = std::move(*symbol);
    // A size of -5, a multiplier of 0.01 and an entry price of 200 give a quantity of 0.05 and a
    // value of 10.
    out.quantity = std::fabs(position.size * found->second.multiplier);
    out.value = out.quantity * position.entry_price;
    out.entry_price = position.entry_price;
    out.cumulative_realized_pnl = position.realised_pnl;
    out.unrealized_pnl = position.unrealised_pnl;
    const auto& close = position.close_order;
    // The presence test must precede the access to the order. An ordinary close order also has a
    // price, but that is not a liquidation price.
    out.liquidation_price = close && close->is_liq ? close->price : 0.0;
    // Uses the original signed size, because out.quantity has already lost its sign.
    out.position_side = position.size == 0  ? PositionSide::Closed
                        : position.size > 0 ? PositionSide::OneWayLong
                                            : PositionSide::OneWayShort;
    out.initial_margin = 0.0;
    out.leverage = 1.0;
    out.exchange = exchanges::GateIoOption;
    return out;
}

zq_core::domain::UnifiedBalance to_unified_balance(const Account& account) {
    zq_core::domain::UnifiedBalance out;
    out.exchange = exchanges::GateIoOption;
    out.coin = account.currency;
    out.wallet_balance = account.total;
    out.available_balance = account.available;
    out.margin_balance = account.equity;
    // Margin held by open positions and by resting orders is summed: 120 and 30 give 150.
    out.initial_margin = account.init_margin + account.order_margin;
    out.maintenance_margin = account.maint_margin;
    return out;
}

}  // namespace ri_vevizidav::gateio::models::option
