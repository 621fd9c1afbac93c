// The loops that hand the trader's events and the followers' updates to the strategy's handlers.

#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/push_lag.h"
#include "kestrelon/trader/common.h"
#include "kestrelon/utils/log_error.h"
#include "platform/async/race.h"
#include "platform/async/stop.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

using platform::text::debug_arg;

// Logs the receive failure after the loop's message and returns it as the loop's error.
RuntimeError channel_failure(std::string_view message, const platform::async::RecvError& error) {
    // Built once, so that the log line and the returned error read alike; it is moved away only
    // after the log has used it.
    std::string text = std::string(message) + error.display();
    KN_LOG_ERROR(log_target, "{}", text);
    return RuntimeError(std::move(text));
}

}  // namespace

void log_handler_timeout(std::string_view method) {
    // The data handlers keep the line users filter on, with the handler named after it.
    if (method == "on_candle_closed" || method == "on_datasource_interval") {
        KN_LOG_WARN(log_target, "datasource interval callback timed out! ({})", method);
    } else {
        KN_LOG_WARN(log_target, "{} callback timed out!", method);
    }
}

// Races a handler call against a timer of `limit`. A timeout counts as success: it is logged as a
// warning and gives a default `HandlerResult`, so the loops that stop on a handler's error go on
// to the next event after a slow call. `method` is a view, used once the race is over, so its text
// must live until then; the callers here pass literals.
Awaitable<HandlerResult> call_handler(Awaitable<HandlerResult> call, platform::async::Duration limit,
                                      std::string_view method) {
    auto timer = platform::async::sleep(limit);
    auto outcome =
        co_await platform::async::race(platform::async::RaceStart::Random, std::move(call), std::move(timer));
    // The index follows the argument order of `race`: 0 is the handler call, 1 the timer. Swapping
    // the arguments means changing this test and the `std::get<0>` below.
    if (outcome.index() == 1) {
        log_handler_timeout(method);
        co_return HandlerResult{};
    }
    co_return std::move(std::get<0>(outcome));
}

void log_trader_event(const zq_core::domain::UnifiedOrderUpdate& update, LoopFlavor flavor) {
    if (flavor == LoopFlavor::Backtest) KN_LOG_INFO(log_target, "Received order update: {}", debug_arg(update));
}

void log_trader_event(const records::Trade& trade, LoopFlavor flavor) {
    if (flavor == LoopFlavor::Backtest) {
        KN_LOG_INFO(log_target, "Received trade {}", debug_arg(trade));
    } else {
        // One line per fill of a run that goes on for days: DEBUG, as its order update's is.
        KN_LOG_DEBUG(log_target, "Received opened trade: {}", debug_arg(trade));
    }
}

void log_trader_event(const trader::MarketUpdate& update, LoopFlavor flavor) {
    if (flavor == LoopFlavor::Backtest) {
        KN_LOG_INFO(log_target, "Received market update: {} & {}", debug_arg(update.first), debug_arg(update.second));
    } else {
        KN_LOG_INFO(log_target, "Received market update: {}(equity) and {}(available_balance)", debug_arg(update.first),
                    debug_arg(update.second));
    }
}

void log_trader_event(const trader::ActiveOrderList& orders, LoopFlavor) {
    KN_LOG_INFO(log_target, "Received active orders: {}", debug_arg(orders));
}

// Sends the event to the overload for its own type. An alternative of `TraderEvent` without such
// an overload could still compile: it would convert back to a `TraderEvent` and call this function
// again without end. A new alternative therefore needs an overload above first.
void log_trader_event(const trader::TraderEvent& event, LoopFlavor flavor) {
    std::visit([flavor](const auto& value) { log_trader_event(value, flavor); }, event);
}

const char* event_handler_name(const trader::TraderEvent& event) {
    // Indexed by the variant's position, so the names must stand in the order of the alternatives
    // of `TraderEvent`: index 0 gives "on_order_update", index 3 "on_active_order_interval".
    constexpr const char* names[] = {"on_order_update", "on_trade", "on_market_update", "on_active_order_interval"};
    return names[event.index()];
}

