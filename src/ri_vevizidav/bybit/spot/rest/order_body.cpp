#include "ri_vevizidav/bybit/spot/rest/order_body.h"

#include <cmath>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/bybit/rest/connection.h"
#include "ri_vevizidav/bybit/rest/order_body.h"
#include "zq_core/domain/refused_before_sending.h"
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

// `value` cut toward zero to a whole multiple of `step`.
Result<double> truncated(double value, double step) {
    auto cut = zq_core::utils::truncate_to_step(value, step);
    if (!cut) return std::unexpected(cut.error());
    return *cut;
}

// "qty": the quote amount of a market buy, the base quantity of any other order.
Result<std::string> quantity_text(const models::GetSpotLotSizeFilter& lot, const OrderRequest& request,
                                  bool market_buy) {
    if (market_buy) {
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
        auto cut = truncated(amount, lot.quote_precision);
        if (!cut) return std::unexpected(std::move(cut.error()));
        if (!(*cut >= lot.min_order_amt && *cut <= lot.max_order_amt)) {
            return std::unexpected(quantity_error(request.quantity, lot));
        }
        return bybit::rest::float_text(*cut);
    }
    if (!(request.quantity >= lot.min_order_qty && request.quantity <= lot.max_order_qty)) {
        return std::unexpected(quantity_error(request.quantity, lot));
    }
    auto cut = truncated(request.quantity, lot.base_precision);
    if (!cut) return std::unexpected(std::move(cut.error()));
    return bybit::rest::float_text(*cut);
}

Result<void> put_extra(const bybit::rest::Market& market, SpotOrder& order, const std::string& key,
                       const std::string& value) {
    if (key == "Referer") {
        order.headers["Referer"] = json::Value(value);
        return {};
    }
    if ((key == "auto_repay" || key == "auto_borrow") && !market.margin_trading) {
        auto flag = zq_core::utils::parse_bool_text(value);
        if (!flag) return std::unexpected(bybit::rest::unreadable_param(market, "isLeverage", value, flag.error()));
        order.body["isLeverage"] = json::Value(std::uint64_t{*flag ? 1U : 0U});
        return {};
    }
    return bybit::rest::put_order_extra(market, order.body, key, value);
}

}  // namespace

Result<SpotOrder> spot_order(const bybit::rest::Market& market, const SpotInstruments& instruments,
                             const OrderRequest& request) {
    auto type = order_type_text(request.order_type);
    if (!type) return std::unexpected(std::move(type.error()));
    std::string symbol = request.currency_pair.to_symbol();
    const auto instrument = instruments.find(symbol);
    if (instrument == instruments.end()) {
        return std::unexpected(zq_core::domain::refused_before_sending("This currency pair is invalid: " +
                                                                       platform::text::debug(request.currency_pair)));
    }
    const bool as_market = *type == "Market";
    auto qty = quantity_text(instrument->second.lot_size_filter, request, as_market && request.side == OrderSide::Buy);
    if (!qty) return std::unexpected(std::move(qty.error()));

    SpotOrder order;
    json::Value::Object& body = order.body;
    body["symbol"] = json::Value(std::move(symbol));
    body["qty"] = json::Value(std::move(*qty));
    body["reduceOnly"] = json::Value(std::string("false"));
    body["positionIdx"] = json::Value(std::string("0"));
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
    if (request.client_order_id) body["orderLinkId"] = json::Value(request.client_order_id->value);
    if (market.margin_trading) body["isLeverage"] = json::Value(std::uint64_t{1});
    if (request.extra_params) {
        for (const auto& [key, value] : *request.extra_params) {
            auto put = put_extra(market, order, key, value);
            if (!put) return std::unexpected(std::move(put.error()));
        }
    }
    return order;
}

}  // namespace ri_vevizidav::bybit::spot::rest
