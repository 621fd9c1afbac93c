#include "ri_vevizidav/bybit/spot/rest/order_body.h"

#include <cmath>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/bybit/rest/connection.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::bybit::spot::rest {

namespace json = platform::json;
using bybit::rest::GeneralError;
using bybit::rest::Result;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;

namespace {

// "Market" or "Limit", what every spot order goes out as.
Result<std::string> order_type_text(const zq_core::domain::OrderType& type) {
    switch (type.kind) {
        case OrderTypeKind::Market:
        case OrderTypeKind::StopMarket: return std::string("Market");
        case OrderTypeKind::Limit:
        case OrderTypeKind::StopLimit: return std::string("Limit");
        default: break;
    }
    return std::unexpected(zq_core::domain::refused_before_sending("Invalid order type: " +
                                                                   std::string(zq_core::domain::name(type.kind))));
}

GeneralError quantity_error(double quantity, const models::GetSpotLotSizeFilter& lot) {
    std::string message = "The quantity is invalid: ";
    platform::text::write_float_debug(message, quantity);
    message.append(", limit quantity must be within: ");
    platform::text::write_float_debug(message, lot.min_order_qty);
    message.append(", and: ");
    platform::text::write_float_debug(message, lot.max_order_qty);
    message.append(" or market quantity must be within: ");
    platform::text::write_float_debug(message, lot.min_order_amt);
    message.append(", and: ");
    platform::text::write_float_debug(message, lot.max_order_amt);
    message.push_back(' ');
    return zq_core::domain::refused_before_sending(std::move(message));
}

// The request's "marketUnit" extra: "baseCoin" sends a market buy's quantity as it is, in the base coin; no other
// value is taken, since the amount the client would send in its place is what it would mean.
Result<bool> base_coin_unit(const OrderRequest& request) {
    if (!request.extra_params) return false;
    const auto unit = request.extra_params->find("marketUnit");
    if (unit == request.extra_params->end()) return false;
    if (unit->second == "baseCoin") return true;
    return std::unexpected(zq_core::domain::refused_before_sending(
        "The extra marketUnit " + platform::text::debug(unit->second) +
        " is not taken: \"baseCoin\" sends a market buy's quantity in the base coin; without it, the quantity goes "
        "out as an amount of " +
        request.currency_pair.quote + " (quantity x price)"));
}

// "qty" of a market buy sent as an amount of the quote coin: quantity x price, within the order-amount limits.
Result<std::string> quote_amount_text(const models::GetSpotLotSizeFilter& lot, const OrderRequest& request) {
    const double price =
        request.order_type.kind == OrderTypeKind::StopMarket ? request.order_type.trigger_price : request.price;
    // Without a price the amount would be nothing whatever the quantity: say what is missing.
    if (!(std::isfinite(price) && price > 0.0)) {
        std::string reason = "A market buy goes out as an amount of " + request.currency_pair.quote +
                             " (quantity x price): its price must be a finite number above zero, got ";
        platform::text::write_float_debug(reason, price);
        return std::unexpected(zq_core::domain::refused_before_sending(std::move(reason)));
    }
    const double amount = request.quantity * price;
    if (!std::isfinite(amount)) return std::unexpected(quantity_error(request.quantity, lot));
    auto cut = zq_core::utils::truncate_to_step(amount, lot.quote_precision);
    if (!cut) return std::unexpected(std::move(cut.error()));
    if (!(*cut >= lot.min_order_amt && *cut <= lot.max_order_amt)) {
        return std::unexpected(quantity_error(request.quantity, lot));
    }
    return bybit::rest::float_text(*cut);
}

GeneralError refused_number(std::string message, double value, std::string_view bound_text, double low,
                            std::optional<double> high) {
    platform::text::write_float_debug(message, value);
    message.append(bound_text);
    platform::text::write_float_debug(message, low);
    if (high) {
        message.append(", and: ");
        platform::text::write_float_debug(message, *high);
    }
    return zq_core::domain::refused_before_sending(std::move(message));
}

// "qty" of an order sent in the base coin, cut to a multiple of the base precision: within the order-quantity
// limits, a market order within its own upper limit, and an order with a limit price worth (quantity x price) what
// the order-amount limits take.
Result<std::string> base_quantity_text(const models::GetSpotLotSizeFilter& lot, const OrderRequest& request,
                                       bool as_market) {
    if (!(request.quantity >= lot.min_order_qty && request.quantity <= lot.max_order_qty)) {
        return std::unexpected(quantity_error(request.quantity, lot));
    }
    if (as_market && lot.max_market_order_qty && request.quantity > *lot.max_market_order_qty) {
        return std::unexpected(
            refused_number("The quantity is invalid: ", request.quantity,
                           ", a market order's quantity must be at most: ", *lot.max_market_order_qty, std::nullopt));
    }
    auto cut = zq_core::utils::truncate_to_step(request.quantity, lot.base_precision);
    if (!cut) return std::unexpected(std::move(cut.error()));
    if (!as_market) {
        // Multiplied exactly: 0.00015 x 26000 is 3.9, as the venue reckons it.
        const double amount = zq_core::utils::decimal_product(*cut, request.price);
        if (!(amount >= lot.min_order_amt && amount <= lot.max_order_amt)) {
            return std::unexpected(refused_number(
                "The order amount is invalid: ", amount,
                " " + request.currency_pair.quote + " (quantity x price), it must be within: ", lot.min_order_amt,
                lot.max_order_amt));
        }
    }
    return bybit::rest::float_text(*cut);
}

// Spot orders buy or sell the coin outright: none reduces a position.
GeneralError no_reduce_only(const bybit::rest::Market& market) {
    return zq_core::domain::refused_before_sending(std::string(zq_core::domain::exchange_name(market.exchange)) +
                                                   " has no reduce-only orders: a spot order buys or sells outright");
}

}  // namespace

