/*
 * Turns records of Bybit's private stream into the unified fill and order update. Both converters
 * first refuse a record of another market, then find the symbol information, take the pair from it
 * and fill in the result, returning an error at the first value they can't use. An order placed as
 * an amount of the quote coin is restated in the base coin on both paths, so sizes and filled
 * quantities share one unit. No state is kept between records; the caller supplies the two symbol
 * tables with each call.
 */
#include "ri_vevizidav/bybit/models/stream_order_conversion.h"

#include <optional>
#include <string_view>
#include <utility>

#include "platform/text/display.h"
#include "platform/text/float.h"
#include "ri_vevizidav/bybit/models/option_symbol.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "ri_vevizidav/bybit/models/spot_market_buy.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/domain/order_stream_context.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::models {

namespace {

using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedSymbolInfo;

// The stream's counts are unsigned while the time helper is given a signed one, hence the cast; a
// count the helper refuses comes back as its error.
std::expected<zq_core::domain::UtcTime, GeneralError> time_of(std::uint64_t millis) {
    return zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(millis));
}

// The stream's market of a record of `category` (none: the stream's own), or why it is not the stream's.
std::expected<void, GeneralError> of_market(const std::string& category, Exchange market, std::string_view what) {
    // The market is wrapped in an `expected` so that both arms of the conditional have one type.
    // An unreadable category keeps the error of exchange_of_category.
    const auto exchange =
        category.empty() ? std::expected<Exchange, GeneralError>(market) : exchange_of_category(category);
    if (!exchange) return std::unexpected(exchange.error());
    // Another market's record is not this stream's to book, even where its symbol names one of the market's.
    if (*exchange != market) {
        // `front()` has a character to read here: an empty category was given the stream's own
        // market above and can't differ from it. The vowel picks the article, so "inverse" reads
        // "an inverse order" and "spot" reads "a spot order".
        const bool vowel = std::string_view("aeiou").find(category.front()) != std::string_view::npos;
        return std::unexpected(GeneralError((vowel ? "an " : "a ") + category + " " + std::string(what) + " on the " +
                                            platform::text::display(market) + " order stream"));
    }
    return {};
}

// The pair of `symbol` on `market`: its information's, an option's base with the rest of its name as quote
// (5JAN24-40000-P, 27MAR26-70000-P-USDT), the pair its orders take (zq_core/domain/option_name.h).
std::expected<zq_core::domain::CurrencyPair, GeneralError> pair_of(const std::string& symbol, Exchange market,
                                                                   const SymbolInfoMap& symbols,
                                                                   const SymbolInfoByPair& own_symbols) {
    // Null means that neither table knows the symbol, so the pointer is tested before any use. The
    // pair is returned by value and doesn't depend on the tables afterwards.
    const UnifiedSymbolInfo* info = zq_core::domain::stream_symbol(symbol, symbols, own_symbols);
    if (info == nullptr) return std::unexpected(GeneralError("no symbol information for " + symbol));
    if (market != exchanges::BybitOption) return info->symbol;
    // The option details aren't read for the pair; their presence is required so that an entry
    // lacking them is refused instead of being booked as an option.
    if (!info->option_info) return std::unexpected(GeneralError("no option data for " + symbol));
    return zq_core::domain::option_position_pair(info->symbol.base, symbol, '-');
}

}  // namespace

