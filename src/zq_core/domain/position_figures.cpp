/*
 * Refuses a position whose size is NaN and otherwise clears its other NaN figures in place, to
 * zero or to none.
 */
#include "zq_core/domain/position_figures.h"

#include <cmath>
#include <optional>

namespace zq_core::domain {

std::expected<void, GeneralError> readable_figures(UnifiedPosition& position) {
    // Tested before anything is written, so a refused position keeps its figures as they came.
    if (std::isnan(position.quantity)) return std::unexpected(GeneralError("its size is not a number (NaN)"));
    for (double* figure : {&position.value, &position.entry_price, &position.unrealized_pnl,
                           &position.liquidation_price, &position.initial_margin, &position.leverage}) {
        if (std::isnan(*figure)) *figure = 0.0;
    }
    if (position.cumulative_realized_pnl && std::isnan(*position.cumulative_realized_pnl)) {
        position.cumulative_realized_pnl.reset();
    }
    return {};
}

}  // namespace zq_core::domain
