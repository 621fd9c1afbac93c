/*
 * Works out the price and quantity steps of a symbol and fits numbers to them. An explicit step is
 * used where it is finite and above zero; otherwise the symbol's decimals stand in for it. Cutting
 * truncates, while snapping only moves a price that is already almost on a tick.
 */
#include "zq_core/domain/symbol_steps.h"

#include <cmath>

#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"

namespace zq_core::domain {

namespace {

bool has_tick(const UnifiedSymbolInfo& info) { return std::isfinite(info.tick_size) && info.tick_size > 0.0; }

}  // namespace

double price_step(const UnifiedSymbolInfo& info) {
    // With no usable tick, a price precision of 2 gives 10^-2, a step of about 0.01.
    return has_tick(info) ? info.tick_size : std::pow(10.0, -static_cast<double>(info.price_precision));
}

std::string step_text(double step) { return platform::text::float_display(step); }

std::expected<double, GeneralError> cut_to_tick(double price, const UnifiedSymbolInfo& info) {
    // Without a tick, the decimals themselves: their unit as a float is no exact power of ten.
    if (!has_tick(info)) return utils::truncate_to_precision(price, info.price_precision);
    return utils::truncate_to_step(price, info.tick_size);
}

double snapped_to_tick(double price, const UnifiedSymbolInfo& info) {
    // Far more than a value's rounding moves a price, far less than a tick of any listed market.
    constexpr double kWithin = 1e-6;
    // Each case that cannot be computed, here and below, hands the price back unchanged.
    if (!std::isfinite(price) || !(price > 0.0)) return price;
    const auto value = utils::Decimal::from_f64(price);
    const auto step = utils::Decimal::from_f64(price_step(info));
    if (!value || !step || step->is_zero()) return price;
    const auto ticks = value->checked_div(*step);
    if (!ticks) return price;
    const auto snapped = ticks->round_dp(0).checked_mul(*step);
    if (!snapped) return price;
    const double on_tick = snapped->to_f64();
    // With a tick of 0.1, 0.30000000000000004 rounds to 3 ticks and becomes 0.3. A price of 0.34
    // also rounds to 3 ticks, but 0.04 is far beyond the tolerance of 0.00000034, so it stays
    // 0.34.
    return std::abs(on_tick - price) <= kWithin * price ? on_tick : price;
}

std::optional<double> quantity_step(const UnifiedSymbolInfo& info) {
    if (!info.quantity_step || !std::isfinite(*info.quantity_step) || !(*info.quantity_step > 0.0)) return std::nullopt;
    return *info.quantity_step;
}

std::expected<double, GeneralError> cut_to_quantity_step(double quantity, const UnifiedSymbolInfo& info) {
    if (const auto step = quantity_step(info)) return utils::truncate_to_step(quantity, *step);
    return utils::truncate_to_precision(quantity, info.quantity_precision);
}

}  // namespace zq_core::domain