// Has three outcomes a caller must tell apart: an error, an empty optional for a record that is
// valid but fills no order, and a fill.
std::expected<std::optional<zq_core::domain::UnifiedFill>, GeneralError> to_fill(const StreamExecution& execution,
                                                                                 Exchange market,
                                                                                 const SymbolInfoMap& symbols,
                                                                                 const SymbolInfoByPair& own_symbols) {
    if (auto ours = of_market(execution.category, market, "execution"); !ours) {
        return std::unexpected(std::move(ours.error()));
    }
    // Comes after the market check and before the symbol lookup: a foreign record is an error
    // whatever its type, while a funding record of an unknown symbol is passed over without one.
    if (!fill_of_an_order(execution.execType) || execution.orderId.empty()) return std::nullopt;
    auto pair = pair_of(execution.symbol, market, symbols, own_symbols);
    if (!pair) return std::unexpected(std::move(pair.error()));
    // Without its time, a fill is taken as of its arrival.
    const auto time = execution.execTime ? time_of_millis(*execution.execTime)
                                         : std::optional<zq_core::domain::UtcTime>(zq_core::utils::now_utc());
    // Dereferencing `execTime` in the message holds because the arrival branch always yields a
    // time; an empty `time` can come just from a count that was present and refused.
    if (!time)
        return std::unexpected(
            GeneralError("`execTime`: " + std::to_string(*execution.execTime) + " is no time of a fill"));
    const auto side = zq_core::domain::order_side_from_text(execution.side);
    zq_core::domain::UnifiedFill fill{zq_core::domain::ExchangeOrderId(execution.orderId),
                                      zq_core::domain::ClientOrderId(execution.orderLinkId),
                                      execution.execId,
                                      execution.execPrice,
                                      execution.execQty,
                                      execution.execValue,
                                      *time};
    // What the constructor doesn't take is set from here on.
    fill.side = side;
    fill.order_type = fill_order_type(execution.orderType);
    fill.order_quantity = execution.orderQty;
    // The negated comparison drops zero and negative prices but lets a NaN through, since `NaN <=
    // 0.0` is false. A price of 0 leaves `order_price` as it was constructed.
    if (execution.orderPrice && !(*execution.orderPrice <= 0.0)) fill.order_price = execution.orderPrice;
    fill.leaves_quantity = execution.leavesQty;
    fill.timed_on_arrival = !execution.execTime;
    put_fee(fill, execution.execFee, execution.feeCurrency);
    // A fill carries just the kind of exit, so no parent link is passed and the rest of the result
    // is dropped.
    if (auto exit = exit_of(execution.stopOrderType, {})) fill.exit_kind = std::move(exit->kind);
    // The same test as in to_order_update, here with the order type compared as text; the two must
    // agree, or an order and its fills would be counted in different coins.
    if (ordered_in_quote(market == exchanges::BybitSpot, side, execution.orderType == "Market", execution.marketUnit)) {
        const UnifiedSymbolInfo* info = zq_core::domain::stream_symbol(execution.symbol, symbols, own_symbols);
        // Needs the order quantity, leaves quantity and prices already set on the fill, as it
        // restates the order from them. The entry was found by pair_of with the same arguments.
        order_in_base_coin(fill, info ? std::optional<std::uint32_t>(info->quantity_precision) : std::nullopt);
    }
    fill.symbol = std::move(*pair);
    return fill;
}

