/*
 * Turns a spot market buy's quote-coin figures into a base-coin size. The size is computed in
 * Decimal from doubles and converted back at the end. A fill's order quantity goes through the
 * same estimate.
 */
#include "ri_vevizidav/bybit/models/spot_market_buy.h"

#include "zq_core/utils/decimal.h"

namespace ri_vevizidav::bybit::models {

using zq_core::utils::Decimal;

bool ordered_in_quote(bool spot, std::optional<zq_core::domain::OrderSide> side, bool market_order,
                      std::string_view market_unit) {
    // An absent side compares unequal to Buy, and an empty unit counts as the quote coin.
    return spot && side == zq_core::domain::OrderSide::Buy && market_order && market_unit != "baseCoin";
}

std::optional<double> spot_buy_size(const SpotBuyFigures& figures) {
    const bool bought = figures.filled > 0.0;
    if (figures.ended && bought) return figures.filled;
    // Written negated so that a NaN price also stops here, before the division.
    if (!(figures.price > 0.0)) {
        if (bought) return figures.filled;
        return std::nullopt;
    }
    const auto filled = Decimal::from_f64(figures.filled);
    const auto amount = Decimal::from_f64(figures.amount);
    const auto price = Decimal::from_f64(figures.price);
    if (!filled || !amount || !price) return std::nullopt;
    std::optional<Decimal> spent;
    if (figures.spent) {
        if (auto given = Decimal::from_f64(*figures.spent)) spent = *given;
    } else if (auto cost = filled->checked_mul(*price)) {
        spent = *cost;
    }
    if (!spent) return std::nullopt;
    // Amount 100, filled 0.001, spent 60, price 60000: 40 unspent buys 0.000666..., and the sum
    // cut to 4 decimals is 0.0016.
    Decimal unspent = amount->checked_sub(*spent).value_or(Decimal());
    if (unspent.is_sign_negative()) unspent = Decimal();
    auto more = unspent.checked_div(*price);
    if (!more) return std::nullopt;
    auto size = filled->checked_add(*more);
    if (!size) return std::nullopt;
    Decimal cut = figures.decimals ? size->trunc_dp(*figures.decimals) : *size;
    // The cut must not lose what is already bought: 0.00129 at 3 decimals becomes 0.001 and is
    // raised back.
    if (cut < *filled) cut = *filled;
    return cut.to_f64();
}

void order_in_base_coin(zq_core::domain::UnifiedFill& fill, std::optional<std::uint32_t> decimals) {
    // Zero means the same in either coin; other remainders are quote amounts and are dropped.
    const bool ended = fill.leaves_quantity && *fill.leaves_quantity == 0.0;
    fill.leaves_quantity = ended ? std::optional<double>(0.0) : std::nullopt;
    if (!fill.order_quantity) return;
    fill.order_quantity = spot_buy_size({*fill.order_quantity, fill.quantity, fill.value, fill.price, false, decimals});
}

}  // namespace ri_vevizidav::bybit::models
