#include "kestrelon/runtime/runtime.h"

#include <utility>

#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/runtime_races.h"
#include "kestrelon/runtime/runtime_steps.h"
#include "kestrelon/runtime/service_tasks.h"
#include "platform/async/oneshot.h"
#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

using detail::failure;
using detail::live_params;
using detail::prepare;
using platform::async::race;
using platform::async::RaceStart;
using platform::async::TaskHandle;

// Chooses the result of the final wait: success after the stop signal, else the loop's own result.
template <class Outcome>
RuntimeResult<void> outcome_of(Outcome& outcome) {
    if (outcome.index() == 0) {
        KN_LOG_INFO(log_target, "Shutting down runtime...");
        return {};
    }
    return std::visit(
        [](auto& branch) -> RuntimeResult<void> {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(branch)>, std::monostate>) {
                return {};
            } else {
                return std::move(branch);
            }
        },
        outcome);
}

Awaitable<void> stop_fired(StopReceiver& stop) {
    auto received = co_await stop.recv();
    (void)received;
}

// The receivers the loops of a run read.
struct LoopReceivers {
    trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates;
    trader::EventReceiver<records::Trade> trades;
    trader::EventReceiver<trader::MarketUpdate> market_updates;
    trader::EventReceiver<trader::ActiveOrderList> active_orders;
    CopyTradeFeed* copy_trades = nullptr;  // Live runs only
};

// Builds the copy-trading server of a Live run and serves it on its own task (`serving`) until `stop`; the receiver
// of its followers' updates. A server that cannot listen fails the run's start with its reason. `account`: the one
// the run trades on, which no follower may trade on.
Awaitable<RuntimeResult<CopyTradeFeed>> start_copy_trading(platform::async::Executor executor,
                                                           const RuntimeServices& services,
                                                           BroadcastReceiver<LeaderEvent> requests,
                                                           records::LiveStrategyParams leader,
                                                           std::optional<std::string> account, StopReceiver stop,
                                                           std::optional<TaskHandle>& serving) {
    if (!services.copy_trade_server) co_return failure<CopyTradeFeed>("A Live run needs a copy-trading server");
    auto server = services.copy_trade_server(executor, std::move(requests), std::move(leader), std::move(account),
                                             services.exchange_trader);
    auto listening = server->listen();
    if (auto listened = co_await std::move(listening); !listened) {
        co_return failure<CopyTradeFeed>("The copy-trading server cannot start: " + listened.error().message());
    }
    auto subscribing = server->subscribe_copy_trade_updates();
    auto updates = co_await std::move(subscribing);
    serving = platform::async::spawn_owned(executor, server_task(std::move(stop), std::move(server)), "server task");
    co_return updates;
}

// The end of a backtest whose replay ended (`replayed`) or was stopped (none): its records are written here, once,
// after the race that ran the replay, so that nothing stops the write half way and no stop writes them again. A run
// whose passes had all ended writes them all, whenever the stop came; one stopped before (`stopped`) or failing
// writes those of its finished passes, as a failing pass does.
Awaitable<RuntimeResult<void>> end_backtest(const SendStrategyRequest& send,
                                            const std::optional<statistics::RecordsPlace>& place,
                                            const std::shared_ptr<BacktestProgress>& progress,
                                            std::optional<RuntimeResult<void>> replayed,
                                            const statistics::RunStopped& run_stopped, bool& stopped) {
    if (progress->ended) co_return co_await write_records(send, place, progress->candles, std::nullopt, run_stopped);
    if (!replayed) stopped = true;
    if (progress->finished > 0) {
        (void)co_await write_records(send, place, progress->candles, progress->finished, run_stopped);
    }
    co_return replayed ? std::move(*replayed) : RuntimeResult<void>{};
}

