#include "kestrelon/trader/trader_state.h"

namespace kestrelon::trader {

std::expected<Position, GeneralError> position_of(const TraderState& state, const CurrencyPair& symbol) {
    const auto found = state.trades.find(symbol);
    if (found == state.trades.end()) {
        return std::unexpected(
            GeneralError("[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol."));
    }
    return found->second.position(state.hedge_mode);
}

}  // namespace kestrelon::trader
