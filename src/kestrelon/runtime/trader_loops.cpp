// The loops that hand the trader's events and the followers' updates to the strategy's handlers.

#include "kestrelon/runtime/loops.h"
#include "kestrelon/utils/log_error.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

constexpr std::string_view log_target = "kestrelon::runtime";

using platform::text::debug_arg;

// Logs the receive failure after the loop's message and returns it as the loop's error.
RuntimeError channel_failure(std::string_view message, const platform::async::RecvError& error) {
    std::string text = std::string(message) + error.display();
    KN_LOG_ERROR(log_target, "{}", text);
    return RuntimeError(std::move(text));
}

void count_handled(const HandledCount& handled) {
    if (handled) handled->fetch_add(1, std::memory_order_release);
}

}  // namespace

Awaitable<RuntimeResult<void>> order_update_loop(BroadcastReceiver<zq_core::domain::UnifiedOrderUpdate> receiver,
                                                 RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                 LoopFlavor flavor, bool notify_strategy, HandledCount handled) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(channel_failure(
                "Channel for order updates from exchange had been closed unexpectedly: ", next.error()));
        }
        if (flavor == LoopFlavor::Backtest) KN_LOG_INFO(log_target, "Received order update: {}", debug_arg(*next));
        if (notify_strategy) {
            StrategyRequest request{request::HandleOrderUpdate{Uuid::new_v4(), *next}};
            auto asking = send->send(std::move(request));
            auto answer = co_await std::move(asking);
            (void)utils::log_error(std::move(answer));
        }
        auto call = handler->on_order_update(send, std::move(*next));
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
        count_handled(handled);
    }
}

Awaitable<RuntimeResult<void>> trade_loop(BroadcastReceiver<trader::Trade> receiver, RuntimeHandlerHandle handler,
                                          SendStrategyRequest send, LoopFlavor flavor, HandledCount handled) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(
                channel_failure("Channel for trades from exchange has been closed unexpectedly: ", next.error()));
        }
        if (flavor == LoopFlavor::Backtest) {
            KN_LOG_INFO(log_target, "Received trade {}", debug_arg(*next));
        } else {
            KN_LOG_INFO(log_target, "Received opened trade: {}", debug_arg(*next));
        }
        auto call = handler->on_trade(send, std::move(*next));
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
        count_handled(handled);
    }
}

Awaitable<RuntimeResult<void>> market_update_loop(BroadcastReceiver<trader::MarketUpdate> receiver,
                                                  RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                  LoopFlavor flavor, HandledCount handled) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(channel_failure(
                "Channel for market updates from exchange has been closed unexpectedly: ", next.error()));
        }
        auto& [equity, available_balance] = *next;
        if (flavor == LoopFlavor::Backtest) {
            KN_LOG_INFO(log_target, "Received market update: {} & {}", debug_arg(equity), debug_arg(available_balance));
        } else {
            KN_LOG_INFO(log_target, "Received market update: {}(equity) and {}(available_balance)", debug_arg(equity),
                        debug_arg(available_balance));
        }
        auto call = handler->on_market_update(send, equity, available_balance);
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
        count_handled(handled);
    }
}

Awaitable<RuntimeResult<void>> active_order_loop(BroadcastReceiver<std::vector<trader::ActiveOrder>> receiver,
                                                 RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                 HandledCount handled) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(channel_failure(
                "Active order interval channel from exchange has been closed unexpectedly: ", next.error()));
        }
        KN_LOG_INFO(log_target, "Received active orders: {}", debug_arg(*next));
        auto call = handler->on_active_order_interval(send, std::move(*next));
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
        count_handled(handled);
    }
}

Awaitable<RuntimeResult<void>> copy_trade_loop(BroadcastReceiver<CopyTradeUpdate> receiver,
                                               RuntimeHandlerHandle handler, SendStrategyRequest send) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            const auto error = next.error();
            KN_LOG_ERROR(log_target, "Could not receive CopyTradeUpdate from server: {}", error.debug());
            co_return std::unexpected(
                RuntimeError("Failed to receive CopyTradeUpdate from server: " + error.display()));
        }
        KN_LOG_INFO(log_target, "[COPY_TRADE] Received copy trade update: {}", debug_arg(*next));
        auto call = handler->on_copy_trade_update(send, std::move(*next));
        auto result = co_await std::move(call);
        if (!result) {
            KN_LOG_ERROR(log_target, "Failed to process `on_copy_trade_update`: {}", result.error().message());
        }
    }
}

}  // namespace kestrelon::runtime
