#include "kestrelon/runtime/strategy_seat.h"

#include <thread>

namespace kestrelon::runtime {

StrategySeat::StrategySeat(std::unique_ptr<strategy::Strategy> strategy) : strategy_(std::move(strategy)) {}

StrategySeat::Use StrategySeat::occupy() {
    while (!try_take()) std::this_thread::yield();
    return Use(*this);
}

std::optional<StrategySeat::Use> StrategySeat::try_occupy() {
    if (!try_take()) return std::nullopt;
    Use use(*this);
    if (closed_) return std::nullopt;  // `use` gives the seat back
    return use;
}

std::optional<strategy::StrategyResult<void>> StrategySeat::try_update_now(
    const utils::DataRow& row, const zq_core::domain::CurrencyPair& symbol) {
    auto use = try_occupy();
    if (!use) return std::nullopt;
    return use->strategy().update_now(row, symbol);
}

void StrategySeat::close() {
    auto use = occupy();
    closed_ = true;
    strategy_.reset();  // closes the trader's event channels now, as the run's end expects
}

}  // namespace kestrelon::runtime
