// Newex's order bodies and their checks (operations.h).

#include "ri_vevizidav/newex/rest/operations.h"

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::newex {

namespace {

using zq_core::domain::OrderTypeKind;

// `value` cut toward zero to a whole multiple of `step`, as text.
Result<std::string> cut_to_step(double value, double step) {
    // A quantity of 1.237 with a step of 0.01 becomes 1.23. The kit's refusal to cut is returned
    // as it came, so callers must test the result before using the text.
    auto cut = zq_core::utils::truncate_to_step(value, step);
    if (!cut) return std::unexpected(std::move(cut.error()));
    return platform::text::float_display(*cut);
}

}  // namespace

// The checks run in the order pair, minimum quantity, order type, and the first that fails decides
// the error. The body is built only after all three have passed.
Result<models::PlaceOrderBody> placement_body(const zq_core::domain::OrderRequest& request,
                                              const InstrumentTable& instruments) {
    const Market& market = linear_market;
    std::string symbol = request.currency_pair.to_exchange_symbol(market.exchange);
    // The table is keyed by the exchange's spelling of the pair, so the lookup has to use the
    // converted symbol and not the unified pair.
    const auto found = instruments.find(symbol);
    if (found == instruments.end()) {
        return std::unexpected(
            GeneralError("This currency pair is invalid: " + platform::text::debug(request.currency_pair)));
    }
    const models::Instrument& instrument = found->second;
    // Written as a negated comparison so that a NaN quantity is refused too: every comparison with
    // NaN is false, and a plain `<` would let it through. A quantity equal to the minimum passes.
    if (!(request.quantity >= instrument.min_qty)) {
        return std::unexpected(zq_core::domain::refused_before_sending(
            "The quantity is invalid: " + platform::text::float_debug(request.quantity) +
            ", minimum: " + platform::text::float_debug(instrument.min_qty)));
    }
    // With every other kind turned away here, the code below may treat an order that is not a
    // limit order as a market order.
    const auto kind = request.order_type.kind;
    if (kind != OrderTypeKind::Limit && kind != OrderTypeKind::Market) {
        return std::unexpected(GeneralError("not implemented: unimplemented order type in newex linear"));
    }
    auto qty = cut_to_step(request.quantity, instrument.qty_step);
    if (!qty) return std::unexpected(std::move(qty.error()));
    // The values are positional and must follow the member order of PlaceOrderBody. The body
    // starts as a market order without a price and with an empty client order id, both of which
    // are settled below. `symbol` is moved from here and must not be read afterwards.
    models::PlaceOrderBody body{std::move(symbol),
                                request.side == zq_core::domain::OrderSide::Buy ? "buy" : "sell",
                                models::OrderKind::Market,
                                std::move(*qty),
                                std::nullopt,
                                "",
                                request.reduce_only};
    // The request's price is read for limit orders alone; a market order keeps its price unset.
    // The cut goes down for both sides: 100.19 with a tick of 0.1 becomes 100.1, so a sell can go
    // out slightly below the price asked.
    if (kind == OrderTypeKind::Limit) {
        auto price = cut_to_step(request.price, instrument.tick_size);
        if (!price) return std::unexpected(std::move(price.error()));
        body.type = models::OrderKind::Limit;
        body.price = std::move(*price);
    }
    body.client_order_id =
        zq_core::domain::client_order_id_or_made_up(request.client_order_id,
                                                    zq_core::domain::MadeUpClientOrderId::Generated, market.exchange)
            .value;
    return body;
}

Result<models::CancelOrderBody> cancellation_body(const zq_core::domain::CancelOrderRequest& request) {
    if (!request.currency_pair) return std::unexpected(GeneralError("Symbol is required!"));
    // Both ids start out empty and the branch below fills exactly one: the client order id when
    // the request holds one, else the text of the order id.
    models::CancelOrderBody body{request.currency_pair->to_exchange_symbol(linear_market.exchange), {}, {}};
    if (const auto* client_id = request.order_id.client_id()) {
        body.client_order_id = client_id->value;
    } else {
        body.order_id = request.order_id.to_string();
    }
    return body;
}

}  // namespace ri_vevizidav::newex
