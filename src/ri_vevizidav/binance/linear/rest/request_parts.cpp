/*
 * Builds the query parameters for placing and amending orders, and refuses a placement locally
 * when it breaks the symbol's limits. order_params runs its checks in sequence and returns at the
 * first failure, so its map is built only from a request that passed them all. replace_params is a
 * plain mapping that consults no limits.
 */
#include "ri_vevizidav/binance/linear/rest/request_parts.h"

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "ri_vevizidav/binance/linear/models/symbol_rules.h"
#include "zq_core/domain/refused_before_sending.h"

namespace ri_vevizidav::binance::linear::rest::detail {

namespace json = platform::json;
using zq_core::domain::OrderTypeKind;

using binance::is_market;
using binance::message_with_numbers;

Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request) {
    const std::string symbol = request.currency_pair.to_symbol();
    const auto found = client.symbol_info().find(symbol);
    if (found == client.symbol_info().end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    const models::SymbolLimits limits = models::symbol_limits(found->second);
    // All four limits must be present whatever the order kind, which keeps the dereferences below
    // valid; a limit order needs the market lot entry too.
    if (!limits.price) return std::unexpected(GeneralError("no min_price"));
    if (!limits.market_lot) return std::unexpected(GeneralError("no market_min_qty"));
    if (!limits.lot) return std::unexpected(GeneralError("no min_qty"));
    if (!limits.min_notional) return std::unexpected(GeneralError("no min_notional"));

    const OrderTypeKind kind = request.order_type.kind;
    if (auto refused = binance::refuse_block_trade(kind); !refused) return std::unexpected(std::move(refused.error()));
    const double quantity = request.quantity;
    // The bounds are inclusive, and a NaN quantity fails the comparisons, so it is refused as
    // well.
    bool in_range = quantity >= limits.lot->min_qty && quantity <= limits.lot->max_qty;
    // Market orders must fit both ranges: with a lot maximum of 1000 and a market maximum of 120,
    // a quantity of 500 passes as a limit order but not as a market order.
    if (is_market(kind)) {
        in_range = in_range && quantity >= limits.market_lot->min_qty && quantity <= limits.market_lot->max_qty;
    }
    if (!in_range) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            message_with_numbers("The quantity is invalid: ", quantity,
                                 ", quantity must be within: ", limits.lot->min_qty, " and: ", limits.lot->max_qty)));
    }
    const auto truncated = binance::truncated_quantity(quantity, limits.lot->step_size, symbol);
    if (!truncated) return std::unexpected(truncated.error());
    // Has to precede the value check, which multiplies by request.price for market orders too.
    if (auto unpriced = binance::refuse_unpriced_market(request, symbol); !unpriced) {
        return std::unexpected(std::move(unpriced.error()));
    }
    const double value = *truncated * request.price;
    // Tests the truncated quantity, the one that is sent: 0.0169 cut to 0.016 at a price of 300
    // gives 4.8 and misses a minimum of 5. The negated comparison also refuses NaN.
    if (!(value >= limits.min_notional->notional)) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            message_with_numbers("The order value is invalid: ", request.price * quantity,
                                 ", order value must be greater than: ", limits.min_notional->notional)));
    }

    return binance::usdm_order_params(request, symbol, *truncated, order_policy);
}

QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request) {
    QueryParams params;
    binance::name_amended_order(params, request);
    params["symbol"] = request.currency_pair.to_symbol();
    params["side"] = zq_core::domain::to_exchange_string(request.side, Client::exchange());
    params["quantity"] = float_text(request.quantity);
    params["price"] = float_text(request.price);
    return params;
}

}  // namespace ri_vevizidav::binance::linear::rest::detail
