// A mirrored order, p50 and p99 with 1 and with 10 followers (the time to the last of them), measured from the
// leader's `Order` published on the strategy-request channel:
// - to each follower's dispatch beginning, with followers that answer at once: the hub's own share;
// - to each follower's order reaching the Bybit stand-in (loopback TLS), with followers created as a Live run
//   creates them (credentials, exchange trader, LiveStrategy over it), each on its own account: the whole path;
//   beside it, as its baseline, the same accounts' traders placing the order at once without the hub.
// And the memory a run's copies leave behind: the heap after 10,000 copies (ten followers, each round an open with a
// take-profit and a stop-loss and its close) against the heap after the first tenth of them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <malloc.h>
#include <thread>
#include <variant>
#include <vector>

#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/server/answering_follower.h"
#include "kestrelon/server/hub.h"
#include "kestrelon/server/routes/follower/create.h"
#include "kestrelon/server/trading_follower.h"
#include "kestrelon/trader/exchange/order_stream_run.h"
#include "kestrelon/services/default_services.h"
#include "main/runs.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "platform/log/filter.h"
#include "platform/log/logger.h"
#include "support/bybit_stand_in.h"
#include "support/bybit_ws_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace {

using namespace kestrelon;
using platform::async::Awaitable;
using Clock = std::chrono::steady_clock;

// Counts the orders that reached followers; the bench thread waits for all of one round.
struct Arrivals {
    struct Round {
        Clock::time_point first;
        Clock::time_point last;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t count = 0;
    std::size_t round_start = 0;
    Round round;

    void arrived() {
        {
            std::lock_guard lock(mutex);
            const auto now = Clock::now();
            if (count++ == round_start) round.first = now;
            round.last = now;
        }
        changed.notify_all();
    }

    // Starts a round of `more` arrivals; the count that ends it.
    std::size_t expect(std::size_t more) {
        std::lock_guard lock(mutex);
        round_start = count;
        return count + more;
    }

    // The round's first and last arrival once `expected` have arrived; none when they do not within the limit.
    std::optional<Round> wait_for(std::size_t expected) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return count >= expected; })) return std::nullopt;
        return round;
    }
};

trader::OrderParams leader_order() {
    trader::OrderParams order;
    order.quantity = 0.01;
    order.symbol = zq_core::domain::CurrencyPair("BTC", "USDT");
    order.market_price = 27000;
    return order;
}

// Starts rounds of orders one at a time, each once the previous one has reached every follower and `settle` has
// returned true, and reports the latency to the last follower (and, with several, to the first).
template <class Start, class Settle>
void measure_rounds(benchmark::State& state, Arrivals& arrivals, std::size_t followers, Start start, Settle settle) {
    std::vector<double> to_last;
    std::vector<double> to_first;
    for (auto _ : state) {
        const std::size_t expected = arrivals.expect(followers);
        const auto published = Clock::now();
        start();
        const auto round = arrivals.wait_for(expected);
        if (!round) {
            state.SkipWithError("an order did not reach every follower");
            return;
        }
        to_last.push_back(std::chrono::duration<double, std::micro>(round->last - published).count());
        to_first.push_back(std::chrono::duration<double, std::micro>(round->first - published).count());
        state.PauseTiming();
        const bool settled = settle();
        state.ResumeTiming();
        if (!settled) {
            state.SkipWithError("the followers did not settle between rounds");
            return;
        }
    }
    std::sort(to_last.begin(), to_last.end());
    std::sort(to_first.begin(), to_first.end());
    state.counters["p50_us"] = to_last[to_last.size() / 2];
    state.counters["p99_us"] = to_last[to_last.size() * 99 / 100];
    if (followers > 1) state.counters["first_p50_us"] = to_first[to_first.size() / 2];
}

// A round that starts with the leader's `Order` published on the strategy-request channel.
auto leader_orders(platform::async::BroadcastSender<runtime::LeaderEvent>& leader) {
    return [&leader, order = leader_order()] {
        (void)leader.send(runtime::request::Order{platform::text::Uuid::new_v4(), order});
    };
}

std::string account_key(std::size_t i) { return "bench-key-" + std::to_string(i); }
std::string account_secret(std::size_t i) { return "bench-secret-" + std::to_string(i); }
server::User user_of(std::size_t i) {
    return server::User{"u" + std::to_string(i), "u" + std::to_string(i) + "@example.com", "t"};
}

