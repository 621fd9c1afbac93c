/*
 * Builds a runtime in stages: a trader chosen by run mode, the trader's event subscriptions, the
 * strategy over that trader, and last the Runtime object with its request task already started. A
 * stage that fails ends the build with an error, so no Runtime exists before its strategy has
 * initialised. `create` makes the trader and closes it again when a later stage fails;
 * `create_with_trader` does all that follows the trader and also accepts one built elsewhere. The
 * request task and the runtime share the strategy's seat, which the destructor closes.
 */
#include "kestrelon/runtime/runtime.h"

#include "kestrelon/runtime/exchange_keys.h"
#include "kestrelon/runtime/log_target.h"
#include "kestrelon/runtime/runtime_steps.h"
#include "kestrelon/strategy/backtest_strategy.h"
#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/trader/simulator/local_trader.h"
#include "kestrelon/utils/release_memory.h"
#include "platform/async/task.h"
#include "platform/log/log.h"

namespace kestrelon::runtime {

namespace {

using detail::failure;
using detail::live_params;
using zq_core::domain::Environment;
using zq_core::domain::ExchangeCredentials;

// `services.symbol_info`, else the exchange's own source.
trader::SymbolInfoSource symbol_info_of(const RuntimeServices& services, zq_core::domain::Exchange exchange) {
    if (services.symbol_info) return services.symbol_info;
    if (services.exchange_symbol_info) return services.exchange_symbol_info(exchange);
    // With neither service set the source can still be called and fails on each lookup, so the
    // error appears when a symbol is asked for, not while the source is being chosen.
    return [](zq_core::domain::CurrencyPair)
               -> Awaitable<std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError>> {
        co_return failure<zq_core::domain::UnifiedSymbolInfo>("The run's services give no symbol information");
    };
}

// The LocalTrader of a backtest or a paper run.
template <class Params>
Awaitable<RuntimeResult<TraderHandle>> local_trader(Params params, trader::SymbolInfoSource symbols) {
    // Both arguments were taken by value, so they live in this coroutine's frame and do not depend
    // on the caller's objects while the creation is awaited.
    auto creating = trader::LocalTrader::create(std::move(params), std::move(symbols));
    auto created = co_await std::move(creating);
    if (!created) co_return std::unexpected(std::move(created.error()));
    co_return TraderHandle(std::move(*created));
}

// The run's trader; `account` is set to the exchange account of a Live or LiveTestnet run's credentials.
Awaitable<RuntimeResult<TraderHandle>> build_trader(const RuntimeParams& params, const RuntimeServices& services,
                                                    std::optional<std::string>& account) {
    const RuntimeMode mode = mode_of(params);
    if (const auto* backtest = std::get_if<BacktestParams>(&params)) {
        auto building = services.backtest_trader
                            ? services.backtest_trader(backtest->params)
                            : local_trader(backtest->params, symbol_info_of(services, backtest->params.exchange));
        co_return co_await std::move(building);
    }
    // The backtest branch has returned, so the variant holds one of the three modes with live
    // parameters and the pointer is dereferenced unchecked.
    const records::LiveStrategyParams& live = *live_params(params);
    if (mode == RuntimeMode::Paper) {
        auto building = services.paper_trader ? services.paper_trader(live)
                                              : local_trader(live, symbol_info_of(services, live.exchange));
        co_return co_await std::move(building);
    }

    // LiveTestnetParams derives from LiveParams but is an alternative of its own, so
    // `get_if<LiveParams>` yields null for it. Both arms bind to the base, whose `secret_id` and
    // `access_token` are read below without copying.
    const auto& credentials_of = std::get_if<LiveParams>(&params)
                                     ? *std::get_if<LiveParams>(&params)
                                     : static_cast<const LiveParams&>(std::get<LiveTestnetParams>(params));
    // Backtest and Paper have returned by now, so a mode other than Live can only be LiveTestnet.
    const Environment environment = mode == RuntimeMode::Live ? Environment::Mainnet : Environment::Testnet;
    // Each branch below assigns this, so the default value is never used. The order is a
    // precedence: a run that sets both `exchange_keys_path` and `secret_id` reads the file and
    // never calls `exchange_secret`.
    RuntimeResult<ExchangeCredentials> credentials;
    if (live.exchange_keys_path) {
        // A keys file holds one credential, for the run's exchange and environment.
        credentials = read_exchange_keys(*live.exchange_keys_path, mode, live.exchange);
    } else if (credentials_of.secret_id.empty()) {
        credentials = failure<ExchangeCredentials>(
            "The run has no exchange credentials: give `exchange_keys` (the path of a keys file) or `secret_id` and "
            "`access_token` (the account's secret in the management service)");
    } else if (!services.exchange_secret) {
        credentials = failure<ExchangeCredentials>("The management service client is not part of this build yet");
    } else {
        auto asking =
            services.exchange_secret(credentials_of.secret_id, credentials_of.access_token, live.exchange, environment);
        credentials = co_await std::move(asking);
    }
    if (!credentials) co_return std::unexpected(std::move(credentials.error()));
    // Must be read before the credentials are moved into the exchange trader below. It is written
    // even if that trader then fails, but `create` passes it on only after the whole build has
    // succeeded.
    account = zq_core::domain::account_of(*credentials);
    if (!services.exchange_trader) {
        co_return failure<TraderHandle>(
            "The exchange trader of Live and LiveTestnet runs is not part of this build yet");
    }
    auto building = services.exchange_trader(std::move(*credentials), live);
    co_return co_await std::move(building);
}

}  // namespace

// `params` is held by reference across the awaits, so the caller must keep it alive and unmoved
// until the operation completes. Only a live strategy without a notification is created
// asynchronously and can return an error here; the other paths hand back the strategy directly.
Awaitable<RuntimeResult<std::unique_ptr<strategy::Strategy>>> default_strategy(const RuntimeParams& params,
                                                                               TraderHandle trader) {
    if (const auto* backtest = std::get_if<BacktestParams>(&params)) {
        std::unique_ptr<strategy::Strategy> made =
            backtest->notification ? std::make_unique<strategy::BacktestStrategy>(
                                         std::move(trader), backtest->notification, backtest->params)
                                   : std::make_unique<strategy::BacktestStrategy>(std::move(trader), backtest->params);
        co_return made;
    }
    // The spelled-out return type makes the pair hold references into `params` instead of copies.
    // `visit` instantiates the lambda for every alternative, and BacktestParams has another
    // parameter type, so `if constexpr` must keep it from the second branch; its throw is not
    // reached, as a backtest returned above.
    const auto& [notification, live] = std::visit(
        [](const auto& p) -> std::pair<const NotificationHandle&, const records::LiveStrategyParams&> {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(p)>, BacktestParams>) {
                throw std::logic_error("unreachable");
            } else {
                return {p.notification, p.params};
            }
        },
        params);
    if (notification) {
        std::unique_ptr<strategy::Strategy> made =
            strategy::LiveStrategy::new_with_notification(std::move(trader), notification, live);
        co_return made;
    }
    auto creating = strategy::LiveStrategy::create(std::move(trader), live);
    auto created = co_await std::move(creating);
    if (!created) co_return std::unexpected(std::move(created.error()));
    co_return std::unique_ptr<strategy::Strategy>(std::move(*created));
}

