#include "kestrelon/trader/trader_state.h"

#include "platform/text/display.h"

namespace kestrelon::trader {

std::expected<Position, GeneralError> position_of(const TraderState& state, const CurrencyPair& symbol) {
    const auto found = state.trades.find(symbol);
    if (found == state.trades.end()) return std::unexpected(GeneralError(unrecognized_trades_symbol(symbol)));
    return found->second.position(state.hedge_mode);
}

std::string unrecognized_trades_symbol(const CurrencyPair& symbol) {
    return "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol. (" +
           platform::text::display(symbol) + ")";
}

}  // namespace kestrelon::trader
