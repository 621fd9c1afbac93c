/*
 * Words an interruption for the log and for a backtest's failure, and latches the first reason
 * fired, so later calls change nothing.
 */
#include "kestrelon/runtime/interruption.h"

namespace kestrelon::runtime {

std::string_view interruption_text(Interruption why) {
    switch (why) {
        case Interruption::Sigint: return "Received SIGINT, shutting down...";
        case Interruption::Sigterm: return "Received SIGTERM, shutting down...";
        // Shares the final return with any value outside the enum.
        case Interruption::Cancelled: break;
    }
    return "The run was cancelled, shutting down...";
}

std::string backtest_stopped_text(Interruption why) {
    switch (why) {
        case Interruption::Sigint: return "The backtest was stopped by SIGINT before it reached its end";
        case Interruption::Sigterm: return "The backtest was stopped by SIGTERM before it reached its end";
        case Interruption::Cancelled: break;
    }
    return "The backtest was cancelled before it reached its end";
}

void RunInterrupt::fire(Interruption why) {
    if (fired_.exchange(true, std::memory_order_acq_rel)) return;
    // Stored before the source fires, so that whoever the stop wakes reads this reason; `fired()`
    // can already be true while `why()` still says Cancelled.
    why_.store(why, std::memory_order_release);
    source_.fire();
}

}  // namespace kestrelon::runtime