// Keeps the receivers whole for the first run and a subscription of each for taking new receivers.
// Members are initialised in declaration order, not in the order of this list, so the four
// subscriptions have to be declared before `first_run_receivers_`, which moves away the receivers
// they are read from.
Runtime::Runtime(RuntimeParams params, RuntimeHandlerHandle handler, RuntimeServices services, TraderHandle trader,
                 detail::TraderReceivers receivers, BroadcastSender<LeaderEvent> served_requests,
                 std::shared_ptr<StrategySeat> seat)
    : params_(std::move(params)),
      handler_(std::move(handler)),
      services_(std::move(services)),
      trader_(std::move(trader)),
      order_update_rx_(receivers.order_updates.subscription()),
      trade_rx_(receivers.trades.subscription()),
      market_update_rx_(receivers.market_updates.subscription()),
      active_order_rx_(receivers.active_orders.subscription()),
      first_run_receivers_(std::move(receivers)),
      served_requests_(std::move(served_requests)),
      seat_(std::move(seat)) {}

Runtime::~Runtime() {
    // A first run never started: its request task ends once its sender is gone.
    if (first_run_requests_) {
        // The end is signalled before the handle is let go. The destructor does not wait for the
        // task, which holds its own shared pointer to the seat and so does not need this object
        // for it.
        first_run_requests_->send->end_run();
        first_run_requests_->task.detach();
    }
    // The strategy and its trader go with the runtime; what they freed goes back to the system.
    seat_->close();
    utils::release_freed_memory();
}

// Each call makes a new request channel and task, while the seat and `served_requests_` are the
// runtime's own and shared by all calls. The caller gets the sending side, the task's shutdown
// signal and the task itself.
detail::RunRequests Runtime::serve_requests(platform::async::Executor executor) {
    auto channels = StrategyChannels::create();
    // One slot is enough for a signal: the message has no content, only its arrival tells
    // something.
    auto [shutdown_tx, shutdown_rx] = platform::async::bounded_queue<std::monostate>(1);
    auto task = platform::async::spawn_owned(
        std::move(executor),
        strategy_request_task(std::move(channels.request_rx), seat_, std::move(shutdown_tx), served_requests_),
        "strategy request task");
    KN_LOG_INFO(log_target, "Spawned an async task for handling strategy requests");
    auto send = std::make_shared<const StrategyRequestSender>(std::move(channels.request_tx),
                                                              services_.timings.strategy_response_timeout, seat_);
    return detail::RunRequests{std::move(send), std::move(shutdown_rx), std::move(task)};
}

namespace {

// A receiver of a channel nobody sends on.
template <class T>
trader::TraderResult<trader::EventReceiver<T>> silent_receiver() {
    // The result type is that of the trader's own subscribe calls, so `create_with_trader` can
    // replace a silent receiver with a real one in the same variable.
    return trader::EventChannel<T>(1).subscribe();
}

}  // namespace

