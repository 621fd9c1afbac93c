#pragma once

// The run's strategy and who is using it right now. The strategy-request task serves every request through
// it; while the task is idle, a strategy that never waits (a backtest over the local trader) may also be used
// right on the requester's thread: the backtest replay applies its rows, and StrategyTrader operations are
// served, without a round trip through the request channel (two thread switches). The strategy is never used
// by two at once.
//
//     auto seat = std::make_shared<StrategySeat>(std::move(strategy));
//     { auto use = seat->occupy(); co_await dispatch_strategy_request(use.strategy(), request); }  // the task
//     if (auto done = seat->try_update_now(row, symbol)) { ... }  // the replay; none: send an Update instead

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "kestrelon/strategy/strategy.h"

namespace kestrelon::runtime {

class StrategySeat {
public:
    explicit StrategySeat(std::unique_ptr<strategy::Strategy> strategy);
    StrategySeat(const StrategySeat&) = delete;
    StrategySeat& operator=(const StrategySeat&) = delete;

    // The task's use of the strategy, from `occupy()` until the value is destroyed.
    class Use {
    public:
        explicit Use(StrategySeat& seat) : seat_(&seat) {}
        Use(Use&& other) noexcept : seat_(std::exchange(other.seat_, nullptr)) {}
        Use& operator=(Use&&) = delete;
        ~Use() {
            if (seat_ != nullptr) seat_->busy_.store(false, std::memory_order_release);
        }
        strategy::Strategy& strategy() const { return *seat_->strategy_; }

    private:
        StrategySeat* seat_;
    };

    // Takes the seat for the task. A use right now (below) never waits for anything, so this yields the
    // thread for a few microseconds at most.
    Use occupy();

    // The seat for a use right now, on the caller's thread, when nobody uses the strategy; none otherwise and
    // after `close()`. Such a use must not wait for anything.
    std::optional<Use> try_occupy();

    // Applies the row at once when nobody uses the strategy and its trader can update without waiting; none
    // when the row has to travel the request channel.
    std::optional<strategy::StrategyResult<void>> try_update_now(const utils::DataRow& row,
                                                                 const zq_core::domain::CurrencyPair& symbol);

    // The task has ended: the strategy is destroyed and nothing is applied directly any more.
    void close();

private:
    bool try_take() { return !busy_.exchange(true, std::memory_order_acquire); }

    std::atomic<bool> busy_{false};
    bool closed_ = false;  // guarded by busy_
    std::unique_ptr<strategy::Strategy> strategy_;
};

}  // namespace kestrelon::runtime
