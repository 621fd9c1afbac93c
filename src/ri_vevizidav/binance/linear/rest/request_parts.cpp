#include "ri_vevizidav/binance/linear/rest/request_parts.h"

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "ri_vevizidav/binance/linear/models/symbol_rules.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::binance::linear::rest::detail {

namespace json = platform::json;
using zq_core::domain::Direction;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;

boost::asio::awaitable<Result<zq_core::client::rest::RestResponse>> send(const Client& client, Method method,
                                                                         std::string url, std::string_view name,
                                                                         std::string description) {
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    const RestClient& rest = client.rest_client();
    zq_core::client::rest::RestResult reply;
    switch (method) {
        case Method::Get:
            reply = co_await rest.get(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
        case Method::Post:
            reply = co_await rest.post(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
        case Method::Put:
            reply = co_await rest.put(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
        case Method::Delete:
            reply =
                co_await rest.delete_(std::move(url), std::nullopt, std::move(no_extra), name, std::move(description));
            break;
    }
    if (!reply) co_return std::unexpected(zq_core::domain::to_general_error(std::move(reply.error())));
    if (name == "get_account_balance") {
        KN_LOG_INFO(log_target, "Raw response from [{}]: {}", name, platform::text::display(*reply));
    } else {
        KN_LOG_DEBUG(log_target, "Raw response from [{}]: {}", name, platform::text::display(*reply));
    }
    co_return std::move(*reply);
}

GeneralError parse_failure(std::string_view what, const json::Error& error) {
    std::string message = "Unable to parse ";
    message.append(what);
    message.append(": ");
    message.append(platform::text::display(error));
    return zq_core::domain::to_general_error(zq_core::domain::ExchangeError::parsing_error(std::move(message)));
}

std::string float_text(double value) { return platform::text::float_display(value); }

namespace {

GeneralError message_with_numbers(std::string_view head, double a, std::string_view middle, double b,
                                  std::string_view tail = {}, std::optional<double> c = std::nullopt) {
    std::string message(head);
    platform::text::write_float_debug(message, a);
    message.append(middle);
    platform::text::write_float_debug(message, b);
    if (c) {
        message.append(tail);
        platform::text::write_float_debug(message, *c);
    }
    return GeneralError(std::move(message));
}

bool is_market(OrderTypeKind kind) { return kind == OrderTypeKind::Market || kind == OrderTypeKind::StopMarket; }

// STOP_MARKET / STOP for a buy triggered up or a sell triggered down, TAKE_PROFIT_MARKET / TAKE_PROFIT otherwise.
std::string stop_type(const zq_core::domain::OrderType& type, OrderSide side) {
    const bool stop = (side == OrderSide::Buy) == (type.trigger_direction == Direction::Up);
    if (type.kind == OrderTypeKind::StopMarket) return stop ? "STOP_MARKET" : "TAKE_PROFIT_MARKET";
    return stop ? "STOP" : "TAKE_PROFIT";
}

constexpr std::string_view pass_through_keys[] = {"closePosition", "activationPrice", "callbackRate",    "stopPrice",
                                                  "workingType",   "priceProtect",    "newOrderRespType"};

}  // namespace

Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request) {
    const std::string symbol = request.currency_pair.to_symbol();
    const auto found = client.symbol_info().find(symbol);
    if (found == client.symbol_info().end()) {
        return std::unexpected(
            GeneralError("This currency pair is invalid: " + platform::text::debug(request.currency_pair)));
    }
    const models::SymbolLimits limits = models::symbol_limits(found->second);
    if (!limits.price) return std::unexpected(GeneralError("no min_price"));
    if (!limits.market_lot) return std::unexpected(GeneralError("no market_min_qty"));
    if (!limits.lot) return std::unexpected(GeneralError("no min_qty"));
    if (!limits.min_notional) return std::unexpected(GeneralError("no min_notional"));

    const OrderTypeKind kind = request.order_type.kind;
    if (kind == OrderTypeKind::BlockTrade || kind == OrderTypeKind::BlockTradeLimit) {
        return std::unexpected(GeneralError("Invalid order type: " + std::string(zq_core::domain::name(kind))));
    }
    const double quantity = request.quantity;
    bool in_range = quantity >= limits.lot->min_qty && quantity <= limits.lot->max_qty;
    if (is_market(kind)) {
        in_range = in_range && quantity >= limits.market_lot->min_qty && quantity <= limits.market_lot->max_qty;
    }
    if (!in_range) {
        return std::unexpected(message_with_numbers("The quantity is invalid: ", quantity,
                                                    ", quantity must be within: ", limits.lot->min_qty,
                                                    " and: ", limits.lot->max_qty));
    }
    const auto precision = zq_core::utils::get_precision(limits.lot->step_size);
    if (!precision)
        return std::unexpected(GeneralError("Invalid stepSize of " + symbol + ": " + precision.error().message()));
    const auto truncated = zq_core::utils::truncate_to_precision(quantity, *precision);
    if (!truncated) return std::unexpected(truncated.error());
    const double value = *truncated * request.price;
    if (!(value >= limits.min_notional->notional)) {
        return std::unexpected(
            message_with_numbers("The order value is invalid: ", request.price * quantity,
                                 ", order value must be greater than: ", limits.min_notional->notional));
    }

    QueryParams params;
    if (request.client_order_id) params["newClientOrderId"] = request.client_order_id->value;
    params["symbol"] = symbol;
    params["side"] = zq_core::domain::to_exchange_string(request.side, Client::exchange());
    if (!request.hedge_mode) {
        params["positionSide"] = "BOTH";
        if (request.reduce_only) params["reduceOnly"] = "true";
    } else {
        const bool long_side = (request.side == OrderSide::Buy) != request.reduce_only;
        params["positionSide"] = long_side ? "LONG" : "SHORT";
    }
    params["quantity"] = float_text(*truncated);
    switch (kind) {
        case OrderTypeKind::Market: params["type"] = "MARKET"; break;
        case OrderTypeKind::Limit:
            params["type"] = "LIMIT";
            params["price"] = float_text(request.price);
            params["timeInForce"] =
                request.post_only ? std::string("GTX")
                                  : zq_core::domain::to_exchange_string(request.time_in_force, Client::exchange());
            break;
        case OrderTypeKind::LimitMaker:
            params["type"] = "LIMIT";
            params["price"] = float_text(request.price);
            params["timeInForce"] = "GTX";
            break;
        case OrderTypeKind::StopMarket:
        case OrderTypeKind::StopLimit:
            params["type"] = stop_type(request.order_type, request.side);
            params["stopPrice"] = float_text(request.order_type.trigger_price);
            if (kind == OrderTypeKind::StopLimit) params["price"] = float_text(request.price);
            break;
        default: break;
    }
    if (request.extra_params) {
        for (std::string_view key : pass_through_keys) {
            const auto extra = request.extra_params->find(std::string(key));
            if (extra != request.extra_params->end()) params[std::string(key)] = extra->second;
        }
    }
    // A stop that closes the whole position names no quantity and may not be reduce-only.
    const auto close = params.find("closePosition");
    if (close != params.end() && close->second == "true") {
        params.erase("quantity");
        params.erase("reduceOnly");
    }
    return params;
}

QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request) {
    QueryParams params;
    if (request.client_order_id) {
        params["origClientOrderId"] = request.client_order_id->value;
    } else if (request.order_id.is_exchange()) {
        params["orderId"] = request.order_id.to_string();
    } else {
        params["origClientOrderId"] = request.order_id.to_string();
    }
    params["symbol"] = request.currency_pair.to_symbol();
    params["side"] = zq_core::domain::to_exchange_string(request.side, Client::exchange());
    params["quantity"] = float_text(request.quantity);
    params["price"] = float_text(request.price);
    return params;
}

std::string batch_text(const std::vector<QueryParams>& items) {
    json::Value::Array array;
    array.reserve(items.size());
    for (const auto& item : items) {
        json::Value::Object object;
        for (const auto& [key, value] : item) object[key] = json::Value(value);
        array.emplace_back(std::move(object));
    }
    return json::to_string(json::Value(std::move(array)));
}

}  // namespace ri_vevizidav::binance::linear::rest::detail
