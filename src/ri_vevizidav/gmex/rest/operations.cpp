/*
 * Builds the bodies for placing and cancelling Gmex spot orders; sending them is left to the
 * caller. A placement is checked against the market list first: the pair must be listed, the
 * quantity must reach the market's minimum and the order type must have a Gmex code, and the first
 * failure is returned as an error. A cancellation goes by client order id when the request carries
 * one, else by Gmex's order id.
 */
#include "ri_vevizidav/gmex/rest/operations.h"

#include <cctype>
#include <string>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "zq_core/utils/precision.h"
#include "zq_core/domain/refused_before_sending.h"

namespace ri_vevizidav::gmex {

using zq_core::domain::OrderTypeKind;

namespace {

GeneralError invalid_quantity(double quantity, double min_qty) {
    return zq_core::domain::refused_before_sending(
        "The quantity is invalid: " + platform::text::float_debug(quantity) +
        ", limit quantity must be larger than: " + platform::text::float_debug(min_qty));
}

// The amount Gmex is asked for: a market buy's value in the quote currency, else the quantity, cut to the
// decimals of the minimum quantity.
Result<double> order_amount(const zq_core::domain::OrderRequest& request, double min_qty) {
    const bool market_buy =
        request.order_type.kind == OrderTypeKind::Market && request.side == zq_core::domain::OrderSide::Buy;
    // Written as a negated >= so that a NaN quantity is refused too. A market buy skips this
    // check, as its amount is a value in the quote currency and not a quantity.
    if (!market_buy && !(request.quantity >= min_qty))
        return std::unexpected(invalid_quantity(request.quantity, min_qty));
    auto decimals = zq_core::utils::get_precision(min_qty);
    if (!decimals) return std::unexpected(std::move(decimals.error()));
    // A market buy of 0.5 at 60000 asks for 30000, so the request needs a price even though the
    // order is a market one. Any other order of 1.23456 with a minimum of 0.001 is cut to 1.234.
    const double amount = market_buy ? request.quantity * request.price : request.quantity;
    auto cut = zq_core::utils::truncate_to_precision(amount, *decimals);
    // A failed cut is reported with the same text as a quantity below the minimum, naming the
    // requested quantity and not the computed amount.
    if (!cut) return std::unexpected(invalid_quantity(request.quantity, min_qty));
    return *cut;
}

// `post_only` counts for limit orders alone; a market order gets code 2 whatever the flag says.
Result<std::uint8_t> type_code(const zq_core::domain::OrderRequest& request) {
    switch (request.order_type.kind) {
        case OrderTypeKind::Market: return 2;
        case OrderTypeKind::Limit: return request.post_only ? 4 : 1;
        default: return std::unexpected(GeneralError("not implemented: unimplemented order type in gmex spot"));
    }
}

}  // namespace

Result<models::CreateOrderReq> placement_body(const zq_core::domain::OrderRequest& request,
                                              const MarketTable& markets) {
    const Market& market = spot_market;
    std::string symbol = request.currency_pair.to_exchange_symbol(market.exchange);
    // The table is keyed by "pair_name", so the exchange symbol must be spelled the same way, as
    // in "BTC/USDT".
    const auto found = markets.find(symbol);
    if (found == markets.end()) {
        return std::unexpected(
            GeneralError("This currency pair is invalid: " + platform::text::debug(request.currency_pair)));
    }
    auto amount = order_amount(request, found->second.min_qty);
    if (!amount) return std::unexpected(std::move(amount.error()));
    auto type = type_code(request);
    if (!type) return std::unexpected(std::move(type.error()));
    const std::string price = platform::text::float_display(request.price);
    const std::string amount_text = platform::text::float_display(*amount);
    models::CreateOrderReq body;
    body.trigger_price = price;
    body.entrust_price = price;
    body.amount = amount_text;
    body.direction = request.side == zq_core::domain::OrderSide::Buy ? "buy" : "sell";
    body.total = amount_text;
    body.symbol = std::move(symbol);
    body.type = *type;
    body.client_order_id =
        zq_core::domain::client_order_id_or_made_up(request.client_order_id, client_order_ids, market.exchange).value;
    return body;
}

Result<CancelBody> cancellation_body(const zq_core::domain::CancelOrderRequest& request) {
    // The client order id is enough by itself, so this branch comes before the symbol check.
    if (const auto* client_id = request.order_id.client_id()) {
        return models::CancelOrderReqClientOrderId{client_id->value};
    }
    if (!request.currency_pair) return std::unexpected(GeneralError("Symbol is required!"));
    // Buy (1) is used when no "side" is given; "BUY" is lowered and also gives 1, while any other
    // text gives 2.
    std::uint8_t side = 1;
    if (request.extra_params) {
        const auto given = request.extra_params->find("side");
        if (given != request.extra_params->end()) {
            std::string lowered = given->second;
            // std::tolower is undefined for negative values other than EOF, hence the step through
            // unsigned char.
            for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            side = lowered == "buy" ? 1 : 2;
        }
    }
    return models::CancelOrderReq{request.order_id.to_string(), side,
                                  request.currency_pair->to_exchange_symbol(spot_market.exchange)};
}

}  // namespace ri_vevizidav::gmex