// Picks the handler method by the event's type and returns its awaitable without waiting for it,
// so the caller can put a time limit on it. This is a plain function, not a coroutine: `event` may
// be gone before the awaitable runs, so a handler must not keep references into it. The last
// branch takes whatever type the first three do not name, so a new alternative needs its own
// branch before it.
Awaitable<HandlerResult> call_event_handler(RuntimeHandler& handler, const SendStrategyRequest& send,
                                            trader::TraderEvent event) {
    return std::visit(
        [&]<class Event>(Event& value) -> Awaitable<HandlerResult> {
            if constexpr (std::is_same_v<Event, zq_core::domain::UnifiedOrderUpdate>) {
                return handler.on_order_update(send, std::move(value));
            } else if constexpr (std::is_same_v<Event, records::Trade>) {
                return handler.on_trade(send, std::move(value));
            } else if constexpr (std::is_same_v<Event, trader::MarketUpdate>) {
                return handler.on_market_update(send, value.first, value.second);
            } else {
                return handler.on_active_order_interval(send, std::move(value));
            }
        },
        event);
}

namespace {

// One telling of a live run's order update: the trades its booking published to `on_trade`, then the update to
// `on_order_update`, as a backtest tells a fill; each waited for at most `limit`. A handler's failure is kept in
// `turn`.
Awaitable<void> tell_update(RuntimeHandlerHandle handler, SendStrategyRequest send,
                            zq_core::domain::UnifiedOrderUpdate update, std::shared_ptr<FillTurn> turn,
                            LoopFlavor flavor, platform::async::Duration limit) {
    // `try_recv` does not wait: only trades already queued are told here, and an update that
    // booked none goes straight to `on_order_update`.
    while (auto trade = turn->trades.try_recv()) {
        log_trader_event(*trade, flavor);
        auto trading = call_handler(handler->on_trade(send, std::move(*trade)), limit, "on_trade");
        auto traded = co_await std::move(trading);
        if (!traded) {
            // The coroutine returns nothing, so its error travels through `turn`, where
            // `order_update_loop` picks it up after the join. A failed trade ends the telling:
            // neither the trades still queued nor the update itself is told.
            turn->failed = std::move(traded.error());
            co_return;
        }
    }
    auto call = call_handler(handler->on_order_update(send, std::move(update)), limit, "on_order_update");
    auto result = co_await std::move(call);
    if (!result) turn->failed = std::move(result.error());
}

}  // namespace

// Waits for a telling that outlived the loop which spawned it, so that a fill begun before a stop
// is told to its end. It returns at once for a null `turn` or when `telling` holds no task. `turn`
// is a reference, so the caller must keep it alive across the wait.
Awaitable<void> finish_telling(const std::shared_ptr<FillTurn>& turn) {
    if (turn && turn->telling.valid()) co_await turn->telling.join();
}

