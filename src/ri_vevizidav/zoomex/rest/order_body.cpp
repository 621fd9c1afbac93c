/*
 * Turns an order request into what the placement sends: a JSON object for the linear market, query
 * parameters for the inverse one. Both paths find the pair's symbol record, pass the quantity
 * through checked_quantity, and only then fill in fields, so a refused order leaves nothing half
 * built. The request's own fields go in first, the caller's extras after them and
 * "close_on_trigger" last; since later writes replace earlier ones, that order decides which value
 * is sent. Nothing here sends or keeps state.
 */
#include "ri_vevizidav/zoomex/rest/order_body.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::zoomex::rest {

using zq_core::domain::GeneralError;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::PlacementExtra;
using zq_core::domain::TimeInForce;

namespace {

std::string_view position_idx(const OrderRequest& request) {
    if (!request.hedge_mode) return "0";
    // True for the long side of the hedge, not just for opening it: a buy that opens and a sell
    // that reduces both give "1", while a sell that opens and a buy that reduces both give "2".
    const bool opens_long = (request.side == OrderSide::Buy) != request.reduce_only;
    return opens_long ? "1" : "2";
}

// The order of the tests matters. A post-only limit order gives "PostOnly" even when its time in
// force is GTC, and a market order gives "ImmediateOrCancel" whatever time in force it carries.
// The post-only flag counts for limit orders alone.
std::optional<std::string_view> linear_time_in_force(const OrderRequest& request) {
    const OrderTypeKind kind = request.order_type.kind;
    if (request.post_only && kind == OrderTypeKind::Limit) return "PostOnly";
    if (kind == OrderTypeKind::Market) return "ImmediateOrCancel";
    switch (request.time_in_force) {
        case TimeInForce::GTC: return "GoodTillCancel";
        case TimeInForce::FOK: return "FillOrKill";
        case TimeInForce::IOC: return "ImmediateOrCancel";
        case TimeInForce::PostOnly: return "PostOnly";
        case TimeInForce::UNKNOWN: break;
    }
    // No value makes linear_order_body leave the key out altogether.
    return std::nullopt;
}

// The request's quantity within the lot size's bounds (a maximum of zero: none given, none checked), cut to its step.
template <class LotSize>
Result<double> checked_quantity(const OrderRequest& request, const LotSize& lot) {
    const bool bounded = lot.max_trading_quantity > 0;
    // Both bounds are inclusive. The test is written as "not within" because every comparison with
    // NaN is false: a NaN quantity is refused here, where a pair of "too small" and "too large"
    // tests would let it through.
    if (!(lot.min_trading_quantity <= request.quantity && (!bounded || request.quantity <= lot.max_trading_quantity))) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            "The quantity is invalid: " + platform::text::float_debug(request.quantity) +
            ", quantity must be within: " + platform::text::float_debug(lot.min_trading_quantity) +
            ", and: " + platform::text::float_debug(lot.max_trading_quantity)));
    }
    // The bounds were tested on the quantity as requested; the cut comes afterwards and drops the
    // excess instead of rounding: with a step of 0.01, 1.239 becomes 1.23. A failed cut is
    // reported as a refusal before sending, like the bounds.
    auto quantity = zq_core::utils::truncate_to_step(request.quantity, lot.quantity_step);
    if (!quantity) return std::unexpected(zq_core::domain::refused_before_sending(quantity.error().message()));
    return *quantity;
}

}  // namespace

Result<platform::json::Value::Object> linear_order_body(const OrderRequest& request, const LinearSymbolTable& symbols) {
    const std::string symbol = request.currency_pair.to_symbol();
    const auto found = symbols.find(symbol);
    if (found == symbols.end()) return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    auto quantity = checked_quantity(request, found->second.lot_size_filter);
    if (!quantity) return std::unexpected(std::move(quantity.error()));

    platform::json::Value::Object body;
    body.insert_or_assign("symbol", symbol);
    body.insert_or_assign("qty", platform::text::float_display(*quantity));
    body.insert_or_assign("reduce_only", request.reduce_only);
    body.insert_or_assign("position_idx", position_idx(request));
    if (const auto time_in_force = linear_time_in_force(request))
        body.insert_or_assign("time_in_force", *time_in_force);
    // The price goes out as the caller gave it, with no cut to a tick size as on the inverse
    // market; other order types carry no price key.
    if (request.order_type.kind == OrderTypeKind::Limit) {
        body.insert_or_assign("price", platform::text::float_display(request.price));
    }
    body.insert_or_assign("side", zq_core::domain::to_string(request.side));
    body.insert_or_assign("order_type", zq_core::domain::to_string(request.order_type));
    if (request.client_order_id) body.insert_or_assign("order_link_id", request.client_order_id->to_string());
    // The linear table stops before the "reduce_only" and "position_idx" rows, so the values
    // derived from the request above stand.
    zq_core::domain::put_extras(request, linear_order_extras,
                                [&body](const PlacementExtra& row, const std::string& value) {
                                    body.insert_or_assign(std::string(row.field), value);
                                });
    // A JSON boolean here, but the text "false" in the inverse query.
    body.insert_or_assign("close_on_trigger", false);
    return body;
}

Result<QueryParams> inverse_order_params(const OrderRequest& request,
                                         const std::vector<models::inverse::SymbolInfoResult>& symbols) {
    const std::string symbol = request.currency_pair.to_symbol();
    const auto found = std::ranges::find(symbols, symbol, &models::inverse::SymbolInfoResult::name);
    if (found == symbols.end()) return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    auto quantity = checked_quantity(request, found->lot_size_filter);
    if (!quantity) return std::unexpected(std::move(quantity.error()));
    // The tick size is held as text in the inverse record, so it has to be parsed before the price
    // can be cut.
    const auto tick = zq_core::utils::parse_float_text(found->price_filter.tick_size);
    if (!tick) {
        return std::unexpected(
            zq_core::domain::refused_before_sending("The tick size of " + symbol + " does not read: " + tick.error()));
    }
    // Runs for every order type, so a market order's price is cut and sent as well. With a tick of
    // 0.01, 30000.127 becomes 30000.12.
    auto price = zq_core::utils::truncate_to_step(request.price, *tick);
    if (!price) return std::unexpected(zq_core::domain::refused_before_sending(price.error().message()));
    QueryParams params;
    params.insert_or_assign("symbol", symbol);
    params.insert_or_assign("qty", platform::text::float_display(*quantity));
    params.insert_or_assign("price", platform::text::float_display(*price));
    params.insert_or_assign("side", zq_core::domain::to_string(request.side));
    params.insert_or_assign("order_type", zq_core::domain::to_string(request.order_type));
    // Sent under the domain's own names, without the renaming linear_time_in_force does.
    params.insert_or_assign("time_in_force", zq_core::domain::to_string(request.time_in_force));
    // The key is present only when the flag is set; an ordinary order says nothing about it.
    if (request.reduce_only) params.insert_or_assign("reduce_only", "true");
    if (request.client_order_id) params.insert_or_assign("order_link_id", request.client_order_id->to_string());
    // Must follow the fields above for the extras to win: a reduce-only request with the extra
    // "reduce_only" set to "false" sends "false". "position_idx" has no other source on this
    // market.
    zq_core::domain::put_extras(request, inverse_order_extras,
                                [&params](const PlacementExtra& row, const std::string& value) {
                                    params.insert_or_assign(std::string(row.field), value);
                                });
    params.insert_or_assign("close_on_trigger", "false");
    return params;
}

}  // namespace ri_vevizidav::zoomex::rest
