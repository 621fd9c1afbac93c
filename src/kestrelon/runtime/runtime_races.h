#pragma once

// The races that `Runtime::start` waits on, instantiated once each in runtime_races*.cpp rather than in
// runtime.cpp: each takes several seconds to compile.

#include <variant>

#include "kestrelon/runtime/runtime_steps.h"
#include "platform/async/race.h"

namespace kestrelon::runtime::detail {

using LoopResult = RuntimeResult<void>;
using Warmup = RuntimeResult<SharedTopicBuffers>;

}  // namespace kestrelon::runtime::detail

namespace platform::async {

// The warm-up against the stop signal, and a backtest that delivers its trader's events itself.
extern template Awaitable<std::variant<std::monostate, kestrelon::runtime::detail::Warmup>> race(
    RaceStart, Awaitable<void>, Awaitable<kestrelon::runtime::detail::Warmup>);
extern template Awaitable<std::variant<std::monostate, kestrelon::runtime::detail::LoopResult>> race(
    RaceStart, Awaitable<void>, Awaitable<kestrelon::runtime::detail::LoopResult>);
// The stop signal against five loops (a backtest with trader loops; a run without copy trading) or six.
extern template Awaitable<std::variant<std::monostate, kestrelon::runtime::detail::LoopResult,
                                       kestrelon::runtime::detail::LoopResult, kestrelon::runtime::detail::LoopResult,
                                       kestrelon::runtime::detail::LoopResult, kestrelon::runtime::detail::LoopResult>>
    race(RaceStart, Awaitable<void>, Awaitable<kestrelon::runtime::detail::LoopResult>,
         Awaitable<kestrelon::runtime::detail::LoopResult>, Awaitable<kestrelon::runtime::detail::LoopResult>,
         Awaitable<kestrelon::runtime::detail::LoopResult>, Awaitable<kestrelon::runtime::detail::LoopResult>);
extern template Awaitable<
    std::variant<std::monostate, kestrelon::runtime::detail::LoopResult, kestrelon::runtime::detail::LoopResult,
                 kestrelon::runtime::detail::LoopResult, kestrelon::runtime::detail::LoopResult,
                 kestrelon::runtime::detail::LoopResult, kestrelon::runtime::detail::LoopResult>>
    race(RaceStart, Awaitable<void>, Awaitable<kestrelon::runtime::detail::LoopResult>,
         Awaitable<kestrelon::runtime::detail::LoopResult>, Awaitable<kestrelon::runtime::detail::LoopResult>,
         Awaitable<kestrelon::runtime::detail::LoopResult>, Awaitable<kestrelon::runtime::detail::LoopResult>,
         Awaitable<kestrelon::runtime::detail::LoopResult>);

}  // namespace platform::async
