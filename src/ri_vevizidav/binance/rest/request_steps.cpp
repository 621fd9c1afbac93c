/*
 * Turns unified order requests into the text parameter maps that Binance-form endpoints take, and
 * refuses requests that break their rules. For a placement, usdm_order_params is the main path: it
 * writes the basic fields, then add_order_type_params adds the type-dependent ones, then
 * add_placement_extras lays the caller's extras over both. That order matters, because the last
 * step may overwrite or remove what the earlier ones wrote. Amend, cancel-batch and open-order
 * filter parameters are built by separate functions. No state is kept between calls: the map
 * passed along carries everything, and refusals come back as GeneralError values.
 */
#include "ri_vevizidav/binance/rest/request_steps.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/text/display.h"
#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::binance {

namespace json = platform::json;
using zq_core::domain::Direction;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;

std::string float_text(double value) { return platform::text::float_display(value); }

// Each parameter map becomes one JSON object whose values stay JSON strings, numbers included, so
// a quantity goes out as "0.5" and not 0.5. An empty list gives an empty array.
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

void name_amended_order(QueryParams& params, const zq_core::domain::ReplaceOrderRequest& request) {
    // A separate client id wins even when order_id holds an exchange id, so exactly one of the two
    // names is written per call.
    if (request.client_order_id) {
        params["origClientOrderId"] = request.client_order_id->value;
    } else if (request.order_id.is_exchange()) {
        params["orderId"] = request.order_id.to_string();
    } else {
        params["origClientOrderId"] = request.order_id.to_string();
    }
}

std::string_view stop_type(const zq_core::domain::OrderType& type, OrderSide side, const StopTypeTexts& texts) {
    // Comparing two booleans covers all four cases. A sell triggered up gives false == true, so it
    // is a take-profit; a sell triggered down gives false == false, so it is a stop. Any direction
    // other than Up counts as down.
    const bool stop = (side == OrderSide::Buy) == (type.trigger_direction == Direction::Up);
    if (type.kind == OrderTypeKind::StopMarket) return stop ? texts.stop_market : texts.take_profit_market;
    // Every kind except StopMarket ends here, so callers must pass only the two stop kinds;
    // add_order_type_params does so from its stop cases.
    return stop ? texts.stop_limit : texts.take_profit_limit;
}

void add_order_type_params(QueryParams& params, const zq_core::domain::OrderRequest& request,
                           const FuturesOrderPolicy& policy) {
    using zq_core::domain::OrderType;
    using zq_core::domain::TimeInForce;
    using zq_core::domain::to_exchange_string;
    const auto post_only = [&] { return to_exchange_string(TimeInForce::PostOnly, policy.exchange); };
    // The request's post_only flag overrides its own time in force, so a post-only order marked
    // otherwise still goes out with the post-only text.
    const auto time_in_force = [&] {
        return request.post_only ? post_only() : to_exchange_string(request.time_in_force, policy.exchange);
    };
    const OrderTypeKind kind = request.order_type.kind;
    switch (kind) {
        // The request's price is not sent for a market order, even when it is set;
        // refuse_unpriced_market is where that price counts, as an estimate.
        case OrderTypeKind::Market: params["type"] = to_exchange_string(OrderType::market(), policy.exchange); break;
        case OrderTypeKind::Limit:
            params["type"] = to_exchange_string(OrderType::limit(), policy.exchange);
            params["price"] = float_text(request.price);
            params["timeInForce"] = time_in_force();
            break;
        // There is no separate maker type on this path: the order goes out as a limit order, and
        // post-only alone keeps it a maker. The request's own time in force is not read.
        case OrderTypeKind::LimitMaker:
            params["type"] = to_exchange_string(OrderType::limit(), policy.exchange);
            params["price"] = float_text(request.price);
            params["timeInForce"] = post_only();
            break;
        case OrderTypeKind::StopMarket:
        case OrderTypeKind::StopLimit:
            params["type"] = stop_type(request.order_type, request.side, policy.stop_types);
            // The order's own trigger is written first; a "stopPrice" among the caller's extras
            // replaces it later in add_placement_extras.
            params["stopPrice"] = float_text(request.order_type.trigger_price);
            if (kind == OrderTypeKind::StopLimit) {
                params["price"] = float_text(request.price);
                if (policy.stop_limit_time_in_force) params["timeInForce"] = time_in_force();
            }
            break;
        // A kind without a case leaves the map without "type" and raises no error here;
        // refuse_block_trade is the check that turns block trades away.
        default: break;
    }
}

std::expected<void, GeneralError> refuse_block_trade(OrderTypeKind kind) {
    if (kind == OrderTypeKind::BlockTrade || kind == OrderTypeKind::BlockTradeLimit) {
        return std::unexpected(GeneralError("Invalid order type: " + std::string(zq_core::domain::name(kind))));
    }
    return {};
}