// A backtest until its replay or one of its loops ends, or `stop` fires (see `end_backtest`). A replay that delivers
// the trader's events itself (`context.trader_events`) runs alone.
Awaitable<RuntimeResult<void>> run_backtest(DataLoopContext context, LoopReceivers receivers,
                                            records::BacktestStrategyParams params, StopReceiver& stop,
                                            statistics::RunStopped run_stopped, bool& stopped) {
    const SendStrategyRequest send = context.send;
    const auto place = context.records;
    auto progress = std::make_shared<BacktestProgress>();
    auto stop_wait = stop_fired(stop);
    if (context.trader_events) {
        auto replay = backtest_replay(std::move(context), std::move(params), progress);
        auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(replay));
        std::optional<RuntimeResult<void>> replayed;
        if (outcome.index() == 0) send->stop();  // nothing new is placed; the records are still written
        if (outcome.index() == 1) replayed = std::move(std::get<1>(outcome));
        co_return co_await end_backtest(send, place, progress, std::move(replayed), run_stopped, stopped);
    }
    const RuntimeHandlerHandle handler = context.handler;
    const auto limit = context.handler_timeout;
    auto replay = backtest_replay(std::move(context), std::move(params), progress);
    auto order_loop = order_update_loop(receivers.order_updates, handler, send, LoopFlavor::Backtest, false, limit);
    auto trade = trade_loop(std::move(receivers.trades), handler, send, LoopFlavor::Backtest, limit);
    auto market = market_update_loop(std::move(receivers.market_updates), handler, send, LoopFlavor::Backtest, limit);
    auto active = active_order_loop(std::move(receivers.active_orders), handler, send, limit);
    auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(replay), std::move(order_loop),
                                 std::move(trade), std::move(market), std::move(active));
    if (outcome.index() > 1) co_return outcome_of(outcome);  // a loop that failed
    if (outcome.index() == 0) send->stop();                  // nothing new is placed; the records are still written
    std::optional<RuntimeResult<void>> replayed;
    if (outcome.index() == 1) replayed = std::move(std::get<1>(outcome));
    co_return co_await end_backtest(send, place, progress, std::move(replayed), run_stopped, stopped);
}

// The end of a live run's loops, however it came: nothing new reaches the exchange from now on, the order update
// being told (its trades' on_trade, then its on_order_update) is told to its end, and what the order-update loop had
// not delivered goes to `left`.
Awaitable<void> end_live_run(const SendStrategyRequest& send, const std::shared_ptr<FillTurn>& turn,
                             trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>& order_updates,
                             trader::UndeliveredUpdates& left) {
    send->stop();
    co_await finish_telling(turn);
    count_undelivered(order_updates, turn, left);
}

// A live run (Live, LiveTestnet or Paper) until the market-data stream or one of the loops ends, or `stop` fires.
// What its order-update loop had not delivered then goes to `left`.
Awaitable<RuntimeResult<void>> run_live(DataLoopContext context, LoopReceivers receivers,
                                        records::LiveStrategyParams params, RuntimeMode mode, StopReceiver& stop,
                                        trader::UndeliveredUpdates& left) {
    auto stop_wait = stop_fired(stop);
    const RuntimeHandlerHandle handler = context.handler;
    const SendStrategyRequest send = context.send;
    const auto limit = context.handler_timeout;
    std::vector<std::string> topics = params.candle_topics;
    topics.insert(topics.end(), params.datasource_topics.begin(), params.datasource_topics.end());
    auto data = market_data_loop(std::move(context), std::move(topics));
    // Live and LiveTestnet book each fill's trade in the HandleOrderUpdate of its update: the order-update loop
    // hands it to on_trade before the update's on_order_update (FillTurn), and the trade loop reads a channel that
    // stays silent (held open here for as long as the loops run).
    const bool notify_strategy = mode != RuntimeMode::Paper;
    trader::EventChannel<records::Trade> silent(1);
    std::shared_ptr<FillTurn> turn;
    if (notify_strategy) {
        turn = std::make_shared<FillTurn>(FillTurn{std::move(receivers.trades)});
        receivers.trades = silent.subscribe();
    }
    auto order_loop =
        order_update_loop(receivers.order_updates, handler, send, LoopFlavor::Live, notify_strategy, limit, turn);
    auto trade = trade_loop(std::move(receivers.trades), handler, send, LoopFlavor::Live, limit);
    auto market = market_update_loop(std::move(receivers.market_updates), handler, send, LoopFlavor::Live, limit);
    auto active = active_order_loop(std::move(receivers.active_orders), handler, send, limit);
    if (!receivers.copy_trades) {
        // Without a copy-trading server there are no copy-trade updates to wait for.
        auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(data), std::move(order_loop),
                                     std::move(trade), std::move(market), std::move(active));
        co_await end_live_run(send, turn, receivers.order_updates, left);
        co_return outcome_of(outcome);
    }
    auto copy_trades = copy_trade_loop(*receivers.copy_trades, handler, send, limit);
    auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(data), std::move(order_loop),
                                 std::move(trade), std::move(market), std::move(active), std::move(copy_trades));
    co_await end_live_run(send, turn, receivers.order_updates, left);
    co_return outcome_of(outcome);
}

// The running `start` as `Runtime::interrupt` finds it: `own` is its interrupt while the scope lasts.
class RunScope {
public:
    RunScope(std::shared_ptr<detail::InterruptHub> hub, std::shared_ptr<RunInterrupt> own) : hub(std::move(hub)) {
        std::lock_guard lock(this->hub->mutex);
        this->hub->current = std::move(own);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    std::shared_ptr<detail::InterruptHub> hub;
    platform::async::StopSource run_ended;  // fires when `start` exits in any way
    ~RunScope() {
        std::lock_guard lock(hub->mutex);
        hub->current.reset();
    }
};

}  // namespace