// Takes one update at a time: skips it if its status books nothing, sends it as a
// `HandleOrderUpdate` request if `notify_strategy` is set, then tells the strategy. With a `turn`,
// a task of its own tells the queued trades and then the update; without one, `on_order_update` is
// called directly. The next update is received only after this one was told or timed out. The loop
// returns only with an error, from the channel or from a handler.
Awaitable<RuntimeResult<void>> order_update_loop(trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>& receiver,
                                                 RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                 LoopFlavor flavor, bool notify_strategy,
                                                 platform::async::Duration handler_timeout,
                                                 std::shared_ptr<FillTurn> turn) {
    PushLag lag;
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(channel_failure(
                "Channel for order updates from exchange had been closed unexpectedly: ", next.error()));
        }
        // Measured before the status test below, so updates that are skipped there count towards
        // the lag too.
        if (next->received.at) lag.taken(*next->received.at, PushLag::Clock::now(), receiver.len());
        if (trader::is_exit_life_cycle(next->status)) {
            // A take-profit or stop-loss waiting for its trigger, or ended without one: nothing filled, nothing to
            // book or to tell the strategy (a backtest's trader refuses such updates too).
            KN_LOG_DEBUG(log_target, "Order update of order {} not handed to on_order_update: {} books nothing",
                         next->exchange_order_id, zq_core::domain::name(next->status));
            continue;
        }
        log_trader_event(*next, flavor);
        // A copy, kept while the booking below is awaited: the update has already left the
        // channel, so after a stop at that point `count_undelivered` can find it only here.
        if (turn) turn->in_hand = *next;
        if (notify_strategy) {
            StrategyRequest request{request::HandleOrderUpdate{Uuid::new_v4(), *next}};
            auto asking = send->send_in_turn(std::move(request));
            // The answer is awaited before the telling starts, since `tell_update` takes only
            // trades that are already queued. A failed request is logged and the update is still
            // told.
            auto answer = co_await std::move(asking);
            (void)utils::log_error(std::move(answer));
        }
        if (turn) {
            // The update and the trades its booking published, as one telling that a stop does not cut in two,
            // before the next update is booked.
            const auto executor = co_await platform::async::asio::this_coro::executor;
            // The task gets the handler, the sender and `turn` by value, so it does not depend on
            // this loop's frame. `*next` is moved into it and must not be read afterwards.
            turn->telling = platform::async::spawn_owned(
                executor, tell_update(handler, send, std::move(*next), turn, flavor, handler_timeout),
                "order update telling");
            // Cleared after the spawn with no await in between, so a stop finds the update either
            // in hand or in the telling, never in both.
            turn->in_hand.reset();  // told to its end, whatever stops the run now
            co_await turn->telling.join();
            if (auto failed = std::exchange(turn->failed, std::nullopt)) co_return std::unexpected(std::move(*failed));
            continue;
        }
        auto call = call_handler(handler->on_order_update(send, std::move(*next)), handler_timeout, "on_order_update");
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
    }
}

// Collects what a stopped loop left behind, oldest first: the update in hand, then those still
// queued. With one in hand and two queued, `left` gets three, less any whose status books nothing.
// It empties both places, so it belongs after the loop has ended.
void count_undelivered(trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>& receiver,
                       const std::shared_ptr<FillTurn>& turn, trader::UndeliveredUpdates& left) {
    if (turn && turn->in_hand) left.add(*std::exchange(turn->in_hand, std::nullopt));
    while (auto update = receiver.try_recv()) {
        // What the loop would not have handed over either: nothing of it is the strategy's to know.
        if (!trader::is_exit_life_cycle(update->status)) left.add(*update);
    }
}

void report_undelivered(const trader::UndeliveredUpdates& left) {
    if (left.empty()) return;
    KN_LOG_WARN(log_target,
                "The run stopped with {} received from the exchange and not delivered to on_order_update: read "
                "them back from the exchange (its order history and executions) after a restart",
                left.text());
}

// Waits for `on_trade` before taking the next trade, so the strategy gets trades one at a time and
// in the order received. A timeout does not end the loop; a handler's error or a failed receive
// does.
Awaitable<RuntimeResult<void>> trade_loop(trader::EventReceiver<records::Trade> receiver, RuntimeHandlerHandle handler,
                                          SendStrategyRequest send, LoopFlavor flavor,
                                          platform::async::Duration handler_timeout) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(
                channel_failure("Channel for trades from exchange has been closed unexpectedly: ", next.error()));
        }
        log_trader_event(*next, flavor);
        auto call = call_handler(handler->on_trade(send, std::move(*next)), handler_timeout, "on_trade");
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
    }
}

