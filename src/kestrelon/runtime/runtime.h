#pragma once

// The core runtime of one run: built from its parameters, the strategy's handler table and its services
// (kestrelon::services::default_services() in production), then started.
//
//     auto runtime = co_await Runtime::create(std::move(params), handler, services);  // RuntimeResult<unique_ptr>
//     auto result = co_await (*runtime)->start();                                     // until the run ends
//     (*runtime)->interrupt(Interruption::Sigterm);                                   // from any thread
//
// `create` builds the trader of the mode, subscribes to its events, builds and initialises the strategy and
// spawns the first run's strategy-request task, which serves the strategy's requests from then on: the runtime
// reaches the strategy only through the run's request sender. `start` runs the warm-up and the loops of the mode
// until the first of them ends, or until the run is interrupted (`interrupt()`, or the caller's interrupt: Ctrl-C,
// SIGTERM, a cancellation; interruption.h) or the strategy-request
// task stops; it is not run twice at once (the Python binding holds a lock around it). When `start` ends (its end,
// an error), everything the run started has ended before it returns: the run's request sender refuses every call
// from then on ("the run has ended"), the strategy-request task has served what was sent and ended ("Strategy
// request channel closed, shutting down..."), the heartbeat, interrupt and server tasks have ended (the server's
// followers closed), the market-data service holds no connection (its streams closed, its history client too), and
// the trader is closed (`RuntimeTrader::close`: an exchange trader's streams and connections are gone). A later
// `start` spawns a strategy-request task of its own; the strategy and its trader stay with the runtime until it is
// destroyed. A runtime whose trader was closed with its connections (Live, LiveTestnet) does not run again: a later
// `start` fails with kLiveRunEnded. A caller dropping `start` stops the same tasks without waiting for them.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kestrelon/runtime/interruption.h"
#include "kestrelon/runtime/runtime_handler.h"
#include "kestrelon/runtime/runtime_params.h"
#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/statistics/records_files.h"
#include "kestrelon/trader/runtime_trader.h"
#include "platform/async/broadcast.h"
#include "platform/async/mutex.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "platform/async/task.h"

namespace kestrelon::runtime {

// What `start` fails with once a live run of the runtime has ended.
inline constexpr std::string_view kLiveRunEnded =
    "This Runtime's live run has ended and its exchange connections are closed: connect a new Runtime to trade again";

namespace detail {
// Connects `Runtime::interrupt` with the interrupt task of the running `start`.
struct InterruptHub {
    std::mutex mutex;
    std::shared_ptr<RunInterrupt> current;  // the running start's own interrupt
};

// The receivers of the trader's events that `create` subscribed, which the first run's loops take: what the trader
// publishes between `create` and that `start` (a live trader's order stream delivers from its subscription on)
// reaches that run.
struct TraderReceivers {
    trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates;
    trader::EventReceiver<records::Trade> trades;
    trader::EventReceiver<trader::MarketUpdate> market_updates;
    trader::EventReceiver<trader::ActiveOrderList> active_orders;
};

// The strategy-request task of one run and the run's ends of it.
struct RunRequests {
    SendStrategyRequest send;
    platform::async::QueueReceiver<std::monostate> shutdown;  // the task's one value when it stops
    platform::async::TaskHandle task;
};
}  // namespace detail

class Runtime {
public:
    static Awaitable<RuntimeResult<std::unique_ptr<Runtime>>> create(RuntimeParams params, RuntimeHandlerHandle handler,
                                                                     RuntimeServices services);

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    // Runs the run until it ends: success after an interrupt or the strategy-request task's shutdown,
    // otherwise the error of `on_init`, the warm-up or the loop that ended. A backtest that an interrupt stopped
    // before its end fails with `backtest_stopped_text`, once the records of its finished passes are written.
    // `interrupted` is the caller's own interrupt (the Python binding's: Ctrl-C, SIGTERM, a cancelled start): firing
    // it acts as `interrupt()` does, its reason logged, and one fired before this start got going still counts.
    Awaitable<RuntimeResult<void>> start(std::shared_ptr<RunInterrupt> interrupted = nullptr);