// Makes user `i` a follower through the creation a Live run's server carries out (its secret: Bybit linear
// mainnet credentials of account `i`), the follower made by `build`.
Awaitable<std::expected<std::string, server::FollowerFailure>> create_follower(
    std::shared_ptr<server::Hub> hub, std::size_t i, decltype(server::FollowerServices::build) build) {
    server::FollowerServices services;
    services.credentials =
        [i](const server::User&,
            std::string) -> Awaitable<std::expected<zq_core::domain::ExchangeCredentials, server::FollowerFailure>> {
        co_return zq_core::domain::ExchangeCredentials::make(zq_core::domain::exchanges::BybitLinear,
                                                             zq_core::domain::Environment::Mainnet, account_key(i),
                                                             account_secret(i));
    };
    services.build = std::move(build);
    records::LiveStrategyParams leader;
    leader.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
    server::CreateFollowerRequest request;
    request.secret_id = "secret-" + std::to_string(i);
    request.copy_trade_id = "ct";
    request.parameters.exchange = server::Exchange::BybitLinear;
    request.parameters.symbol = {"BTC", "USDT"};
    request.parameters.initial_capital = 1000;
    request.parameters.copy_stop_loss = 0.5;
    request.parameters.active_order_interval = 1;  // minutes, the shortest the server takes
    co_return co_await server::create_follower(std::move(hub), std::move(services), std::move(leader), user_of(i),
                                               std::move(request));
}

// A hub whose following thread runs on `ex`, and the leader's side of its strategy-request channel.
struct FollowingHub {
    platform::async::BroadcastSender<runtime::LeaderEvent> leader;
    std::shared_ptr<server::Hub> hub;
    platform::async::TaskHandle following;

    explicit FollowingHub(platform::async::Executor ex)
        : FollowingHub(ex, platform::async::broadcast<runtime::LeaderEvent>(255)) {}

private:
    using Channel = std::pair<platform::async::BroadcastSender<runtime::LeaderEvent>,
                              platform::async::BroadcastReceiver<runtime::LeaderEvent>>;
    FollowingHub(platform::async::Executor ex, Channel channel)
        : leader(std::move(channel.first)), hub(std::make_shared<server::Hub>(ex, std::move(channel.second))) {
        auto run_hub = [](std::shared_ptr<server::Hub> hub) -> Awaitable<void> { co_await hub->following_thread(); };
        following = platform::async::spawn_owned(ex, run_hub(hub), "bench following thread");
        // The hub's source and the following thread's own subscription.
        while (leader.receiver_count() < 2) std::this_thread::yield();
    }
};

void BM_MirroredOrder(benchmark::State& state) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    const auto followers = static_cast<std::size_t>(state.range(0));
    Arrivals arrivals;  // outlives the runtime, whose followers report to it
    platform::async::Runtime runtime(2);
    FollowingHub following(runtime.executor());
    auto answering = [&arrivals](zq_core::domain::ExchangeCredentials, records::LiveStrategyParams, server::Params)
        -> Awaitable<std::expected<std::shared_ptr<server::Follower>, server::FollowerFailure>> {
        co_return std::make_shared<server::AnsweringFollower>([&arrivals] { arrivals.arrived(); });
    };
    for (std::size_t i = 0; i < followers; ++i) {
        auto created = platform::async::spawn_future(runtime.executor(), create_follower(following.hub, i, answering));
        if (auto answer = created.get(); !answer) return state.SkipWithError(answer.error().message.c_str());
    }
    measure_rounds(state, arrivals, followers, leader_orders(following.leader), [] { return true; });
}

BENCHMARK(BM_MirroredOrder)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(bench::iterations(2000))
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Ten accounts on the Bybit stand-ins (signed REST API and private stream, TLS), Bybit's origins pointed
// at them for the whole process. Each order placed counts as an arrival when the stand-in takes it; its updates
// ("New", then "Filled") and its execution go out on the private stream of the account that placed it, as Bybit
// reports them.
struct BybitAccounts {
    static constexpr std::size_t kAccounts = 10;

    support::TestCa ca;
    support::BybitStandIn rest{ca, account_key(0), account_secret(0)};
    support::BybitPrivateStandIn stream{ca, account_key(0), account_secret(0)};
    Arrivals arrivals;

    BybitAccounts() {
        for (std::size_t i = 1; i < kAccounts; ++i) {
            rest.add_account(account_key(i), account_secret(i));
            stream.add_account(account_key(i), account_secret(i));
        }
        rest.report_account_orders([this](const std::string& api_key, std::string message) {
            if (message.find(R"("orderStatus":"New")") != std::string::npos) arrivals.arrived();
            stream.publish("order", message, api_key);
        });
        // Each fill as its execution too, as Bybit pushes it: a follower's trader waits for the execution of what
        // an order push tells filled.
        rest.report_executions(
            [this](const std::string& api_key, std::string message) { stream.publish("execution", message, api_key); });
        const std::string stream_origin = stream.url().substr(0, stream.url().find("/v5/"));
        const std::string overrides =
            "https://api.bybit.com=" + rest.origin() + ",wss://stream.bybit.com=" + stream_origin;
        ::setenv("KESTRELON_ENDPOINT_OVERRIDES", overrides.c_str(), 1);
        ::setenv("SSL_CERT_FILE", ca.ca_file().c_str(), 1);
    }
};