void Runtime::interrupt(Interruption why) {
    std::shared_ptr<RunInterrupt> current;
    {
        std::lock_guard lock(interrupt_hub_->mutex);
        current = interrupt_hub_->current;
    }
    if (current) current->fire(why);
}

// The stop signals of a run, fired by its interrupt task.
struct Runtime::RunStops {
    StopReceiver runtime;
    StopReceiver server;
};

Awaitable<RuntimeResult<void>> Runtime::start(std::shared_ptr<RunInterrupt> interrupted) {
    const auto* backtest = std::get_if<BacktestParams>(&params_);
    if (backtest && backtest->params.end_date <= backtest->params.start_date) {
        co_return failure<void>(std::string(kBacktestSpanError));
    }
    if (trader_closed_) co_return failure<void>(std::string(kLiveRunEnded));
    // A backtest's records go to the working directory it starts in, under a name of the run's own; a directory
    // that cannot take them says so before anything is downloaded or replayed.
    std::optional<statistics::RecordsPlace> records;
    if (backtest) {
        auto place = statistics::records_place();
        if (!place) co_return failure<void>(std::move(place.error()));
        records = std::move(*place);
    }
    KN_LOG_INFO(log_target, "Starting {} Runtime on {}...", mode_name(mode()),
                platform::text::display_arg(exchange_of(params_)));
    auto executor = co_await platform::async::asio::this_coro::executor;

    // This run's strategy-request task: the one `create` spawned for the first run, a new one for each later run.
    // Everything of the run (its handlers' StrategyTraders among them) asks the strategy through its sender, which
    // refuses every request once the run is over, whichever way `start` ends.
    detail::RunRequests requests = first_run_requests_ ? std::move(*first_run_requests_) : serve_requests(executor);
    first_run_requests_.reset();
    const SendStrategyRequest send = requests.send;
    struct EndRunSender {
        const StrategyRequestSender& sender;
        ~EndRunSender() { sender.end_run(); }
    } end_run_sender{*send};

    auto [runtime_stop_tx, runtime_stop_rx] = platform::async::oneshot<std::monostate>();
    auto [server_stop_tx, server_stop_rx] = platform::async::oneshot<std::monostate>();
    auto [heartbeat_stop_tx, heartbeat_stop_rx] = platform::async::oneshot<std::monostate>();
    RunStops stops{std::move(runtime_stop_rx), std::move(server_stop_rx)};

    // Every way out of `start` fires `run_ended`, which makes the interrupt task fire the stop signals.
    auto own = std::make_shared<RunInterrupt>();
    RunScope scope(interrupt_hub_, own);
    TaskHandle interrupt = platform::async::spawn_owned(
        executor,
        interrupt_task(std::move(requests.shutdown), own, interrupted, scope.run_ended.token(),
                       std::move(runtime_stop_tx), std::move(server_stop_tx), std::move(heartbeat_stop_tx)),
        "interrupt task");
    TaskHandle heartbeat = platform::async::spawn_owned(
        executor, heartbeat_task(std::move(heartbeat_stop_rx), services_.timings.heartbeat_period), "heartbeat task");
    std::optional<TaskHandle> server;          // Live runs only
    std::optional<CopyTradeFeed> copy_trades;  // Live runs only: read until the server has ended

    bool stopped = false;  // a backtest was stopped before its end
    // Asked on the writer's thread while a backtest's write waits for its turn at "performance.json".
    statistics::RunStopped run_stopped = [own, interrupted] {
        return own->fired() || (interrupted && interrupted->fired());
    };
    trader::UndeliveredUpdates undelivered;  // live runs: what the loops left of the trader's order updates
    auto running =
        run(send, stops, server, copy_trades, undelivered, std::move(records), std::move(run_stopped), stopped);
    RuntimeResult<void> result = co_await std::move(running);
    // A signal or a cancellation that stopped a backtest before its end is its result: nothing says it ended.
    if (result && stopped) {
        if (interrupted && interrupted->fired()) {
            result = failure<void>(backtest_stopped_text(interrupted->why()));
        } else if (own->fired()) {
            result = failure<void>(backtest_stopped_text(own->why()));
        }
    }

    // The run is over: what it started ends before `start` returns, so that a kept runtime holds no thread,
    // socket or task and the run's last log lines come before the caller goes on. The request task serves what
    // was sent already and ends, telling the interrupt task, which stops the heartbeat and the server.
    send->end_run();
    scope.run_ended.fire();
    co_await requests.task.join();
    co_await interrupt.join();
    co_await heartbeat.join();
    if (server) co_await server->join();
    // What the followers did until the server ended (a stopped follower's closes filling as it winds down) and the
    // handler did not take is said per follower.
    if (copy_trades) report_unhandled_copy_trades(*copy_trades);
    if (services_.market_data) co_await services_.market_data->release();
    // Nothing of the run asks the trader any more: it lets go of its streams and connections (an exchange trader's;
    // the local trader keeps none), and a live runtime, whose trader was built with it, runs no more.
    co_await trader_->close();
    // What the exchange pushed that reached the run and not the strategy, its trader's order stream's share with it
    // (what the loops left, then what its stream held or published after them).
    undelivered.add(trader_->undelivered_updates());
    report_undelivered(undelivered);
    trader_closed_ = mode() == RuntimeMode::Live || mode() == RuntimeMode::LiveTestnet;
    co_return result;
}

