// What a follower's copies hold is shared out newest first, so a close takes from the oldest copies; an exit that
// would sell more than its copy's share is cut to it, or cancelled below the smallest order, and asked for once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrelon/server/copy_exits.h"

namespace server_copy_exits_test {
namespace {

using kestrelon::server::CopyExits;
using kestrelon::server::ExitFit;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedOrderUpdate;

const CurrencyPair kBtc("BTC", "USDT");

UnifiedOrderUpdate copy_filled(const std::string& id) {
    UnifiedOrderUpdate update;
    update.symbol = kBtc;
    update.side = OrderSide::Buy;
    update.client_order_id = id;
    update.exchange_order_id = "ex-" + id;
    update.size = 0.01;
    update.filled_size = 0.01;
    update.status = OrderStatus::Filled;
    return update;
}

UnifiedOrderUpdate exit_of(const std::string& copy, const std::string& kind,
                           OrderStatus status = OrderStatus::Untriggered, double filled = 0.0) {
    UnifiedOrderUpdate update;
    update.symbol = kBtc;
    update.side = OrderSide::Sell;
    update.exchange_order_id = copy + "-" + kind;
    update.size = 0.01;
    update.filled_size = filled;
    update.status = status;
    update.is_reduce_only = true;
    update.exit_of = zq_core::domain::ExchangeExit{kind, copy};
    return update;
}

// The copy `id` filled, and its take-profit and stop-loss waiting for their triggers.
void note_copy_with_exits(CopyExits& book, const std::string& id) {
    book.note(copy_filled(id));
    book.note(exit_of(id, "PartialTakeProfit"));
    book.note(exit_of(id, "PartialStopLoss"));
}

// "<exit> <quantity>" of each fit.
std::vector<std::string> shown(const std::vector<ExitFit>& fits) {
    std::vector<std::string> out;
    for (const ExitFit& fit : fits) out.push_back(fit.exit_id + " " + std::to_string(fit.quantity).substr(0, 5));
    return out;
}

TEST(CopyExits, ACloseTakesFromTheOldestCopiesAndEachExitIsCutToItsCopysShare) {
    CopyExits book;
    for (const char* copy : {"old", "new"}) note_copy_with_exits(book, copy);
    // Both copies whole: nothing to fit.
    EXPECT_TRUE(book.fits(kBtc, OrderSide::Buy, 0.02, 3, 0.001).empty());
    // A close of 0.015: the old copy keeps 0.005, the new one all of its 0.01.
    EXPECT_EQ(shown(book.fits(kBtc, OrderSide::Buy, 0.005 + 0.01, 3, 0.001)),
              (std::vector<std::string>{"old-PartialTakeProfit 0.005", "old-PartialStopLoss 0.005"}));
    // Asked once: the same fit is not asked again before its amendment is told.
    EXPECT_TRUE(book.fits(kBtc, OrderSide::Buy, 0.015, 3, 0.001).empty());
    book.cut("old-PartialTakeProfit", 0.005);
    book.cut("old-PartialStopLoss", 0.005);
    // The new copy's take-profit fills 0.004: its stop-loss is cut to the 0.006 left; the old copy's are cancelled
    // once a close leaves it below the smallest order.
    book.note(exit_of("new", "PartialTakeProfit", OrderStatus::PartiallyFilled, 0.004));
    EXPECT_EQ(shown(book.fits(kBtc, OrderSide::Buy, 0.0065, 3, 0.001)),
              (std::vector<std::string>{"new-PartialStopLoss 0.006", "old-PartialTakeProfit 0.000",
                                        "old-PartialStopLoss 0.000"}));
    // Exits being cancelled and the other side's copies are never fitted.
    book.cancelling("new-PartialStopLoss");
    book.cancelling("new-PartialTakeProfit");
    EXPECT_TRUE(book.fits(kBtc, OrderSide::Buy, 0, 3, 0.001).empty());
    EXPECT_TRUE(book.fits(kBtc, OrderSide::Sell, 0, 3, 0.001).empty());
}

// What a copy holds is what it filled less what its exits sold, whatever more the position holds: a copy of 0.01
// whose take-profit filled 0.004 holds 0.006 beside 0.3 of other fills, and its stop-loss is cut to sell that.
TEST(CopyExits, AnExitIsCutToWhatItsCopyHoldsWhenThePositionHoldsMore) {
    CopyExits book;
    note_copy_with_exits(book, "c");
    book.note(exit_of("c", "PartialTakeProfit", OrderStatus::PartiallyFilled, 0.004));
    const auto fits = book.fits(kBtc, OrderSide::Buy, 0.306, 3, 0.001);
    EXPECT_EQ(shown(fits), (std::vector<std::string>{"c-PartialStopLoss 0.006"}));
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_DOUBLE_EQ(fits[0].share, 0.006);
    EXPECT_DOUBLE_EQ(fits[0].sells, 0.006);
    EXPECT_DOUBLE_EQ(fits[0].unfilled, 0.01);
}

TEST(CopyExits, TheExitsMadeWithOneThatFilledWholeAreLeftToTheExchange) {
    CopyExits book;
    note_copy_with_exits(book, "c");
    book.note(exit_of("c", "PartialTakeProfit", OrderStatus::Filled, 0.01));
    EXPECT_TRUE(book.fits(kBtc, OrderSide::Buy, 0, 3, 0.001).empty());
}

}  // namespace
}  // namespace server_copy_exits_test