BybitAccounts& bybit_accounts() {
    static BybitAccounts kept;
    return kept;
}

// Followers as a Live run builds them: an exchange trader of the run's service and a LiveStrategy over it.
decltype(server::FollowerServices::build) trading_followers() {
    return [traders = kestrelon::services::default_services().exchange_trader](
               zq_core::domain::ExchangeCredentials credentials, records::LiveStrategyParams params,
               server::Params settings) {
        return server::build_trading_follower(traders, std::move(credentials), std::move(params), std::move(settings));
    };
}

// Makes the first `count` accounts' followers as a Live run makes them; why one was not made, else none.
std::optional<std::string> make_trading_followers(platform::async::Executor ex, const std::shared_ptr<server::Hub>& hub,
                                                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto created = platform::async::spawn_future(ex, create_follower(hub, i, trading_followers())).get();
        if (!created) return created.error().message;
    }
    return std::nullopt;
}

// Until `fills` of the followers' trades have come back to the leader; false when one does not within 30 s.
Awaitable<bool> fills_returned(runtime::CopyTradeFeed& copy_trades, std::size_t fills) {
    for (std::size_t returned = 0; returned < fills;) {
        auto update = co_await platform::async::timeout(std::chrono::seconds(30), copy_trades.updates.recv());
        if (!update || !update->has_value()) co_return false;
        if (std::holds_alternative<runtime::copy_trade::Trade>(**update)) ++returned;
    }
    co_return true;
}

void BM_MirroredOrderToExchange(benchmark::State& state) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    const auto followers = static_cast<std::size_t>(state.range(0));
    auto& accounts = bybit_accounts();
    auto ex = platform::async::runtime().executor();
    FollowingHub following(ex);
    auto copy_trades = following.hub->subscribe_copy_trade_updates();
    if (auto failed = make_trading_followers(ex, following.hub, followers)) return state.SkipWithError(failed->c_str());
    // Between rounds: every follower's fill has come back to the leader, so no round overlaps the previous one.
    measure_rounds(state, accounts.arrivals, followers, leader_orders(following.leader),
                   [&] { return platform::async::spawn_future(ex, fills_returned(copy_trades, followers)).get(); });
    for (std::size_t i = 0; i < followers; ++i) {
        (void)platform::async::spawn_future(ex, following.hub->remove(user_of(i))).get();
    }
}