Result<SpotOrder> spot_order(const bybit::rest::Market& market, const SpotInstruments& instruments,
                             const OrderRequest& request) {
    auto type = order_type_text(request.order_type);
    if (!type) return std::unexpected(std::move(type.error()));
    if (request.reduce_only) return std::unexpected(no_reduce_only(market));
    std::string symbol = request.currency_pair.to_symbol();
    const auto instrument = instruments.find(symbol);
    if (instrument == instruments.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    auto base_coin = base_coin_unit(request);
    if (!base_coin) return std::unexpected(std::move(base_coin.error()));
    const bool as_market = *type == "Market";
    const models::GetSpotLotSizeFilter& lot = instrument->second.lot_size_filter;
    auto qty = as_market && request.side == OrderSide::Buy && !*base_coin ? quote_amount_text(lot, request)
                                                                          : base_quantity_text(lot, request, as_market);
    if (!qty) return std::unexpected(std::move(qty.error()));

    SpotOrder order;
    json::Value::Object& body = order.body;
    body["symbol"] = json::Value(std::move(symbol));
    body["qty"] = json::Value(std::move(*qty));
    if (!as_market) {
        body["timeInForce"] = json::Value(request.post_only ? std::string("PostOnly")
                                                            : zq_core::domain::to_string(request.time_in_force));
        body["price"] = json::Value(bybit::rest::float_text(request.price));
    }
    body["side"] = json::Value(zq_core::domain::to_exchange_string(request.side, market.exchange));
    body["orderType"] = json::Value(std::move(*type));
    if (request.order_type.is_stop()) {
        body["triggerPrice"] = json::Value(bybit::rest::float_text(request.order_type.trigger_price));
        body["orderFilter"] = json::Value(std::string("StopOrder"));
    }
    auto id = bybit::rest::put_client_order_id(body, request);
    if (!id) return std::unexpected(std::move(id.error()));
    if (market.margin_trading) body["isLeverage"] = json::Value(std::uint64_t{1});
    std::optional<std::string> referer;
    auto extras = bybit::rest::put_order_extras(market, request, body, &referer);
    if (!extras) return std::unexpected(std::move(extras.error()));
    if (referer) order.headers["Referer"] = json::Value(std::move(*referer));
    // An extra cannot make it one either; one that says it is none goes as Bybit's spot body has it, without.
    if (const auto reduce = body.find("reduceOnly"); reduce != body.end()) {
        if (const auto* flag = reduce->second.if_bool(); flag == nullptr || *flag) {
            return std::unexpected(no_reduce_only(market));
        }
        body.erase(reduce);
    }
    return order;
}

}  // namespace ri_vevizidav::bybit::spot::rest
