#pragma once

// What the files of `Runtime` share: runtime_create.cpp builds a run, runtime_prepare.cpp runs its `on_init`
// and warm-up, runtime.cpp runs it. Kept apart so that none of them takes long to compile.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "kestrelon/runtime/history_checks.h"
#include "kestrelon/runtime/runtime.h"
#include "kestrelon/runtime/topic_buffers.h"

namespace kestrelon::runtime::detail {

template <class T>
RuntimeResult<T> failure(std::string text) {
    return std::unexpected(RuntimeError(std::move(text)));
}

inline const records::LiveStrategyParams* live_params(const RuntimeParams& params) {
    return std::visit(
        [](const auto& p) -> const records::LiveStrategyParams* {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(p)>, BacktestParams>) {
                return nullptr;
            } else {
                return &p.params;
            }
        },
        params);
}

// `on_init`, then the warm-up: the shared buffers filled with the latest candles of every candle topic, checked
// (history_checks.h) with the symbols' `price_ticks`, a live run's judged by `present`.
Awaitable<RuntimeResult<SharedTopicBuffers>> prepare(RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                     std::shared_ptr<MarketDataSource> market_data,
                                                     RuntimeParams params, platform::async::Duration handler_timeout,
                                                     PriceTicks price_ticks, PresentClock present);

}  // namespace kestrelon::runtime::detail