BENCHMARK(BM_MirroredOrderToExchange)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(bench::iterations(500))
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The memory a run's copies leave behind: the ten accounts' followers made as a Live run makes them, and rounds of the
// leader's open of 0.01 at the market with a take-profit and a stop-loss (answered by the leader, as its strategy
// task answers it) and its close, each round once every follower's fills of the last have come back and its exits
// are cancelled. The heap in use (the whole process's: the stand-ins keep nothing between rounds) after some rounds,
// and after 10,000 copies more (a few rounds in the smoke run), each time once the records of the ended orders have had
// their time and one more round has gone by; in MB, their ratio (flat: 1; what is kept per ended copy shows as growth)
// and the bytes each of those copies added.
void BM_HubMemoryOverCopies(benchmark::State& state) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    constexpr std::size_t followers = BybitAccounts::kAccounts;
    const std::size_t rounds = bench::smoke_run() ? 2 : 10'000 / followers;
    auto& accounts = bybit_accounts();
    auto ex = platform::async::runtime().executor();
    FollowingHub following(ex);
    auto copy_trades = following.hub->subscribe_copy_trade_updates();
    if (auto failed = make_trading_followers(ex, following.hub, followers)) return state.SkipWithError(failed->c_str());
    const zq_core::domain::CurrencyPair btc("BTC", "USDT");
    const auto returned = [&] {
        return platform::async::spawn_future(ex, fills_returned(copy_trades, followers)).get();
    };
    const auto round = [&](std::size_t n) {
        const auto opened = platform::text::Uuid::new_v4();
        (void)following.leader.send(
            runtime::request::Open{opened, zq_core::domain::OrderSide::Buy, 0.01, std::nullopt, 30000.0, 20000.0, btc});
        zq_core::domain::OrderResponse leaders;
        leaders.client_order_id = zq_core::domain::ClientOrderId("leader-" + std::to_string(n));
        (void)following.leader.send(
            runtime::StrategyResponse(runtime::response::Open{opened, std::move(leaders), std::nullopt}));
        if (!returned()) return false;
        (void)following.leader.send(
            runtime::request::Close{platform::text::Uuid::new_v4(), zq_core::domain::OrderSide::Buy, 0.01, btc});
        if (!returned()) return false;
        // The copies' exits cancelled: the stand-ins forget the round.
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (accounts.rest.open_order_count() > 0) {
            if (Clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        accounts.rest.clear_orders();
        accounts.rest.forget_requests();
        accounts.stream.forget_journals();
        return true;
    };
    const auto heap_in_use = [] {
        ::malloc_trim(0);
        const struct mallinfo2 info = ::mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);  // small blocks plus the large ones mapped apart
    };
    // What the process holds at any age: the ended orders' records released, then a round.
    const auto held = bench::smoke_run()
                          ? std::chrono::seconds(0)
                          : trader::kEndedOrdersKeptFor + trader::kOutageClockMargin + std::chrono::seconds(1);
    std::size_t n = 0;
    const auto settled_heap = [&]() -> std::optional<double> {
        std::this_thread::sleep_for(held);
        if (!round(n++)) return std::nullopt;
        return heap_in_use();
    };
    for (auto _ : state) {
        // The pools and caches of the connections and the allocator filled first.
        for (const std::size_t warm_up = rounds / 4; n < warm_up; ++n) {
            if (!round(n)) return state.SkipWithError("a round's copies did not come back and end");
        }
        const auto first = settled_heap();
        if (!first) return state.SkipWithError("a round's copies did not come back and end");
        const double start = *first;
        for (std::size_t more = 0; more < rounds; ++more, ++n) {
            if (!round(n)) return state.SkipWithError("a round's copies did not come back and end");
        }
        const auto last = settled_heap();
        if (!last) return state.SkipWithError("a round's copies did not come back and end");
        const double end = *last;
        state.counters["heap_start_mb"] = start / 1e6;
        state.counters["heap_end_mb"] = end / 1e6;
        state.counters["heap_ratio"] = start > 0 ? end / start : 0;
        state.counters["bytes_per_copy"] = (end - start) / static_cast<double>(rounds * followers);
    }
    for (std::size_t i = 0; i < followers; ++i) {
        (void)platform::async::spawn_future(ex, following.hub->remove(user_of(i))).get();
    }
}

BENCHMARK(BM_HubMemoryOverCopies)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The baseline of the mirrored figures: the same accounts' exchange traders, made as a Live run makes them, each
// placing the same order at once from this thread, with no hub or strategy between. The mirrored figures less
// these are what the hub and the followers' strategies add.
void BM_TradersPlaceAtOnce(benchmark::State& state) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    const auto traders = static_cast<std::size_t>(state.range(0));
    auto& accounts = bybit_accounts();
    auto ex = platform::async::runtime().executor();
    const auto make_trader = kestrelon::services::default_services().exchange_trader;
    records::LiveStrategyParams params;
    params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
    std::vector<runtime::TraderHandle> made;
    for (std::size_t i = 0; i < traders; ++i) {
        auto credentials = zq_core::domain::ExchangeCredentials::make(zq_core::domain::exchanges::BybitLinear,
                                                                      zq_core::domain::Environment::Mainnet,
                                                                      account_key(i), account_secret(i));
        auto trader = platform::async::spawn_future(ex, make_trader(credentials, params)).get();
        if (!trader) return state.SkipWithError(trader.error().message().c_str());
        made.push_back(std::move(*trader));
    }
    std::vector<std::future<bool>> placing;
    auto place = [](runtime::TraderHandle trader) -> Awaitable<bool> {
        zq_core::domain::OrderRequest request;
        request.currency_pair = zq_core::domain::CurrencyPair("BTC", "USDT");
        request.order_type = zq_core::domain::OrderType::market();
        request.quantity = 0.01;
        request.price = 27000;
        co_return (co_await trader->place_order(std::move(request))).has_value();
    };
    auto start = [&] {
        for (const auto& trader : made) placing.push_back(platform::async::spawn_future(ex, place(trader)));
    };
    auto settle = [&] {
        bool placed = true;
        for (auto& answer : placing) placed = answer.get() && placed;
        placing.clear();
        return placed;
    };
    measure_rounds(state, accounts.arrivals, traders, start, settle);
}

BENCHMARK(BM_TradersPlaceAtOnce)
    ->Arg(1)
    ->Arg(10)
    ->Iterations(bench::iterations(500))
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
