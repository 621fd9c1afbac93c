#pragma once

// The run's strategy and who is using it right now. The strategy-request task serves every request through
// it; while the task is idle, a strategy that never waits (a backtest over the local trader) may also be used
// right on the requester's thread: the backtest replay applies its rows, and StrategyTrader operations are
// served, without a round trip through the request queue (two thread switches). The strategy is never used
// by two at once.
//
//     auto seat = std::make_shared<StrategySeat>(std::move(strategy));
//     { auto use = co_await seat->occupy(); co_await dispatch_strategy_request(use.strategy(), request); }
//     if (auto done = seat->try_update_now(row, symbol)) { ... }  // the replay; none: send an Update instead
//
// The seat also holds the run's request for another permutation pass: raised when the strategy accepted a
// `ContinuePermutation`, read and lowered by the backtest loop between passes. Each run has its own. A run that
// replays in passes (a backtest) takes that request only while its loop calls `on_backtest_complete`, and once per
// call: asked for during a pass, the next pass's record would take the trades of the pass running, and asked for
// twice, one record would never get its pass. A backtest's seat also refuses the strategy's own requests that come
// from no handler call still running (handler_call.h).

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "kestrelon/runtime/handler_call.h"
#include "kestrelon/strategy/strategy.h"
#include "platform/async/executor.h"
#include "platform/async/mutex.h"

namespace kestrelon::runtime {

class StrategySeat {
public:
    // `runs_passes`: the run is a backtest, whose `ContinuePermutation` is refused outside the completion of a
    // pass; other runs leave the answer to their strategy.
    explicit StrategySeat(std::unique_ptr<strategy::Strategy> strategy, bool runs_passes = false);
    StrategySeat(const StrategySeat&) = delete;
    StrategySeat& operator=(const StrategySeat&) = delete;

    // One use of the strategy, until the value is destroyed.
    class Use {
    public:
        Use(StrategySeat& seat, platform::async::AsyncMutexGuard guard) : seat_(&seat), guard_(std::move(guard)) {}
        Use(Use&& other) noexcept : seat_(std::exchange(other.seat_, nullptr)), guard_(std::move(other.guard_)) {}
        Use& operator=(Use&&) = delete;
        ~Use() {
            if (seat_ == nullptr) return;
            guard_.unlock();
            seat_->finish_closing();
        }
        // False once the seat was closed (the runtime is gone): there is no strategy to use.
        bool open() const { return seat_->strategy_ != nullptr; }
        strategy::Strategy& strategy() const { return *seat_->strategy_; }
        StrategySeat& seat() const { return *seat_; }

    private:
        StrategySeat* seat_;
        platform::async::AsyncMutexGuard guard_;
    };

    // Takes the seat for the task, sleeping until it is free. A use right now (below) never waits for
    // anything, so this waits a few microseconds at most; while the task waits, nobody else gets the seat. The
    // use is not `open()` once the seat was closed.
    platform::async::Awaitable<Use> occupy();

    // The seat for a use right now, on the caller's thread, when nobody uses the strategy or waits for it;
    // none otherwise and after `close()`. Such a use must not wait for anything.
    std::optional<Use> try_occupy();

    // Applies the row at once when nobody uses the strategy and its trader can update without waiting; none
    // when the row has to travel the request queue.
    std::optional<strategy::StrategyResult<void>> try_update_now(const utils::DataRow& row,
                                                                 const zq_core::domain::CurrencyPair& symbol);

    // The task has ended: the strategy is destroyed (at once, or when the use right now in progress ends) and
    // nothing is applied directly any more.
    void close();

    void raise_continue_permutation() { continue_permutation_.store(true, std::memory_order_release); }
    // Whether another pass was asked for since the last call; lowers the request.
    bool take_continue_permutation() { return continue_permutation_.exchange(false, std::memory_order_acq_rel); }
    // The backtest loop's mark while it calls `on_backtest_complete`.
    void set_completing_pass(bool completing) { completing_pass_.store(completing, std::memory_order_release); }
    // Whether a `ContinuePermutation` is refused now, before the strategy sees it: outside the completion of a
    // pass, and (`took_...`) once one was accepted in it.
    bool refuses_continue_permutation() const {
        return runs_passes_ && !completing_pass_.load(std::memory_order_acquire);
    }
    bool took_continue_permutation() const {
        return runs_passes_ && continue_permutation_.load(std::memory_order_acquire);
    }
    // Whether the strategy's own request from `from` is refused: in a backtest, unless that handler call still runs
    // (handler_call.h).
    bool refuses_strategy_call(const HandlerCall& from) const { return runs_passes_ && !from.running(); }
    // The backtest loop's mark from the end of a pass (its records taken, the account reset) until the next pass
    // starts. An order operation then would carry into the next pass, or fill after the last in no record.
    void set_between_passes(bool between) { between_passes_.store(between, std::memory_order_release); }
    // Whether `Open`, `Order`, `Close` and `Cancel` are refused now, before the strategy sees them.
    bool refuses_orders() const { return runs_passes_ && between_passes_.load(std::memory_order_acquire); }

private:
    // Destroys the strategy once `close()` was called and nobody uses it.
    void finish_closing();

    platform::async::FairAsyncMutex mutex_;  // fair: the waiting task goes before later uses right now
    std::atomic<bool> closing_{false};
    std::atomic<bool> continue_permutation_{false};
    const bool runs_passes_;
    std::atomic<bool> completing_pass_{false};
    std::atomic<bool> between_passes_{false};
    std::unique_ptr<strategy::Strategy> strategy_;  // guarded by mutex_
};

}  // namespace kestrelon::runtime