    // What a signal does to a running `start`: logs WARN the line of `why` ("Received SIGINT, shutting down..."),
    // fires the run's stop signals, and `start` ends (with success, but for a backtest not at its end). Callable
    // from any thread; nothing happens when no `start` is running.
    void interrupt(Interruption why = Interruption::Sigint);

    const RuntimeParams& params() const { return params_; }
    RuntimeMode mode() const { return mode_of(params_); }

private:
    struct RunStops;

    // `create` from the built trader on: its subscriptions, the strategy and the first run's request task.
    static Awaitable<RuntimeResult<std::unique_ptr<Runtime>>> create_with_trader(RuntimeParams params,
                                                                                 RuntimeHandlerHandle handler,
                                                                                 RuntimeServices services,
                                                                                 TraderHandle trader);

    Runtime(RuntimeParams params, RuntimeHandlerHandle handler, RuntimeServices services, TraderHandle trader,
            detail::TraderReceivers receivers, BroadcastSender<LeaderEvent> served_requests,
            std::shared_ptr<StrategySeat> seat);

    // Spawns a run's strategy-request task over the seat (logged at INFO).
    detail::RunRequests serve_requests(platform::async::Executor executor);
    // `start` from the copy-trading server on: the loops of the mode until they end. A Live run's server task is
    // left in `server`, and the feed of its followers' updates in `copy_trades` (read until the server has ended, so
    // that what its followers do as they end is counted among what the run left unhandled); a backtest writes its
    // records at `records` (its wait for the turn at "performance.json" ending once `run_stopped` says so), and sets
    // `stopped` when its stop came before its end.
    Awaitable<RuntimeResult<void>> run(SendStrategyRequest send, RunStops& stops,
                                       std::optional<platform::async::TaskHandle>& server,
                                       std::optional<CopyTradeFeed>& copy_trades,
                                       trader::UndeliveredUpdates& undelivered,
                                       std::optional<statistics::RecordsPlace> records,
                                       statistics::RunStopped run_stopped, bool& stopped);

    RuntimeParams params_;
    RuntimeHandlerHandle handler_;
    RuntimeServices services_;
    TraderHandle trader_;  // the strategy's, closed when a run ends
    // The exchange account the trader trades on (`zq_core::domain::account_of`): Live and LiveTestnet runs whose
    // trader `create` built from their credentials.
    std::optional<std::string> account_;
    bool trader_closed_ = false;  // a live run has ended: its trader's connections are gone
    // The trader's channels: the receivers `create` subscribed, taken by the first `start`; a later run's loops
    // subscribe anew.
    trader::EventSubscription<zq_core::domain::UnifiedOrderUpdate> order_update_rx_;
    trader::EventSubscription<records::Trade> trade_rx_;
    trader::EventSubscription<trader::MarketUpdate> market_update_rx_;
    trader::EventSubscription<trader::ActiveOrderList> active_order_rx_;
    std::optional<detail::TraderReceivers> first_run_receivers_;
    BroadcastSender<LeaderEvent> served_requests_;  // what the copy-trading followers learn of the strategy
    std::shared_ptr<StrategySeat> seat_;
    std::optional<detail::RunRequests> first_run_requests_;  // spawned by `create`, taken by the first `start`
    // The trader's in-order stream: backtests whose trader gives it.
    std::optional<platform::async::BroadcastSubscription<trader::TraderEvent>> in_order_;
    std::shared_ptr<trader::MarketClock> market_clock_;  // backtests whose trader keeps one
    std::shared_ptr<detail::InterruptHub> interrupt_hub_ = std::make_shared<detail::InterruptHub>();
};

}  // namespace kestrelon::runtime
