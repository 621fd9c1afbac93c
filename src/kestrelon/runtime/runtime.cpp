#include "kestrelon/runtime/runtime.h"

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

constexpr std::string_view log_target = "kestrelon::runtime";

using detail::failure;
using detail::live_params;
using detail::prepare;
using platform::async::race;
using platform::async::RaceStart;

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

class RunScope {
public:
    explicit RunScope(std::shared_ptr<detail::InterruptHub> hub) : hub(std::move(hub)) {}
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

void Runtime::interrupt() {
    std::shared_ptr<platform::async::StopSource> current;
    {
        std::lock_guard lock(interrupt_hub_->mutex);
        current = interrupt_hub_->current;
    }
    if (current) current->fire();
}

Awaitable<RuntimeResult<void>> Runtime::start(platform::async::StopToken interrupted) {
    const RuntimeMode mode = this->mode();
    const auto* backtest = std::get_if<BacktestParams>(&params_);
    if (backtest && backtest->params.end_date <= backtest->params.start_date) {
        co_return failure<void>(std::string(kBacktestSpanError));
    }
    KN_LOG_INFO(log_target, "Starting {} Runtime on {}...", mode_name(mode),
                platform::text::display_arg(exchange_of(params_)));

    // Everything of this run (its handlers' StrategyTraders among them) asks the strategy through a sender
    // that refuses every request once the run is over, whichever way `start` ends.
    const SendStrategyRequest send = send_strategy_request_->for_run();
    struct EndRunSender {
        const StrategyRequestSender& sender;
        ~EndRunSender() { sender.end_run(); }
    } end_run_sender{*send};

    auto [runtime_stop_tx, runtime_stop_rx] = platform::async::oneshot<std::monostate>();
    auto [server_stop_tx, server_stop_rx] = platform::async::oneshot<std::monostate>();
    auto [heartbeat_stop_tx, heartbeat_stop_rx] = platform::async::oneshot<std::monostate>();

    // Every way out of `start` fires `run_ended`, which makes the interrupt task fire the stop signals.
    auto ctrl_c = std::make_shared<platform::async::StopSource>();
    RunScope scope(interrupt_hub_);
    {
        std::lock_guard lock(interrupt_hub_->mutex);
        interrupt_hub_->current = ctrl_c;
    }
    auto executor = co_await platform::async::asio::this_coro::executor;
    platform::async::spawn(
        executor,
        interrupt_task(shutdown_rx_, ctrl_c, std::move(interrupted), scope.run_ended.token(),
                       std::move(runtime_stop_tx), std::move(server_stop_tx), std::move(heartbeat_stop_tx)),
        "interrupt task");
    platform::async::spawn(executor, heartbeat_task(std::move(heartbeat_stop_rx), services_.timings.heartbeat_period),
                           "heartbeat task");

    std::optional<BroadcastReceiver<CopyTradeUpdate>> copy_trade_rx;  // Live runs only
    std::optional<StopReceiver> unused_server_stop;
    if (mode == RuntimeMode::Live) {
        if (!services_.copy_trade_server) co_return failure<void>("A Live run needs a copy-trading server");
        auto server = services_.copy_trade_server(executor, served_requests_.subscribe(), *live_params(params_),
                                                  services_.exchange_trader);
        auto subscribing = server->subscribe_copy_trade_updates();
        copy_trade_rx.emplace(co_await std::move(subscribing));
        platform::async::spawn(executor, server_task(std::move(server_stop_rx), std::move(server)), "server task");
    } else {
        unused_server_stop.emplace(std::move(server_stop_rx));
    }

    // The loops listen from here on, so nothing published during `on_init` and the warm-up is lost.
    auto order_updates = order_update_rx_.resubscribe();
    auto trades = trade_rx_.resubscribe();
    auto market_updates = market_update_rx_.resubscribe();
    auto active_orders = active_order_rx_.resubscribe();
    // A backtest delivers its trader's events itself, in publication order, between its rows.
    std::optional<BroadcastReceiver<trader::TraderEvent>> backtest_events;
    if (backtest && in_order_rx_) backtest_events = in_order_rx_->resubscribe();

    auto preparing = prepare(handler_, send, services_.market_data, params_, services_.timings.handler_timeout);
    auto stop_before_loops = stop_fired(runtime_stop_rx);
    auto prepared = co_await race(RaceStart::Random, std::move(stop_before_loops), std::move(preparing));
    if (prepared.index() == 0) {
        KN_LOG_INFO(log_target, "Shutting down runtime...");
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
    auto stop_wait = stop_fired(runtime_stop_rx);

    const auto limit = services_.timings.handler_timeout;
    if (backtest && backtest_events) {
        context.trader_events = std::move(backtest_events);
        auto replay = backtest_replay(std::move(context), backtest->params);
        auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(replay));
        co_return outcome_of(outcome);
    }
    if (backtest) {
        auto replay = backtest_replay(std::move(context), backtest->params);
        auto order_loop =
            order_update_loop(std::move(order_updates), handler_, send, LoopFlavor::Backtest, false, limit);
        auto trade = trade_loop(std::move(trades), handler_, send, LoopFlavor::Backtest, limit);
        auto market = market_update_loop(std::move(market_updates), handler_, send, LoopFlavor::Backtest, limit);
        auto active = active_order_loop(std::move(active_orders), handler_, send, limit);
        auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(replay), std::move(order_loop),
                                     std::move(trade), std::move(market), std::move(active));
        co_return outcome_of(outcome);
    }

    std::vector<std::string> topics = live->candle_topics;
    topics.insert(topics.end(), live->datasource_topics.begin(), live->datasource_topics.end());
    auto data = market_data_loop(std::move(context), std::move(topics));
    auto order_loop = order_update_loop(std::move(order_updates), handler_, send, LoopFlavor::Live,
                                        mode != RuntimeMode::Paper, limit);
    auto trade = trade_loop(std::move(trades), handler_, send, LoopFlavor::Live, limit);
    auto market = market_update_loop(std::move(market_updates), handler_, send, LoopFlavor::Live, limit);
    auto active = active_order_loop(std::move(active_orders), handler_, send, limit);
    if (!copy_trade_rx) {
        // Without a copy-trading server there are no copy-trade updates to wait for.
        auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(data), std::move(order_loop),
                                     std::move(trade), std::move(market), std::move(active));
        co_return outcome_of(outcome);
    }
    auto copy_trades = copy_trade_loop(std::move(*copy_trade_rx), handler_, send, limit);
    auto outcome = co_await race(RaceStart::Random, std::move(stop_wait), std::move(data), std::move(order_loop),
                                 std::move(trade), std::move(market), std::move(active), std::move(copy_trades));
    co_return outcome_of(outcome);
}

}  // namespace kestrelon::runtime
