/*
 * Holds the one explicit instantiation of `race` for a stop signal and six loops, matching an
 * `extern template` declaration in the header.
 */
#include "kestrelon/runtime/runtime_races.h"

namespace platform::async {

using kestrelon::runtime::detail::LoopResult;

template Awaitable<std::variant<std::monostate, LoopResult, LoopResult, LoopResult, LoopResult, LoopResult, LoopResult>>
    race(RaceStart, Awaitable<void>, Awaitable<LoopResult>, Awaitable<LoopResult>, Awaitable<LoopResult>,
         Awaitable<LoopResult>, Awaitable<LoopResult>, Awaitable<LoopResult>);

}  // namespace platform::async
