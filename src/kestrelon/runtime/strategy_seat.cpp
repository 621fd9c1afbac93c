#include "kestrelon/runtime/strategy_seat.h"

#include <thread>

namespace kestrelon::runtime {

StrategySeat::StrategySeat(std::unique_ptr<strategy::Strategy> strategy) : strategy_(std::move(strategy)) {}

StrategySeat::Use StrategySeat::occupy() {
    while (!try_take()) std::this_thread::yield();
    return Use(*this);
}

std::optional<strategy::StrategyResult<void>> StrategySeat::try_update_now(const utils::DataRow& row,
                                                                           const zq_core::domain::CurrencyPair& symbol) {
    if (!try_take()) return std::nullopt;
    std::optional<strategy::StrategyResult<void>> result;
    if (!closed_) result = strategy_->update_now(row, symbol);
    busy_.store(false, std::memory_order_release);
    return result;
}

void StrategySeat::close() {
    auto use = occupy();
    closed_ = true;
    strategy_.reset();  // closes the trader's event channels now, as the run's end expects
}

}  // namespace kestrelon::runtime
