/*
 * Keeps a trader's current balance as an exact running sum beside the plain number, looks up a
 * symbol's position, and words the refusals for symbols the trader does not know. Both balance
 * functions write the last point of `available_balances` and `balance_terms` together, so the two
 * agree after each call. A position comes from the symbol's own history, in the mode the state is
 * set to.
 */
#include "kestrelon/trader/trader_state.h"

#include <iterator>

#include "platform/text/display.h"

namespace kestrelon::trader {

void add_to_balance(TraderState& state, double amount) {
    double& value = state.available_balances.back().value;
    // The last point can be written without `balance_terms`; a mismatch shows it and restarts the
    // sum from the point. With a sum of 100 and a point overwritten to 250, adding 5 gives 255,
    // not 105.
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
    if (found == state.trades.end()) {
        return std::unexpected(GeneralError(unrecognized_symbol(Unrecognized::TradesFromState, symbol)));
    }
    return found->second.position(state.hedge_mode);
}

std::string not_built_with(std::string_view operation, const CurrencyPair& symbol) {
    return std::string(operation) + " refused: " + platform::text::display(symbol) +
           " is not a symbol this trader was built with";
}

namespace {

// The texts of `Unrecognized`, in its order.
constexpr std::string_view kUnrecognized[] = {
    "[Runtime: Update] Failed to retrieve trades from state due to unrecognized symbol.",
    "[Runtime: Update] Failed to retrieve market from state due to unrecognized symbol.",
    "[Runtime] Unable to retrieve trades from states due to unrecognized symbol",
    "[Runtime: OrderExecution] Failed to retrieve trades due to unrecognized symbol",
    "[Runtime: OrderExecution] Failed to retrieve market data due to unrecognized symbol",
    "[Runtime: OrderExecution] Unable to get market data due to unrecognized symbol",
    "[Runtime: OrderExecution] Failed to retrieve order pool due to unrecognized symbol",
};
// The enumerator is the index into the table. This catches a missing or extra text as long as
// `OrderPool` stays the last enumerator, but not two texts swapped.
static_assert(std::size(kUnrecognized) == static_cast<std::size_t>(Unrecognized::OrderPool) + 1);

}  // namespace

std::string unrecognized_symbol(Unrecognized missing, const CurrencyPair& symbol) {
    return std::string(kUnrecognized[static_cast<std::size_t>(missing)]) + " (" + platform::text::display(symbol) + ")";
}

}  // namespace kestrelon::trader
