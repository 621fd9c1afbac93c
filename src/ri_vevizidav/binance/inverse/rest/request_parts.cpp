/*
 * Turns a unified order or amendment into the parameter map COIN-M expects. Placement looks the
 * symbol up in the client's table and passes the checks in turn before the map is built; amendment
 * only translates its fields.
 */
#include "ri_vevizidav/binance/inverse/rest/request_parts.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/inverse/models/symbol_rules.h"
#include "zq_core/domain/refused_before_sending.h"

namespace ri_vevizidav::binance::inverse::rest::detail {

using zq_core::domain::OrderTypeKind;

Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request) {
    const std::string symbol = request.currency_pair.to_exchange_symbol(exchange_value);
    const auto found = client.symbol_info().find(symbol);
    if (found == client.symbol_info().end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    // All three limits are required, even for a limit order, since the code below dereferences
    // them unchecked.
    const models::SymbolLimits limits = models::symbol_limits(found->second);
    if (!limits.price) return std::unexpected(GeneralError("no min_price"));
    if (!limits.lot) return std::unexpected(GeneralError("no min_qty"));
    if (!limits.market_lot) return std::unexpected(GeneralError("no market_min_qty"));

    const OrderTypeKind kind = request.order_type.kind;
    if (auto refused = binance::refuse_block_trade(kind); !refused) return std::unexpected(std::move(refused.error()));
    const double quantity = request.quantity;
    // Both bounds are inclusive, and a NaN quantity fails the comparisons. A market order must fit
    // both ranges: with a lot range of 1 to 1000 and a market range of 1 to 500, 800 passes as a
    // limit order but not as a market order.
    bool in_range = quantity >= limits.lot->min_qty && limits.lot->max_qty >= quantity;
    if (binance::is_market(kind)) {
        in_range = in_range && quantity >= limits.market_lot->min_qty && limits.market_lot->max_qty >= quantity;
    }
    if (!in_range) {
        return std::unexpected(zq_core::domain::refused_before_sending(binance::message_with_numbers(
            "The order cont value is invalid: ", quantity, ", order cont value must be within: ", limits.lot->min_qty,
            ", and: ", limits.lot->max_qty)));
    }
    // The range was tested on the quantity as given; the one fitted to the lot step is what goes
    // out.
    const auto truncated = binance::truncated_quantity(quantity, limits.lot->step_size, symbol);
    if (!truncated) return std::unexpected(truncated.error());

    return binance::usdm_order_params(request, symbol, *truncated, order_policy);
}

// Quantity and price are written as given, with no limit or step applied.
QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request) {
    QueryParams params;
    binance::name_amended_order(params, request);
    params["symbol"] = request.currency_pair.to_exchange_symbol(exchange_value);
    params["side"] = zq_core::domain::to_exchange_string(request.side, exchange_value);
    params["quantity"] = binance::float_text(request.quantity);
    params["price"] = binance::float_text(request.price);
    return params;
}

}  // namespace ri_vevizidav::binance::inverse::rest::detail
