#include "kestrelon/trader/trader_state.h"

#include "platform/text/display.h"

namespace kestrelon::trader {

void add_to_balance(TraderState& state, double amount) {
    double& value = state.available_balances.back().value;
    if (state.balance_terms.value() != value) state.balance_terms = zq_core::utils::ExactSum(value);  // set directly
    state.balance_terms.add(amount);
    value = state.balance_terms.value();
}

void set_balance(TraderState& state, double value) {
    state.balance_terms = zq_core::utils::ExactSum(value);
    state.available_balances.back().value = value;
}

std::expected<Position, GeneralError> position_of(const TraderState& state, const CurrencyPair& symbol) {
    const auto found = state.trades.find(symbol);
    if (found == state.trades.end()) return std::unexpected(GeneralError(unrecognized_trades_symbol(symbol)));
    return found->second.position(state.hedge_mode);
}

std::string not_built_with(std::string_view operation, const CurrencyPair& symbol) {
    return std::string(operation) + " refused: " + platform::text::display(symbol) +
           " is not a symbol this trader was built with";
}

std::string unrecognized_trades_symbol(const CurrencyPair& symbol) {
    return "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol. (" +
           platform::text::display(symbol) + ")";
}

}  // namespace kestrelon::trader
