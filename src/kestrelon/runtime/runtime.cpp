#include "kestrelon/runtime/runtime.h"

#include "kestrelon/runtime/exchange_keys.h"
#include "kestrelon/runtime/loops.h"
#include "kestrelon/runtime/service_tasks.h"
#include "kestrelon/runtime/topic_buffers.h"
#include "kestrelon/strategy/backtest_strategy.h"
#include "kestrelon/strategy/live_strategy.h"
#include "platform/async/oneshot.h"
#include "platform/async/race.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/display.h"

namespace kestrelon::runtime {

namespace {

constexpr std::string_view log_target = "kestrelon::runtime";

using platform::async::race;
using platform::async::RaceStart;
using zq_core::domain::Environment;
using zq_core::domain::ExchangeCredentials;

template <class T>
RuntimeResult<T> failure(std::string text) {
    return std::unexpected(RuntimeError(std::move(text)));
}

const strategy::LiveStrategyParams* live_params(const RuntimeParams& params) {
    return std::visit(
        [](const auto& p) -> const strategy::LiveStrategyParams* {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(p)>, BacktestParams>) {
                return nullptr;
            } else {
                return &p.params;
            }
        },
        params);
}

Awaitable<RuntimeResult<TraderHandle>> build_trader(const RuntimeParams& params, const RuntimeServices& services) {
    const RuntimeMode mode = mode_of(params);
    if (const auto* backtest = std::get_if<BacktestParams>(&params)) {
        auto building = services.backtest_trader
                            ? services.backtest_trader(backtest->params)
                            : local_trader(backtest->params, symbol_info_of(services, backtest->params.exchange));
        co_return co_await std::move(building);
    }
    const strategy::LiveStrategyParams& live = *live_params(params);
    if (mode == RuntimeMode::Paper) {
        auto building = services.paper_trader ? services.paper_trader(live)
                                              : local_trader(live, symbol_info_of(services, live.exchange));
        co_return co_await std::move(building);
    }

    const auto& credentials_of = std::get_if<LiveParams>(&params)
                                     ? *std::get_if<LiveParams>(&params)
                                     : static_cast<const LiveParams&>(std::get<LiveTestnetParams>(params));
    const Environment environment = mode == RuntimeMode::Live ? Environment::Mainnet : Environment::Testnet;
    RuntimeResult<ExchangeCredentials> credentials;
    if (live.exchange_keys_path) {
        credentials = read_exchange_keys(*live.exchange_keys_path, mode);
    } else if (!services.exchange_secret) {
        credentials = failure<ExchangeCredentials>("The management service client is not part of this build yet");
    } else {
        auto asking =
            services.exchange_secret(credentials_of.secret_id, credentials_of.access_token, live.exchange, environment);
        credentials = co_await std::move(asking);
    }
    if (!credentials) co_return std::unexpected(std::move(credentials.error()));
    if (!services.exchange_trader) {
        co_return failure<TraderHandle>(
            "The exchange trader of Live and LiveTestnet runs is not part of this build yet");
    }
    auto building = services.exchange_trader(std::move(*credentials), live);
    co_return co_await std::move(building);
}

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

// `on_init`, then the warm-up: the shared buffers filled with the latest candles of every candle topic.
Awaitable<RuntimeResult<SharedTopicBuffers>> prepare(RuntimeHandlerHandle handler, SendStrategyRequest send,
                                                     std::shared_ptr<MarketDataSource> market_data,
                                                     RuntimeParams params, platform::async::Duration handler_timeout) {
    auto initialising = call_handler(handler->on_init(send), handler_timeout, "on_init");
    auto initialised = co_await std::move(initialising);
    if (!initialised) co_return std::unexpected(std::move(initialised.error()));

    const auto* backtest = std::get_if<BacktestParams>(&params);
    const auto* live = live_params(params);
    const auto& candle_topics = backtest ? backtest->params.candle_topics : live->candle_topics;
    const auto& datasource_topics = backtest ? backtest->params.datasource_topics : live->datasource_topics;
    const std::uint16_t data_count = backtest ? backtest->params.data_count : live->data_count;
    if (!backtest) KN_LOG_INFO(log_target, "[Runtime] retrieving requested {} historical data.", data_count);

    auto buffers = make_topic_buffers(candle_topics, datasource_topics, data_count);
    auto guard = co_await buffers->mutex.lock();
    if (!market_data) co_return failure<SharedTopicBuffers>("No market-data service was given to the runtime");
    std::optional<platform::text::UtcTime> start;
    if (backtest) start = backtest->params.start_date;
    auto topics = candle_topics;
    auto fetching = market_data->fetch_historical_candles(std::move(topics), data_count, start,
                                                          backtest ? backtest->params.api_key : live->api_key,
                                                          backtest ? backtest->params.api_secret : live->api_secret);
    auto fetched = co_await std::move(fetching);
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    for (auto& [topic, rows] : *fetched) {
        auto found = buffers->buffers.find(buffer_key(topic));
        if (found == buffers->buffers.end()) continue;
        for (auto& row : rows) found->second.push(std::move(row));
    }
    if (backtest) {
        KN_LOG_INFO(log_target, "[Runtime] Inserted retrieved requested data count");
    } else {
        KN_LOG_INFO(log_target, "[Runtime] Successfully retrieved and inserted requested data with data count.");
    }
    guard.unlock();
    co_return buffers;
}

}  // namespace