Awaitable<RuntimeResult<std::unique_ptr<Runtime>>> Runtime::create(RuntimeParams params, RuntimeHandlerHandle handler,
                                                                   RuntimeServices services) {
    std::optional<std::string> account;
    // `params` and `services` go in by reference and `account` is written through one, so all
    // three stay in this frame until the trader is there; only then are they moved on.
    auto building = build_trader(params, services, account);
    auto trader = co_await std::move(building);
    if (!trader) co_return std::unexpected(std::move(trader.error()));
    // A runtime that is not built keeps nothing of its trader open.
    const TraderHandle built = *trader;
    auto connecting =
        create_with_trader(std::move(params), std::move(handler), std::move(services), std::move(*trader));
    auto connected = co_await std::move(connecting);
    if (!connected) {
        co_await built->close();
    } else {
        (*connected)->account_ = std::move(account);
    }
    co_return connected;
}

// A failure returns without closing the trader. A caller that brings its own has to do that
// itself, as `create` does with the handle it kept.
Awaitable<RuntimeResult<std::unique_ptr<Runtime>>> Runtime::create_with_trader(RuntimeParams params,
                                                                               RuntimeHandlerHandle handler,
                                                                               RuntimeServices services,
                                                                               TraderHandle trader) {
    // A second handle to the same trader: `trader` is moved into the strategy below, and this one
    // goes to the Runtime.
    const TraderHandle kept = trader;
    // The run's position mode travels with its trader, whoever built it.
    trader->state_mut().hedge_mode = hedge_mode_of(params);

    // Kept as a subscription, which holds nothing: each run subscribes from it.
    std::optional<platform::async::BroadcastSubscription<trader::TraderEvent>> in_order;
    std::shared_ptr<trader::MarketClock> market_clock;
    if (std::holds_alternative<BacktestParams>(params)) {
        // The receiver lasts only for this statement. If the trader offers no ordered stream,
        // `in_order` stays empty and the backtest takes the four subscriptions below, like any
        // other run.
        if (auto receiver = trader->subscribe_in_order()) in_order = receiver->subscription();
        market_clock = trader->market_clock();
    }
    // A backtest whose trader gives its events in order delivers them from that stream alone: subscribing to
    // the four kinds as well would set the trader's tasks copying every event, on other threads, to channels
    // nobody reads. Its loops get receivers of channels that stay silent.
    auto order_updates = silent_receiver<zq_core::domain::UnifiedOrderUpdate>();
    auto trades = silent_receiver<records::Trade>();
    auto market_updates = silent_receiver<trader::MarketUpdate>();
    auto active_orders = silent_receiver<trader::ActiveOrderList>();
    if (!in_order) {
        order_updates = co_await trader->subscribe_order_update();
        if (!order_updates) co_return std::unexpected(std::move(order_updates.error()));
        trades = co_await trader->subscribe_trade();
        if (!trades) co_return std::unexpected(std::move(trades.error()));
        market_updates = co_await trader->subscribe_market_update();
        if (!market_updates) co_return std::unexpected(std::move(market_updates.error()));
        active_orders = co_await trader->subscribe_active_order_interval();
        if (!active_orders) co_return std::unexpected(std::move(active_orders.error()));
    }

    auto making =
        services.strategy ? services.strategy(params, std::move(trader)) : default_strategy(params, std::move(trader));
    auto strategy = co_await std::move(making);
    if (!strategy) co_return std::unexpected(std::move(strategy.error()));
    // Runs before the seat and the request task exist, so no request can reach a strategy that has
    // not been initialised.
    auto initialising = (*strategy)->init();
    auto initialised = co_await std::move(initialising);
    if (!initialised) co_return std::unexpected(std::move(initialised.error()));

    auto executor = co_await platform::async::asio::this_coro::executor;
    auto seat = std::make_shared<StrategySeat>(std::move(*strategy), std::holds_alternative<BacktestParams>(params));
    BroadcastSender<LeaderEvent> served_requests =
        platform::async::broadcast<LeaderEvent>(kStrategyChannelCapacity).first;
    // The receivers stay subscribed for the first run: what a live trader's order stream delivers from its
    // subscription on (during `connect` and until `start`) is that run's.
    detail::TraderReceivers receivers{std::move(*order_updates), std::move(*trades), std::move(*market_updates),
                                      std::move(*active_orders)};
    // `params` is moved only here because the strategy's construction and the seat's backtest flag
    // still read it above.
    std::unique_ptr<Runtime> runtime(new Runtime(std::move(params), std::move(handler), std::move(services), kept,
                                                 std::move(receivers), std::move(served_requests), std::move(seat)));
    // Needs the finished object, since the task is given its `seat_` and `served_requests_`. From
    // here on the destructor ends the task if the run is never started.
    runtime->first_run_requests_ = runtime->serve_requests(executor);
    runtime->in_order_ = std::move(in_order);
    runtime->market_clock_ = std::move(market_clock);
    co_return runtime;
}

}  // namespace kestrelon::runtime
