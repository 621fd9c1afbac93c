#pragma once

// Process-wide switches of a run.

#include <atomic>

namespace kestrelon::runtime {

// Hedge mode (true: long and short legs of a symbol kept apart) or one-way mode (false: one net position per
// symbol). Written by the runtime when it is built (release), read with acquire by every order operation.
inline std::atomic<bool> HEDGE_MODE{false};

// Raised by the backtest strategy when the strategy asks for a further permutation; read and lowered by the
// runtime's backtest loop, which then replays the data once more.
inline std::atomic<bool> CONTINUE_PERMUTATION{false};

inline bool hedge_mode() { return HEDGE_MODE.load(std::memory_order_acquire); }

}  // namespace kestrelon::runtime
