#pragma once

// The checks and cuts an order passes before a trader books or sends it, one for the local and the exchange
// trader: its numbers must be finite and above zero, and its quantity and price are cut to the symbol's steps
// (never rounded up; a price to a multiple of the tick), an order the cut leaves at nothing being refused.

#include <optional>
#include <string>
#include <string_view>

#include "kestrelon/trader/runtime_trader.h"
#include "zq_core/domain/symbol_info.h"
#include "platform/text/debug.h"

namespace kestrelon::trader {

// Whether the order carries a price of its own (limit, stop-limit, limit-maker and block-trade limit orders).
bool is_priced(const zq_core::domain::OrderType& type);

// "<what> must be a finite number above zero, got <value>" ("quantity must be a finite number above zero, got
// nan"); none when the value is one.
std::optional<std::string> not_positive(std::string_view what, double value);

// Why an order's price (`what`: "price", "take-profit price", ...) that the cut to the symbol's tick leaves at nothing
// is refused: "Order price 0.004 is below the price step of BTC/USDT (0.01)".
std::string below_price_step(std::string_view what, double price, const OrderRequest& request,
                             const zq_core::domain::UnifiedSymbolInfo& info);

// `price` cut to a multiple of the symbol's tick, toward zero, or why the order may not be booked or sent: the cut
// leaves nothing of it (below_price_step).
TraderResult<double> price_on_tick(double price, std::string_view what, const OrderRequest& request,
                                   const zq_core::domain::UnifiedSymbolInfo& info);

// Whether the quantity is cut to the symbol's step, or kept as given: an exit of the local trader protects exactly
// what its entry filled, which a candle's volume may have cut finer than the step.
enum class QuantityCut : bool { ToStep, Kept };

// Cuts the order's quantity (unless kept) to the symbol's quantity step and its price to a multiple of the symbol's
// tick (zq_core/domain/symbol_steps.h). What the cut leaves must still be an order: a quantity (or the limit price of
// a priced order) below the symbol's step is refused, not booked or sent as an order of nothing.
TraderResult<void> cut_to_steps(OrderRequest& request, const zq_core::domain::UnifiedSymbolInfo& info,
                                QuantityCut quantity_cut = QuantityCut::ToStep);

}  // namespace kestrelon::trader

// Its enumerator's name ("ToStep"): what logs and failed comparisons show.
template <>
struct platform::text::Debug<kestrelon::trader::QuantityCut> {
    static void write(std::string& out, kestrelon::trader::QuantityCut value) {
        static constexpr std::string_view names[] = {"ToStep", "Kept"};
        out.append(names[static_cast<std::size_t>(value)]);
    }
};
