// The trader's own enumerations print as their enumerators' names, in logs and in a failed comparison's message, not
// as numbers.

#include <gtest/gtest.h>

#include "kestrelon/trader/exchange/order_ledger.h"
#include "kestrelon/trader/exchange/own_orders.h"
#include "kestrelon/trader/order_checks.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/simulator/local_trader.h"
#include "kestrelon/trader/trade_fold.h"
#include "kestrelon/trader/trader_state.h"

namespace kestrelon::trader {
namespace enum_names_test {
namespace {

// PrintToString goes through the printer gtest uses for a failed comparison's values, so each row
// checks what a failing test would show for that enumerator.
TEST(TraderEnumerations, PrintTheirNames) {
    // Left is what the printer gives, right the name spelled out by hand, so renaming an
    // enumerator means changing both halves of its row.
    const std::pair<std::string, std::string> printed[] = {
        {::testing::PrintToString(ActiveOrderClock::Wall), "Wall"},
        {::testing::PrintToString(QuantityCut::Kept), "Kept"},
        {::testing::PrintToString(Admission::News), "News"},
        {::testing::PrintToString(Admission::Stale), "Stale"},
        {::testing::PrintToString(Whose::OtherFirstSeen), "OtherFirstSeen"},
        {::testing::PrintToString(Whose::Held), "Held"},
        {::testing::PrintToString(FollowedOrder::Unknown), "Unknown"},
        {::testing::PrintToString(EntryAverage::Harmonic), "Harmonic"},
        {::testing::PrintToString(Unrecognized::TradesFromState), "TradesFromState"},
        {::testing::PrintToString(Unrecognized::OrderPool), "OrderPool"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the failure shows
    // both strings, which is enough to tell the row.
    for (const auto& [shown, name] : printed) EXPECT_EQ(shown, name);
}

}  // namespace
}  // namespace enum_names_test
}  // namespace kestrelon::trader
