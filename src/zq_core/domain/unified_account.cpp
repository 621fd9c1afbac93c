#include "zq_core/domain/unified_account.h"

namespace zq_core::domain {

double initial_margin_of(const UnifiedPosition& position) {
    if (is_inverse(position.exchange)) {
        // Without an entry price nothing is held at one (a flat position, or one the record tells nothing of).
        if (position.entry_price == 0.0) return 0.0;
        return position.value / position.entry_price / position.leverage;
    }
    return mul_div(position.quantity, position.entry_price, position.leverage);
}

}  // namespace zq_core::domain
