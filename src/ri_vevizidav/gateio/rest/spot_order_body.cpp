#include "ri_vevizidav/gateio/rest/spot_order_body.h"

#include <cmath>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::gateio {

using platform::json::Value;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;
using zq_core::utils::Decimal;

namespace {

using zq_core::domain::refused_before_sending;

GeneralError invalid(std::string_view what, double value) {
    return refused_before_sending("The " + std::string(what) + " is invalid: " + platform::text::debug(value));
}

// The refusals every Gate.io market shares (spot has no trigger orders), and a price that is not finite on any
// type: a market buy's quote amount is computed from it.
Result<void> refuse_unsent(const SpotMarket& market, const OrderRequest& request) {
    if (auto ok = gateio::refuse_unsent(market.exchange, false, request); !ok) return ok;
    if (!std::isfinite(request.price)) return std::unexpected(invalid("price", request.price));
    return {};
}

// The pair's minimum quantity: its minimum base amount, or one step of its amount precision when either minimum is
// absent or exactly 1.
double minimum_base(const models::spot::SymbolInfoResult& pair) {
    const double min_base = pair.min_base_amount.value_or(1.0);
    const double min_quote = pair.min_quote_amount.value_or(1.0);
    if (min_base == 1.0 || min_quote == 1.0) return 1.0 / std::pow(10.0, static_cast<double>(pair.amount_precision));
    return min_base;
}

// quantity × price in decimal (0.123 × 100 is 12.3).
Result<double> quote_value(double quantity, double price) {
    const auto q = Decimal::from_f64(quantity);
    const auto p = Decimal::from_f64(price);
    if (!q || !p) return std::unexpected(invalid("quote amount", quantity * price));
    const auto value = q->checked_mul(*p);
    if (!value) return std::unexpected(invalid("quote amount", quantity * price));
    return value->to_f64();
}

}  // namespace

Result<Value> spot_order_body(const SpotMarket& market, const SpotPairTable& pairs, const OrderRequest& request) {
    if (auto ok = refuse_unsent(market, request); !ok) return std::unexpected(std::move(ok.error()));
    std::string pair_text = request.currency_pair.base + "_" + request.currency_pair.quote;
    const auto found = pairs.find(pair_text);
    if (found == pairs.end()) {
        return std::unexpected(zq_core::domain::refused_unlisted_pair(request.currency_pair));
    }
    const models::spot::SymbolInfoResult& pair = found->second;
    const double min_base = minimum_base(pair);
    if (!(request.quantity >= min_base)) {
        return std::unexpected(
            refused_before_sending("The quantity is invalid: " + platform::text::debug(request.quantity) +
                                   ", quantity must be greater: " + platform::text::debug(min_base)));
    }
    auto quantity = zq_core::utils::truncate_to_precision(request.quantity, pair.amount_precision);
    if (!quantity) return std::unexpected(invalid("quantity", request.quantity));
    auto value = quote_value(*quantity, request.price);
    if (!value) return std::unexpected(std::move(value.error()));
    const double min_quote = pair.min_quote_amount.value_or(1.0);
    if (!(*value >= min_quote)) {
        return std::unexpected(
            refused_before_sending("The quote amount is invalid: " + platform::text::debug(*value) +
                                   ", quote amount must be greater: " + platform::text::debug(min_quote)));
    }
    const auto kind = request.order_type.kind;
    const bool market_buy = kind == OrderTypeKind::Market && request.side == OrderSide::Buy;
    // A limit maker is a limit order sent "poc".
    const auto plain_type =
        kind == OrderTypeKind::Market ? zq_core::domain::OrderType::market() : zq_core::domain::OrderType::limit();
    Value::Object body{
        {"currency_pair", Value(std::move(pair_text))},
        {"amount", Value(platform::text::float_display(market_buy ? *value : *quantity))},
        {"account", Value(std::string(spot_account))},
        {"side", Value(zq_core::domain::to_exchange_string(request.side, market.exchange))},
        {"type", Value(zq_core::domain::to_exchange_string(plain_type, market.exchange))},
        {"time_in_force", Value(order_time_in_force(request))},
    };
    if (kind != OrderTypeKind::Market) body.emplace("price", Value(platform::text::float_display(request.price)));
    if (request.client_order_id) body.emplace("text", Value(request.client_order_id->to_string()));
    if (market.auto_borrow) body.insert_or_assign("auto_borrow", Value(true));
    if (auto extras = put_order_extras(body, request, spot_order_extras); !extras) {
        return std::unexpected(std::move(extras.error()));
    }
    return Value(std::move(body));
}

Result<Value> spot_amend_body(const zq_core::domain::ReplaceOrderRequest& request) {
    if (!std::isfinite(request.price)) return std::unexpected(invalid("price", request.price));
    return Value(Value::Object{{"price", Value(platform::text::float_display(request.price))}});
}

}  // namespace ri_vevizidav::gateio