// The quantity sent is the argument, not a value read from the request, so a caller that has
// truncated it must pass the truncated number.
std::expected<QueryParams, GeneralError> usdm_order_params(const zq_core::domain::OrderRequest& request,
                                                           std::string symbol, double quantity,
                                                           const FuturesOrderPolicy& policy) {
    QueryParams params;
    if (request.client_order_id) params["newClientOrderId"] = request.client_order_id->value;
    params["symbol"] = std::move(symbol);
    params["side"] = zq_core::domain::to_exchange_string(request.side, policy.exchange);
    // In one-way mode a reduction is told by "reduceOnly", written only when true. In hedge mode
    // that parameter is never written here, because the position side already expresses the
    // reduction.
    if (!request.hedge_mode) {
        params["positionSide"] = "BOTH";
        if (request.reduce_only) params["reduceOnly"] = "true";
    } else {
        // An exclusive or picks the position acted on. A plain buy opens a long (true != false), a
        // reducing sell closes a long (false != true), a reducing buy closes a short (true != true
        // is false), and a plain sell opens a short.
        const bool long_side = (request.side == OrderSide::Buy) != request.reduce_only;
        params["positionSide"] = long_side ? "LONG" : "SHORT";
    }
    params["quantity"] = float_text(quantity);
    add_order_type_params(params, request, policy);
    // Must run last: it replaces "stopPrice", looks for a "reduceOnly" set above and may erase
    // "quantity". On refusal the half-built map is dropped.
    auto extras = add_placement_extras(params, request);
    if (!extras) return std::unexpected(std::move(extras.error()));
    return params;
}

GeneralError message_with_numbers(std::string_view head, double a, std::string_view middle, double b,
                                  std::string_view tail, std::optional<double> c) {
    std::string message(head);
    platform::text::write_float_debug(message, a);
    message.append(middle);
    platform::text::write_float_debug(message, b);
    // The tail belongs to the third number: without `c` it is left out, even when the caller
    // passed one.
    if (c) {
        message.append(tail);
        platform::text::write_float_debug(message, *c);
    }
    return GeneralError(std::move(message));
}

GeneralError message_with_numbers(NumberForm form, std::string_view head, double a, std::string_view middle, double b,
                                  std::string_view tail, std::optional<double> c) {
    if (form == NumberForm::Debug) return message_with_numbers(head, a, middle, b, tail, c);
    std::string message(head);
    message.append(platform::text::float_display(a));
    message.append(middle);
    message.append(platform::text::float_display(b));
    if (c) {
        message.append(tail);
        message.append(platform::text::float_display(*c));
    }
    return GeneralError(std::move(message));
}

bool is_market(OrderTypeKind kind) { return kind == OrderTypeKind::Market || kind == OrderTypeKind::StopMarket; }

std::expected<void, GeneralError> refuse_unpriced_market(const zq_core::domain::OrderRequest& request,
                                                         std::string_view symbol) {
    // Both tests are needed: infinity passes the comparison with zero and is caught by isfinite,
    // while zero and negative prices are finite and are caught by the comparison. Kinds other than
    // market and stop-market pass whatever their price.
    if (!is_market(request.order_type.kind) || (std::isfinite(request.price) && request.price > 0.0)) return {};
    std::string message = "A market order's value (quantity x price) is checked against the minimum order value of ";
    message.append(symbol);
    message.append(": its price must be a finite number above zero, got ");
    platform::text::write_float_debug(message, request.price);
    return std::unexpected(zq_core::domain::refused_before_sending(std::move(message)));
}

std::expected<double, GeneralError> truncated_quantity(double quantity, double step_size, std::string_view symbol) {
    // The precision itself is not used; computing it only shows whether the step is usable, so
    // that a bad step is reported with the symbol's name before any truncation.
    if (const auto precision = zq_core::utils::get_precision(step_size); !precision) {
        return std::unexpected(
            GeneralError("Invalid stepSize of " + std::string(symbol) + ": " + precision.error().message()));
    }
    auto truncated = zq_core::utils::truncate_to_step(quantity, step_size);
    if (!truncated) return std::unexpected(truncated.error());
    return *truncated;
}

GeneralError not_offered(zq_core::domain::Exchange exchange, std::string_view ending) {
    // `ending` is joined without a separator, so it must begin with its own space.
    return GeneralError(platform::text::debug(exchange) + std::string(ending));
}

