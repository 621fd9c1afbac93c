#include "ri_vevizidav/bybit/models/stream_order_conversion.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/text/display.h"
#include "platform/text/float.h"
#include "ri_vevizidav/bybit/models/option_symbol.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "zq_core/domain/exchanges/bybit.h"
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

std::expected<zq_core::domain::UtcTime, GeneralError> time_of(std::uint64_t millis) {
    return zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(millis));
}

// The stop order types of the exits Bybit makes of an order's fill or of a position: orders of their own, under
// ids of their own and no client order id.
constexpr std::string_view kExitKinds[] = {"TakeProfit", "StopLoss", "PartialTakeProfit", "PartialStopLoss",
                                           "TrailingStop"};

bool is_exit_kind(std::string_view stop_order_type) {
    return std::ranges::find(kExitKinds, stop_order_type) != std::end(kExitKinds);
}

}  // namespace

std::expected<zq_core::domain::UnifiedOrderUpdate, GeneralError> to_order_update(const StreamOrder& order,
                                                                                 Exchange market,
                                                                                 const SymbolInfoMap& symbols,
                                                                                 const SymbolInfoByPair& own_symbols) {
    // Without a category the order is of the stream's market.
    const auto exchange =
        order.category.empty() ? std::expected<Exchange, GeneralError>(market) : exchange_of_category(order.category);
    if (!exchange) return std::unexpected(exchange.error());
    // Another market's order is not this stream's to book, even where its symbol names one of the market's.
    if (*exchange != market) {
        const bool vowel = std::string_view("aeiou").find(order.category.front()) != std::string_view::npos;
        return std::unexpected(GeneralError((vowel ? "an " : "a ") + order.category + " order on the " +
                                            platform::text::display(market) + " order stream"));
    }
    if (order.orderType == StreamOrderType::UNKNOWN) return std::unexpected(GeneralError("order type UNKNOWN"));
    const bool market_order = order.orderType == StreamOrderType::Market;
    if (order.positionIdx > 2) {
        return std::unexpected(GeneralError("position index " + std::to_string(order.positionIdx)));
    }
    const UnifiedSymbolInfo* info = zq_core::domain::stream_symbol(order.symbol, symbols, own_symbols);
    if (info == nullptr) return std::unexpected(GeneralError("no symbol information for " + order.symbol));

    zq_core::domain::UnifiedOrderUpdate update;
    if (market == exchanges::BybitOption) {
        if (!info->option_info) return std::unexpected(GeneralError("no option data for " + order.symbol));
        const auto& option = *info->option_info;
        update.symbol =
            zq_core::domain::CurrencyPair(info->symbol.base, option_delivery_date(option.delivery_time) + "-" +
                                                                 platform::text::float_display(option.price) + "-" +
                                                                 zq_core::domain::option_letter(option.option_type));
    } else {
        update.symbol = info->symbol;
    }

    const double price = order.avgPrice && *order.avgPrice > 0 ? *order.avgPrice : order.price.value_or(0.0);
    update.order_type = market_order ? zq_core::domain::OrderType::market() : zq_core::domain::OrderType::limit();
    update.side = order.side;
    update.time_in_force = order.timeInForce;
    update.exchange_order_id = order.orderId;
    if (order.updatedTime) {
        auto updated = time_of(*order.updatedTime);
        if (!updated) return std::unexpected(std::move(updated.error()));
        update.updated_time = *updated;
    } else {
        update.updated_time =
            std::chrono::time_point_cast<zq_core::domain::UtcTime::duration>(std::chrono::system_clock::now());
    }
    update.order_time = update.updated_time;
    if (order.createdTime) {
        auto created = time_of(*order.createdTime);
        if (!created) return std::unexpected(std::move(created.error()));
        update.order_time = *created;
    }

    double size = order.qty;
    const bool spot_buy = market == exchanges::BybitSpot && order.side == zq_core::domain::OrderSide::Buy;
    // A spot buy's quantity is in quote currency when it is a market order: without its type it has no unit.
    if (spot_buy && !order.orderType) return std::unexpected(GeneralError("missing or unreadable field `orderType`"));
    if (spot_buy && market_order) {
        // A spot market buy is ordered in quote currency.
        if (!(price > 0)) return std::unexpected(GeneralError("spot market buy without a price"));
        auto base_units = zq_core::utils::truncate_to_precision(order.qty / price, info->quantity_precision);
        if (!base_units) return std::unexpected(GeneralError("spot market buy size out of range"));
        size = *base_units;
    }
    if (order.cumExecQty > 0 && !(price > 0)) {
        return std::unexpected(GeneralError("a fill without a price: no `avgPrice` nor `price`"));
    }
    update.size = size;
    update.filled_size = order.cumExecQty;
    update.filled_value = order.cumExecValue;
    update.remain_size = zq_core::utils::decimal_difference(size, order.cumExecQty);
    update.price = price;
    update.client_order_id = order.orderLinkId;
    update.status = order.orderStatus;
    update.exchange = market;
    update.is_reduce_only = order.reduceOnly;
    update.is_hedge_mode = order.positionIdx != 0;
    if (is_exit_kind(order.stopOrderType)) {
        update.exit_of = zq_core::domain::ExchangeExit{order.stopOrderType, order.parentOrderLinkId};
    }
    return update;
}

}  // namespace ri_vevizidav::bybit::models
