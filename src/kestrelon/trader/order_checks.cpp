/*
 * Tests an order's numbers and cuts them to its symbol's steps, handing back either a usable value
 * or a refusal with its text. cut_to_steps handles a whole request in place, while price_on_tick
 * does the same for a single price the caller names; both word a price that is cut to nothing
 * through below_price_step. Errors from the cutting functions are passed on unchanged.
 */
#include "kestrelon/trader/order_checks.h"

#include <cmath>

#include <fmt/format.h>

#include "kestrelon/trader/contract_value.h"
#include "platform/text/display.h"
#include "zq_core/domain/symbol_steps.h"

namespace kestrelon::trader {

using zq_core::domain::OrderTypeKind;

bool is_priced(const zq_core::domain::OrderType& type) {
    switch (type.kind) {
        case OrderTypeKind::Limit:
        case OrderTypeKind::StopLimit:
        case OrderTypeKind::LimitMaker:
        case OrderTypeKind::BlockTradeLimit: return true;
        default: return false;
    }
}

std::optional<std::string> not_positive(std::string_view what, double value) {
    // Infinity would pass the comparison alone, so finiteness is tested too; NaN fails both.
    if (std::isfinite(value) && value > 0.0) return std::nullopt;
    return fmt::format("{} must be a finite number above zero, got {}", what, value);
}

std::string below_price_step(std::string_view what, double price, const OrderRequest& request,
                             const zq_core::domain::UnifiedSymbolInfo& info) {
    return fmt::format("Order {} {} is below the price step of {} ({})", what, price,
                       platform::text::display(request.currency_pair),
                       zq_core::domain::step_text(zq_core::domain::price_step(info)));
}

TraderResult<double> price_on_tick(double price, std::string_view what, const OrderRequest& request,
                                   const zq_core::domain::UnifiedSymbolInfo& info) {
    auto cut = zq_core::domain::cut_to_tick(price, info);
    if (!cut) return std::unexpected(cut.error());
    // Written as a negation so that NaN is refused along with zero and negative prices.
    if (!(*cut > 0.0)) return std::unexpected(TraderError(below_price_step(what, price, request, info)));
    return *cut;
}

TraderResult<void> cut_to_steps(OrderRequest& request, const zq_core::domain::UnifiedSymbolInfo& info,
                                QuantityCut quantity_cut) {
    // The cuts go into locals and the request is written only after the last check, so a refused
    // request keeps the numbers it came with.
    double quantity = request.quantity;
    if (quantity_cut == QuantityCut::ToStep) {
        auto cut = zq_core::domain::cut_to_quantity_step(request.quantity, info);
        if (!cut) return std::unexpected(cut.error());
        quantity = *cut;
    }
    auto price = zq_core::domain::cut_to_tick(request.price, info);
    if (!price) return std::unexpected(price.error());
    // Also catches a kept quantity of zero. With a step of 0.01, a quantity of 0.004 is cut to 0
    // and refused, and the message shows it as given.
    if (!(quantity > 0.0)) {
        // In the unit the order counts: a step of its own (100 USD of OKX's inverse lots), or its decimals.
        const auto step = zq_core::domain::quantity_step(info);
        const std::string unit = step ? zq_core::domain::step_text(*step) + " " + quantity_unit(info.exchange, info)
                                      : fmt::format("{} decimals", info.quantity_precision);
        return std::unexpected(
            TraderError(fmt::format("Order quantity {} is below the quantity step of {} ({})", request.quantity,
                                    platform::text::display(request.currency_pair), unit)));
    }
    // A price of 0 passes for a type without a price of its own, such as a market order, though it
    // has gone through the cut above all the same.
    if (is_priced(request.order_type) && !(*price > 0.0)) {
        return std::unexpected(TraderError(below_price_step("price", request.price, request, info)));
    }
    request.quantity = quantity;
    request.price = *price;
    return {};
}

}  // namespace kestrelon::trader