std::expected<void, GeneralError> copy_open_order_filters(QueryParams& params,
                                                          const zq_core::domain::ExtraParams& extra_params,
                                                          std::span<const std::string_view> keys) {
    for (const auto& [key, value] : extra_params) {
        // Extras outside `keys` are skipped silently, not refused. A "limit" that is not in `keys`
        // is therefore neither checked nor sent.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
        if (key == "limit") {
            const auto limit = zq_core::utils::parse_u64_text(value);
            if (!limit) {
                return std::unexpected(GeneralError("Unable to parse limit value: " + platform::text::debug(value) +
                                                    ", error: " + limit.error()));
            }
            // "1" and "1000" pass, "0" and "1001" are refused. A refusal can leave filters copied
            // in earlier rounds in `params`, so the map should not be used after an error.
            if (*limit == 0 || *limit > 1000) {
                return std::unexpected(GeneralError("Invalid limit request params input, only 1 to 1000 are valid!"));
            }
        }
        params[key] = value;
    }
    return {};
}

void copy_placement_extras(QueryParams& params, const zq_core::domain::OrderRequest& request,
                           zq_core::domain::PlacementExtras table) {
    zq_core::domain::put_extras(request, table,
                                [&](const zq_core::domain::PlacementExtra& row, const std::string& value) {
                                    // Assignment, not insertion: an extra replaces a value the
                                    // order already set under the same field.
                                    params[std::string(row.field)] = value;
                                });
}

std::expected<void, GeneralError> add_placement_extras(QueryParams& params,
                                                       const zq_core::domain::OrderRequest& request) {
    copy_placement_extras(params, request, futures_placement_extras);
    // Looked up in the built map rather than in the extras, so it takes effect only if the table
    // let this order carry it. Only the exact text "true" counts; any other value is sent as given
    // and the quantity stays.
    const auto close = params.find("closePosition");
    if (close == params.end() || close->second != "true") return {};
    // Binance takes no "reduceOnly" beside a close-all stop: the caller hears of it instead of one being dropped.
    if (params.contains("reduceOnly")) {
        return std::unexpected(
            GeneralError("closePosition \"true\" closes the whole position and cannot be combined with reduce_only"));
    }
    // usdm_order_params always writes a quantity before this step, so it has to be taken out again
    // for a close-all stop.
    params.erase("quantity");
    return {};
}

std::expected<QueryParams, GeneralError> cancel_batch_params(
    const std::vector<zq_core::domain::CancelOrderRequest>& requests, zq_core::domain::Exchange exchange,
    std::string_view log_target) {
    json::Value::Array exchange_ids;
    json::Value::Array client_ids;
    // `requests` must not be empty, since front() on an empty vector is undefined. The first entry
    // is the reference for the others, and its pair is dereferenced below only after the loop's
    // first round has found it present.
    const auto& first = requests.front();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        if (!request.currency_pair) return std::unexpected(GeneralError("Symbol is required!"));
        // Entries are counted from 1 in the messages: index 2 is reported as "Cancel batch entry
        // 3".
        const std::string entry = "Cancel batch entry " + std::to_string(i + 1);
        if (*request.currency_pair != *first.currency_pair) {
            return std::unexpected(GeneralError(entry + " names " + platform::text::display(*request.currency_pair) +
                                                ", entry 1 " + platform::text::display(*first.currency_pair) +
                                                ": one batch cancels orders of one symbol"));
        }
        // Keeping to one kind of id means only one of the two arrays is ever filled, which the
        // choice of parameter after the loop relies on.
        if (request.order_id.is_exchange() != first.order_id.is_exchange()) {
            return std::unexpected(GeneralError(
                entry + " names its order by " + (request.order_id.is_exchange() ? "exchange id" : "client id") +
                ", entry 1 by " + (first.order_id.is_exchange() ? "exchange id" : "client id") +
                ": one batch names its orders by one kind of id"));
        }
        if (request.order_id.is_exchange()) {
            // Exchange ids are parsed so that the list holds JSON numbers, as in [12,34]; client
            // ids stay strings, as in ["a","b"]. One unreadable id refuses the whole batch.
            auto id = zq_core::utils::parse_u64_text(request.order_id.to_string());
            if (!id) {
                return std::unexpected(zq_core::domain::to_general_error(zq_core::domain::ExchangeError::parsing_error(
                    "Unable to parse batch cancel exchange order id to u64: " + id.error())));
            }
            exchange_ids.emplace_back(*id);
        } else {
            client_ids.emplace_back(request.order_id.to_string());
        }
    }
    // Logged before the arrays are moved into the parameters below; afterwards their contents
    // could not be relied on.
    KN_LOG_DEBUG(log_target, "order_req_arr_clientorderid: {}, order_req_arr_orderid: {}",
                 json::to_string(json::Value(client_ids)), json::to_string(json::Value(exchange_ids)));
    QueryParams params{{"symbol", first.currency_pair->to_exchange_symbol(exchange)}};
    if (!exchange_ids.empty()) {
        params["orderIdList"] = json::to_string(json::Value(std::move(exchange_ids)));
    } else {
        params["origClientOrderIdList"] = json::to_string(json::Value(std::move(client_ids)));
    }
    return params;
}

}  // namespace ri_vevizidav::binance