// Checks that can refuse the record run before `update` is built where they can; later failures
// return an error and drop the partly filled update.
std::expected<zq_core::domain::UnifiedOrderUpdate, GeneralError> to_order_update(const StreamOrder& order,
                                                                                 Exchange market,
                                                                                 const SymbolInfoMap& symbols,
                                                                                 const SymbolInfoByPair& own_symbols) {
    // Without a category the order is of the stream's market.
    if (auto ours = of_market(order.category, market, "order"); !ours) return std::unexpected(std::move(ours.error()));
    // A missing type doesn't equal UNKNOWN and passes here. It then counts as not a market order
    // and is reported as limit, except for a spot buy, which is refused further down.
    if (order.orderType == StreamOrderType::UNKNOWN) return std::unexpected(GeneralError("order type UNKNOWN"));
    const bool market_order = order.orderType == StreamOrderType::Market;
    // Leaves 0, 1 and 2, of which 0 is later reported as not hedge mode and the other two as hedge
    // mode.
    if (order.positionIdx > 2) {
        return std::unexpected(GeneralError("position index " + std::to_string(order.positionIdx)));
    }
    // Looked up here as well as inside pair_of because the quantity precision is needed below and
    // pair_of returns the pair alone.
    const UnifiedSymbolInfo* info = zq_core::domain::stream_symbol(order.symbol, symbols, own_symbols);
    if (info == nullptr) return std::unexpected(GeneralError("no symbol information for " + order.symbol));
    auto pair = pair_of(order.symbol, market, symbols, own_symbols);
    if (!pair) return std::unexpected(std::move(pair.error()));

    zq_core::domain::UnifiedOrderUpdate update;
    update.symbol = std::move(*pair);

    // An average price that is not a number is taken as it is, so that the record's figures refuse it.
    const double price = order.avgPrice && !(*order.avgPrice <= 0) ? *order.avgPrice : order.price.value_or(0.0);
    update.order_type = market_order ? zq_core::domain::OrderType::market() : zq_core::domain::OrderType::limit();
    update.side = order.side;
    update.time_in_force = order.timeInForce;
    update.exchange_order_id = order.orderId;
    if (order.updatedTime) {
        auto updated = time_of(*order.updatedTime);
        if (!updated) return std::unexpected(std::move(updated.error()));
        update.updated_time = *updated;
    } else {
        // The system clock may tick finer than UtcTime, so the value is cast to its duration;
        // `updated_on_arrival` marks that the time isn't Bybit's.
        update.updated_time =
            std::chrono::time_point_cast<zq_core::domain::UtcTime::duration>(std::chrono::system_clock::now());
        update.updated_on_arrival = true;
    }
    // Set after the update time is settled, as it stands in for a missing `createdTime`.
    update.order_time = update.updated_time;
    if (order.createdTime) {
        auto created = time_of(*order.createdTime);
        if (!created) return std::unexpected(std::move(created.error()));
        update.order_time = *created;
    }

    // The quantity as ordered, already in its final unit unless the branch below replaces it.
    double size = order.qty;
    const bool spot_buy = market == exchanges::BybitSpot && order.side == zq_core::domain::OrderSide::Buy;
    // A spot buy's quantity is in quote currency when it is a market order: without its type it has no unit.
    if (spot_buy && !order.orderType) return std::unexpected(GeneralError("missing or unreadable field `orderType`"));
    if (ordered_in_quote(market == exchanges::BybitSpot, order.side, market_order, order.marketUnit)) {
        // Ordered as an amount of the quote coin: its size in the base coin is what it bought, and until it has
        // ended what the rest of its amount buys at its average price (or the last price as it was created).
        SpotBuyFigures figures{order.qty,
                               order.cumExecQty,
                               order.cumExecValue,
                               price,
                               is_finished(order.orderStatus),
                               info->quantity_precision};
        // Changes the price used for sizing and not the one reported. For a new buy of 100 quote
        // with no average or order price and a last price of 50, the size is worked out at 50,
        // about 2 base units, while `update.price` stays 0.
        if (!(figures.price > 0)) figures.price = order.lastPriceOnCreated.value_or(0.0);
        const auto base_units = spot_buy_size(figures);
        if (!base_units) return std::unexpected(GeneralError("spot market buy without a price"));
        size = *base_units;
    }
    // A price of 0 is accepted while nothing has filled, as with a market order just created; with
    // 0.5 filled at price 0 the record is refused, since the fill would have no value to compute
    // from.
    if (order.cumExecQty > 0 && price <= 0) {
        return std::unexpected(GeneralError("a fill without a price: no `avgPrice` nor `price`"));
    }
    update.size = size;
    update.filled_size = order.cumExecQty;
    update.filled_value = order.cumExecValue;
    // Taken from the converted size, so both operands are in base units. Plain binary subtraction
    // would give 0.19999999999999998 for 0.3 less 0.1, hence the decimal helper.
    update.remain_size = zq_core::utils::decimal_difference(size, order.cumExecQty);
    update.price = price;
    update.client_order_id = order.orderLinkId;
    update.status = order.orderStatus;
    update.exchange = market;
    update.is_reduce_only = order.reduceOnly;
    update.is_hedge_mode = order.positionIdx != 0;
    // Unlike in to_fill, the parent's link id is passed, so the update can name the order the exit
    // belongs to.
    update.exit_of = exit_of(order.stopOrderType, order.parentOrderLinkId);
    return update;
}

}  // namespace ri_vevizidav::bybit::models
