/*
 * Turns a unified order request into the query parameters of a spot placement, in two steps and
 * without sending anything. The first step looks up the pair, tests quantity and notional against
 * the symbol's limits, and yields the venue symbol with a truncated quantity. The second takes
 * that result, maps the order kind to type, price and time fields, and then merges the caller's
 * extras. The steps must run in that order, and what differs between markets arrives through
 * PlacementRules. Failures are returned as error values.
 */
#include "ri_vevizidav/binance/spot/rest/order_params.h"

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/binance/spot/models/symbol_rules.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"
#include "zq_core/domain/refused_before_sending.h"

namespace ri_vevizidav::binance::spot::rest {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::TimeInForce;

namespace {

// Quantity, price and stop price all go through this one formatter, so a change here alters each
// number of a placement.
std::string text_of(double value) { return platform::text::float_display(value); }

GeneralError invalid_quantity(double quantity, double min_qty, double max_qty) {
    std::string message = "The quantity is invalid: ";
    platform::text::write_float_debug(message, quantity);
    message.append(", quantity must be within: ");
    platform::text::write_float_debug(message, min_qty);
    message.append(", and: ");
    platform::text::write_float_debug(message, max_qty);
    return zq_core::domain::refused_before_sending(std::move(message));
}

}  // namespace

Result<CheckedOrder> BinanceSpotVenue::check_order(const SymbolTable& symbols,
                                                   const zq_core::domain::OrderRequest& request) {
    std::string symbol = request.currency_pair.to_symbol();
    const auto found = symbols.find(symbol);
    if (found == symbols.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    const models::SymbolLimits limits = models::symbol_limits(found->second);
    // All four limits are required before any test, whatever the order kind: a limit order for a
    // symbol without market-lot limits is refused too. The dereferences below rely on these
    // checks.
    if (!limits.market_lot) return std::unexpected(GeneralError("no market_min_qty"));
    if (!limits.price) return std::unexpected(GeneralError("no min_price"));
    if (!limits.lot) return std::unexpected(GeneralError("no min_qty"));
    if (!limits.notional) return std::unexpected(GeneralError("no min_notional"));

    const OrderTypeKind kind = request.order_type.kind;
    const bool market_kind = kind == OrderTypeKind::Market || kind == OrderTypeKind::StopMarket;
    // Has to come before the notional test, which multiplies by request.price for market kinds as
    // well.
    if (auto unpriced = refuse_unpriced_market(request, symbol); !unpriced) {
        return std::unexpected(std::move(unpriced.error()));
    }
    const double quantity = request.quantity;
    // Both lot bounds are inclusive, and a NaN quantity or price makes a comparison false and so
    // is refused. With a minimum quantity of 0.001, a minimum notional of 10 and a price of 100, a
    // quantity of 0.05 passes the lot test but fails here, as 0.05 * 100 = 5.
    bool valid = quantity >= limits.lot->min_qty && quantity <= limits.lot->max_qty &&
                 quantity * request.price >= limits.notional->min_notional;
    // The market lot narrows the ordinary lot and does not replace it: Market and StopMarket
    // orders must satisfy both ranges.
    if (market_kind) {
        valid = valid && quantity >= limits.market_lot->min_qty && quantity <= limits.market_lot->max_qty;
    }
    if (!valid) return std::unexpected(invalid_quantity(quantity, limits.lot->min_qty, limits.lot->max_qty));
    // Only the success of this call matters: its error ends the check before the step size is used
    // for truncation, and the number of decimals is not needed afterwards.
    const auto precision = binance::models::step_decimals(limits.lot->step_size, "stepSize", symbol);
    if (!precision) return std::unexpected(precision.error());
    // The range tests above saw the caller's quantity; from here on the truncated value stands in
    // its place, and placement_params sends that one instead of request.quantity.
    const auto truncated = zq_core::utils::truncate_to_step(quantity, limits.lot->step_size);
    if (!truncated) return std::unexpected(GeneralError("Invalid quantity: " + truncated.error().message()));
    return CheckedOrder{std::move(symbol), *truncated};
}

// Expects `checked` to come from check_order for the same request, as symbol and quantity are
// taken from it without another test. The order's own fields are set first and the extras copied
// after them, so the later steps see what the caller added.
Result<QueryParams> placement_params(const zq_core::domain::OrderRequest& request, CheckedOrder checked,
                                     const PlacementRules& rules) {
    const OrderTypeKind kind = request.order_type.kind;
    // Block trades must leave here, because the last branch below treats each kind that is not
    // Market or Limit as a stop.
    if (kind == OrderTypeKind::BlockTrade || kind == OrderTypeKind::BlockTradeLimit) {
        return std::unexpected(GeneralError("Invalid order type: " + std::string(zq_core::domain::name(kind))));
    }
    QueryParams params;
    if (request.client_order_id) params["newClientOrderId"] = request.client_order_id->value;
    params["symbol"] = std::move(checked.symbol);
    // The request form's own side text (BUY, SELL), whichever venue it goes to.
    params["side"] = zq_core::domain::to_exchange_string(request.side, zq_core::domain::exchanges::BinanceSpot);
    params["quantity"] = text_of(checked.quantity);
    // The post-only wish counts for a plain Limit alone; a stop order with the flag set keeps its
    // stop type. A Limit with TimeInForce::PostOnly becomes LIMIT_MAKER, so that value does not
    // reach the "timeInForce" line for a Limit.
    const bool post_only =
        kind == OrderTypeKind::LimitMaker ||
        (kind == OrderTypeKind::Limit && (request.post_only || request.time_in_force == TimeInForce::PostOnly));
    if (post_only) {
        params["type"] = "LIMIT_MAKER";
        params["price"] = text_of(request.price);
    } else if (kind == OrderTypeKind::Market) {
        params["type"] = "MARKET";
    } else {
        if (kind == OrderTypeKind::Limit) {
            params["type"] = "LIMIT";
        } else {
            params["type"] = stop_type(request.order_type, request.side, spot_stop_types);
            params["stopPrice"] = text_of(request.order_type.trigger_price);
        }
        // Market was handled above, so StopMarket is the one kind here without a limit price. It
        // sends type and "stopPrice" alone, while a stop with a limit sends these plus price and
        // "timeInForce".
        if (kind != OrderTypeKind::StopMarket) {
            params["price"] = text_of(request.price);
            params["timeInForce"] = zq_core::domain::name(request.time_in_force);
        }
    }
    // Set before the extras are copied, so that a "sideEffectType" from the caller can take the
    // place of the market's default.
    if (!rules.side_effect_type.empty()) params["sideEffectType"] = rules.side_effect_type;
    copy_placement_extras(params, request, rules.order_extras);
    // Looked up after the extras are in, since that is where a caller's value comes from. "type"
    // is set on every path above, so reading params["type"] below adds no key and leaves this
    // iterator usable.
    const auto response_type = params.find("newOrderRespType");
    if (response_type != params.end() && response_type->second == "ACK") {
        return std::unexpected(
            GeneralError("newOrderRespType ACK is not supported: its answer lacks the fields of a placed order"));
    }
    // MARKET and LIMIT are answered in full as they are; the other types are asked for the answer form.
    const bool answered_in_full = params["type"] == "MARKET" || params["type"] == "LIMIT";
    // A form named by the caller is kept, and a market with an empty answer_form adds nothing.
    if (response_type == params.end() && !rules.answer_form.empty() && !answered_in_full) {
        params["newOrderRespType"] = std::string(rules.answer_form);
    }
    if (params.contains("quoteOrderQty")) {
        // The venue takes either amount on a market order, and the quote amount on no other type.
        if (kind != OrderTypeKind::Market) {
            return std::unexpected(
                zq_core::domain::refused_extra(rules.exchange, "quoteOrderQty", &request.order_type));
        }
        // The two amounts exclude each other, so the quote amount displaces the quantity. The
        // request's quantity must still have passed check_order to get this far.
        params.erase("quantity");
    }
    return params;
}

Result<void> add_open_order_filters(QueryParams& params, const ExtraParams& extra_params) {
    return copy_open_order_filters(params, extra_params, open_order_filter_keys);
}

}  // namespace ri_vevizidav::binance::spot::rest