Awaitable<RuntimeResult<void>> market_update_loop(trader::EventReceiver<trader::MarketUpdate> receiver,
                                                  RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                  LoopFlavor flavor, platform::async::Duration handler_timeout) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(channel_failure(
                "Channel for market updates from exchange has been closed unexpectedly: ", next.error()));
        }
        log_trader_event(*next, flavor);
        // The names refer into `next`, which stays alive in this frame until the handler call is
        // over.
        auto& [equity, available_balance] = *next;
        auto call = call_handler(handler->on_market_update(send, equity, available_balance), handler_timeout,
                                 "on_market_update");
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
    }
}

Awaitable<RuntimeResult<void>> active_order_loop(trader::EventReceiver<trader::ActiveOrderList> receiver,
                                                 RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                 platform::async::Duration handler_timeout) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            co_return std::unexpected(channel_failure(
                "Active order interval channel from exchange has been closed unexpectedly: ", next.error()));
        }
        // The flavor has no effect here: the overload for active orders ignores it.
        log_trader_event(*next, LoopFlavor::Live);
        auto call = call_handler(handler->on_active_order_interval(send, std::move(*next)), handler_timeout,
                                 "on_active_order_interval");
        auto result = co_await std::move(call);
        if (!result) co_return std::unexpected(std::move(result.error()));
    }
}

// Unlike the loops above, it returns no error: a lagging channel, an ended one and a failing
// handler are each logged, so trouble with copy trading does not end the run.
Awaitable<RuntimeResult<void>> copy_trade_loop(CopyTradeFeed& feed, RuntimeHandlerHandle handler,
                                               SendStrategyRequest send, platform::async::Duration handler_timeout) {
    for (;;) {
        auto next = co_await feed.updates.recv();
        if (!next) {
            const auto error = next.error();
            if (error.kind == platform::async::RecvError::Kind::Lagged) {
                // A lag leaves the receiver usable, so the loop reports what was lost and goes on
                // with the updates that remain.
                const auto dropped = feed.drops->take();
                KN_LOG_ERROR(
                    log_target,
                    "Could not receive CopyTradeUpdate from server: {}: on_copy_trade_update fell more than {} "
                    "updates behind, and the oldest were dropped{}{}",
                    error.debug(), feed.drops->capacity(), dropped.empty() ? "" : ": ", dropped.text());
                continue;
            }
            KN_LOG_ERROR(log_target, "Could not receive CopyTradeUpdate from server: {}", error.debug());
            // The copy-trading server has ended (a bind failure, its own end): the run goes on without copy
            // trading, as one without a server.
            co_await platform::async::StopToken().wait();
        }
        KN_LOG_INFO(log_target, "[COPY_TRADE] Received copy trade update: {}", debug_arg(*next));
        auto call = call_handler(handler->on_copy_trade_update(send, std::move(*next)), handler_timeout,
                                 "on_copy_trade_update");
        auto result = co_await std::move(call);
        if (!result) {
            KN_LOG_ERROR(log_target, "Failed to process `on_copy_trade_update`: {}", result.error().message());
        }
    }
}

void report_unhandled_copy_trades(CopyTradeFeed& feed) {
    FollowerTally left;
    for (;;) {
        auto next = feed.updates.try_recv();
        if (next) {
            // A lag means only that older updates were dropped, and newer ones may still follow
            // it. Just the other errors, such as an empty channel, end the drain.
            left.add(*next);
        } else if (next.error().kind != platform::async::TryRecvError::Kind::Lagged) {
            break;
        }
    }
    // Dropped updates are tallied apart from the unread ones in `left`, so each group gets its own
    // line and neither is counted twice.
    const auto dropped = feed.drops->take();
    if (!left.empty()) {
        KN_LOG_WARN(log_target, "The run ended with {} copy-trade updates not handled by on_copy_trade_update: {}",
                    left.total(), left.text());
    }
    if (!dropped.empty()) {
        KN_LOG_WARN(log_target, "The run ended with {} copy-trade updates dropped unread: {}", dropped.total(),
                    dropped.text());
    }
}

}  // namespace kestrelon::runtime