Awaitable<RuntimeResult<std::unique_ptr<strategy::Strategy>>> default_strategy(const RuntimeParams& params,
                                                                               TraderHandle trader) {
    if (const auto* backtest = std::get_if<BacktestParams>(&params)) {
        std::unique_ptr<strategy::Strategy> made =
            backtest->notification ? std::make_unique<strategy::BacktestStrategy>(
                                         std::move(trader), backtest->notification, backtest->params)
                                   : std::make_unique<strategy::BacktestStrategy>(std::move(trader), backtest->params);
        co_return made;
    }
    const auto& [notification, live] = std::visit(
        [](const auto& p) -> std::pair<const NotificationHandle&, const strategy::LiveStrategyParams&> {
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

Runtime::Runtime(RuntimeParams params, RuntimeHandlerHandle handler, RuntimeServices services,
                 std::shared_ptr<detail::ShutdownReceiver> shutdown_rx,
                 BroadcastReceiver<zq_core::domain::UnifiedOrderUpdate> order_update_rx,
                 BroadcastReceiver<trader::Trade> trade_rx, BroadcastReceiver<trader::MarketUpdate> market_update_rx,
                 BroadcastReceiver<std::vector<trader::ActiveOrder>> active_order_rx,
                 BroadcastSender<StrategyRequest> served_requests, std::shared_ptr<StrategySeat> seat,
                 SendStrategyRequest send_strategy_request)
    : params_(std::move(params)),
      handler_(std::move(handler)),
      services_(std::move(services)),
      shutdown_rx_(std::move(shutdown_rx)),
      order_update_rx_(std::move(order_update_rx)),
      trade_rx_(std::move(trade_rx)),
      market_update_rx_(std::move(market_update_rx)),
      active_order_rx_(std::move(active_order_rx)),
      served_requests_(std::move(served_requests)),
      seat_(std::move(seat)),
      send_strategy_request_(std::move(send_strategy_request)) {}

Runtime::~Runtime() = default;

namespace {

// A receiver of a channel nobody sends on.
template <class T>
trader::TraderResult<BroadcastReceiver<T>> silent_receiver() {
    return std::move(platform::async::broadcast<T>(1).second);
}

}  // namespace

Awaitable<RuntimeResult<std::unique_ptr<Runtime>>> Runtime::create(RuntimeParams params, RuntimeHandlerHandle handler,
                                                                   RuntimeServices services) {
    auto channels = StrategyChannels::create();

    auto building = build_trader(params, services);
    auto trader = co_await std::move(building);
    if (!trader) co_return std::unexpected(std::move(trader.error()));
    // The run's position mode travels with its trader, whoever built it.
    (*trader)->state_mut().hedge_mode = hedge_mode_of(params);

    std::optional<BroadcastReceiver<trader::TraderEvent>> in_order;
    if (std::holds_alternative<BacktestParams>(params)) in_order = (*trader)->subscribe_in_order();
    // A backtest whose trader gives its events in order delivers them from that stream alone: subscribing to
    // the four kinds as well would set the trader's tasks copying every event, on other threads, to channels
    // nobody reads. Its loops get receivers of channels that stay silent.
    auto order_updates = silent_receiver<zq_core::domain::UnifiedOrderUpdate>();
    auto trades = silent_receiver<trader::Trade>();
    auto market_updates = silent_receiver<trader::MarketUpdate>();
    auto active_orders = silent_receiver<std::vector<trader::ActiveOrder>>();
    if (!in_order) {
        order_updates = co_await (*trader)->subscribe_order_update();
        if (!order_updates) co_return std::unexpected(std::move(order_updates.error()));
        trades = co_await (*trader)->subscribe_trade();
        if (!trades) co_return std::unexpected(std::move(trades.error()));
        market_updates = co_await (*trader)->subscribe_market_update();
        if (!market_updates) co_return std::unexpected(std::move(market_updates.error()));
        active_orders = co_await (*trader)->subscribe_active_order_interval();
        if (!active_orders) co_return std::unexpected(std::move(active_orders.error()));
    }

    auto making = services.strategy ? services.strategy(params, std::move(*trader))
                                    : default_strategy(params, std::move(*trader));
    auto strategy = co_await std::move(making);
    if (!strategy) co_return std::unexpected(std::move(strategy.error()));
    auto initialising = (*strategy)->init();
    auto initialised = co_await std::move(initialising);
    if (!initialised) co_return std::unexpected(std::move(initialised.error()));

    auto [shutdown_tx, shutdown_rx] = platform::async::bounded_queue<std::monostate>(1);
    auto executor = co_await platform::async::asio::this_coro::executor;
    auto seat = std::make_shared<StrategySeat>(std::move(*strategy));
    BroadcastSender<StrategyRequest> served_requests =
        platform::async::broadcast<StrategyRequest>(kStrategyChannelCapacity).first;
    platform::async::spawn(executor,
                           strategy_request_task(std::move(channels.request_rx), seat, shutdown_tx, served_requests),
                           "strategy request task");
    KN_LOG_INFO(log_target, "Spawned an async task for handling strategy requests");

    auto send = std::make_shared<const StrategyRequestSender>(std::move(channels.request_tx),
                                                              services.timings.strategy_response_timeout, seat);
    auto shutdown = std::make_shared<detail::ShutdownReceiver>(std::move(shutdown_rx));
    std::unique_ptr<Runtime> runtime(new Runtime(std::move(params), std::move(handler), std::move(services),
                                                 std::move(shutdown), std::move(*order_updates), std::move(*trades),
                                                 std::move(*market_updates), std::move(*active_orders),
                                                 std::move(served_requests), std::move(seat), std::move(send)));
    runtime->in_order_rx_ = std::move(in_order);
    co_return runtime;
}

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
        if (!services_.copy_trade_server) {
            co_return failure<void>("The copy-trading server of Live runs is not part of this build yet");
        }
        auto server = services_.copy_trade_server(served_requests_.subscribe(), *live_params(params_));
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