Awaitable<RuntimeResult<void>> Runtime::run(SendStrategyRequest send, RunStops& stops,
                                            std::optional<TaskHandle>& server,
                                            std::optional<CopyTradeFeed>& copy_trades,
                                            trader::UndeliveredUpdates& undelivered,
                                            std::optional<statistics::RecordsPlace> records,
                                            statistics::RunStopped run_stopped, bool& stopped) {
    const RuntimeMode mode = this->mode();
    const auto* backtest = std::get_if<BacktestParams>(&params_);
    auto executor = co_await platform::async::asio::this_coro::executor;
    std::optional<StopReceiver> unused_server_stop;
    if (mode == RuntimeMode::Live) {
        auto starting = start_copy_trading(executor, services_, served_requests_.subscribe(), *live_params(params_),
                                           account_, std::move(stops.server), server);
        auto started = co_await std::move(starting);
        if (!started) co_return std::unexpected(std::move(started.error()));
        copy_trades.emplace(std::move(*started));
    } else {
        unused_server_stop.emplace(std::move(stops.server));
    }

    // The first run's loops take the receivers `create` subscribed, holding what the trader published since (a live
    // order stream's updates from its subscription on); a later run's listen from here on. Either way nothing
    // published during `on_init` and the warm-up is lost.
    std::optional<detail::TraderReceivers> first = std::exchange(first_run_receivers_, std::nullopt);
    LoopReceivers receivers =
        first
            ? LoopReceivers{std::move(first->order_updates), std::move(first->trades), std::move(first->market_updates),
                            std::move(first->active_orders), copy_trades ? &*copy_trades : nullptr}
            : LoopReceivers{order_update_rx_.subscribe(), trade_rx_.subscribe(), market_update_rx_.subscribe(),
                            active_order_rx_.subscribe(), copy_trades ? &*copy_trades : nullptr};
    // A backtest delivers its trader's events itself, in publication order, between its rows.
    std::optional<BroadcastReceiver<trader::TraderEvent>> backtest_events;
    if (backtest && in_order_) backtest_events = in_order_->subscribe();

    // The trader's symbol information is fixed when it is built.
    PriceTicks price_ticks(trader_->state().symbol_info.begin(), trader_->state().symbol_info.end());
    auto preparing = prepare(handler_, send, services_.market_data, params_, services_.timings.handler_timeout,
                             price_ticks, services_.present ? services_.present : machine_present());
    auto stop_before_loops = stop_fired(stops.runtime);
    auto prepared = co_await race(RaceStart::Random, std::move(stop_before_loops), std::move(preparing));
    if (prepared.index() == 0) {
        KN_LOG_INFO(log_target, "Shutting down runtime...");
        stopped = backtest != nullptr;
        co_return RuntimeResult<void>{};
    }
    auto& buffers = std::get<1>(prepared);
    if (!buffers) co_return std::unexpected(std::move(buffers.error()));

    const auto* live = live_params(params_);
    DataLoopContext context{services_.market_data,
                            std::move(*buffers),
                            handler_,
                            send,
                            services_.timings.handler_timeout,
                            backtest ? backtest->params.api_key : live->api_key,
                            backtest ? backtest->params.api_secret : live->api_secret};
    context.seat = seat_;
    context.price_ticks = std::move(price_ticks);
    context.history_reask_timeout = services_.timings.history_reask_timeout;
    context.present = services_.present;
    if (backtest) {
        context.trader_events = std::move(backtest_events);
        context.market_clock = market_clock_;
        context.records = std::move(records);
        auto running = run_backtest(std::move(context), std::move(receivers), backtest->params, stops.runtime,
                                    std::move(run_stopped), stopped);
        co_return co_await std::move(running);
    }
    auto running = run_live(std::move(context), std::move(receivers), *live, mode, stops.runtime, undelivered);
    co_return co_await std::move(running);
}

}  // namespace kestrelon::runtime
