#include "kestrelon/runtime/strategy_seat.h"

namespace kestrelon::runtime {

StrategySeat::StrategySeat(std::unique_ptr<strategy::Strategy> strategy, bool runs_passes)
    : runs_passes_(runs_passes), strategy_(std::move(strategy)) {}

platform::async::Awaitable<StrategySeat::Use> StrategySeat::occupy() {
    auto guard = co_await mutex_.lock();
    co_return Use(*this, std::move(guard));
}

std::optional<StrategySeat::Use> StrategySeat::try_occupy() {
    if (closing_.load(std::memory_order_acquire)) return std::nullopt;
    auto guard = mutex_.try_lock();
    if (!guard) return std::nullopt;
    if (!strategy_) return std::nullopt;  // closed meanwhile; `guard` gives the seat back
    return Use(*this, std::move(*guard));
}

std::optional<strategy::StrategyResult<void>> StrategySeat::try_update_now(
    const utils::DataRow& row, const zq_core::domain::CurrencyPair& symbol) {
    auto use = try_occupy();
    if (!use) return std::nullopt;
    return use->strategy().update_now(row, symbol);
}

void StrategySeat::close() {
    closing_.store(true, std::memory_order_release);
    finish_closing();
}

void StrategySeat::finish_closing() {
    if (!closing_.load(std::memory_order_acquire)) return;
    // Whoever lets the seat go last after `close()` finds it free here; a holder that keeps it does this
    // itself when its use ends.
    auto guard = mutex_.try_lock();
    if (guard) strategy_.reset();  // closes the trader's event channels now, as the run's end expects
}

}  // namespace kestrelon::runtime
