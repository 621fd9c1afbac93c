// The hub's share of a mirrored order: from the leader's `Order` published on the strategy-request channel to
// each follower's dispatch beginning, p50 and p99, with 1 and with 10 followers (the time to the last of them).
// Followers answer at once, so the figures are the hub's own: the exchange's round trip comes on top.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "kestrelon/server/hub.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/filter.h"
#include "platform/log/logger.h"

namespace {

using namespace kestrelon;
using platform::async::Awaitable;
using Clock = std::chrono::steady_clock;

// Counts the orders that reached followers; the bench thread waits for all of one round.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t count = 0;
    Clock::time_point last;

    void arrived() {
        {
            std::lock_guard lock(mutex);
            ++count;
            last = Clock::now();
        }
        changed.notify_all();
    }
};

class InstantFollower final : public server::Follower {
public:
    explicit InstantFollower(Arrivals& arrivals) : arrivals_(arrivals) {}
    Awaitable<runtime::StrategyResponse> dispatch(runtime::StrategyRequest request) override {
        arrivals_.arrived();
        co_return runtime::response::Update{runtime::id_of(request), {}};
    }
    Awaitable<server::FollowerResult<void>> handle_order_update(zq_core::domain::UnifiedOrderUpdate) override {
        co_return server::FollowerResult<void>{};
    }
    Awaitable<server::FollowerResult<double>> equity() override { co_return 1000.0; }
    void record_drawdown(double) override {}
    double drawdown() const override { return 0; }
    Awaitable<server::FollowerResult<platform::async::BroadcastReceiver<trader::Trade>>> subscribe_trades() override {
        co_return trades_.subscribe();
    }
    Awaitable<server::FollowerResult<platform::async::BroadcastReceiver<trader::MarketUpdate>>>
    subscribe_market_updates() override {
        co_return market_.subscribe();
    }
    Awaitable<server::FollowerResult<platform::async::BroadcastReceiver<zq_core::domain::UnifiedOrderUpdate>>>
    subscribe_order_updates() override {
        co_return orders_.subscribe();
    }
    Awaitable<server::FollowerResult<std::vector<server::OpenOrder>>> open_orders(
        std::vector<zq_core::domain::CurrencyPair>) override {
        co_return std::vector<server::OpenOrder>{};
    }
    Awaitable<server::FollowerResult<std::vector<server::OpenPosition>>> open_positions(
        std::vector<zq_core::domain::CurrencyPair>) override {
        co_return std::vector<server::OpenPosition>{};
    }
    Awaitable<server::FollowerResult<void>> cancel_order(server::OpenOrder) override {
        co_return server::FollowerResult<void>{};
    }
    Awaitable<server::FollowerResult<void>> close_position(server::OpenPosition) override {
        co_return server::FollowerResult<void>{};
    }

private:
    Arrivals& arrivals_;
    platform::async::BroadcastSender<trader::Trade> trades_ = platform::async::broadcast<trader::Trade>(16).first;
    platform::async::BroadcastSender<trader::MarketUpdate> market_ =
        platform::async::broadcast<trader::MarketUpdate>(16).first;
    platform::async::BroadcastSender<zq_core::domain::UnifiedOrderUpdate> orders_ =
        platform::async::broadcast<zq_core::domain::UnifiedOrderUpdate>(16).first;
};

Awaitable<bool> join(std::shared_ptr<server::Hub> hub, server::User user, std::shared_ptr<InstantFollower> follower) {
    auto reservation = co_await hub->reserve(user);
    if (!reservation) co_return false;
    auto trades = co_await follower->subscribe_trades();
    auto market = co_await follower->subscribe_market_updates();
    auto orders = co_await follower->subscribe_order_updates();
    server::Params params;
    params.copy_stop_loss = 0.5;
    server::NewFollower joining{
        user, follower, params, "ct", std::move(*trades), std::move(*market), std::move(*orders)};
    co_return (co_await hub->add(std::move(*reservation), std::move(joining))).has_value();
}

void BM_MirroredOrder(benchmark::State& state) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    const auto followers = static_cast<std::size_t>(state.range(0));
    platform::async::Runtime runtime(2);
    auto [leader, requests] = platform::async::broadcast<runtime::StrategyRequest>(255);
    auto hub = std::make_shared<server::Hub>(runtime.executor(), std::move(requests));
    auto run_hub = [](std::shared_ptr<server::Hub> hub) -> Awaitable<void> { co_await hub->following_thread(); };
    auto following = platform::async::spawn_owned(runtime.executor(), run_hub(hub), "bench following thread");
    while (leader.receiver_count() < 2) std::this_thread::yield();
    Arrivals arrivals;
    std::vector<std::shared_ptr<InstantFollower>> kept;
    for (std::size_t i = 0; i < followers; ++i) {
        kept.push_back(std::make_shared<InstantFollower>(arrivals));
        server::User user{"u" + std::to_string(i), "u" + std::to_string(i) + "@example.com", "t"};
        if (!platform::async::spawn_future(runtime.executor(), join(hub, user, kept.back())).get()) {
            state.SkipWithError("a follower could not join");
            return;
        }
    }
    trader::OrderParams order;
    order.quantity = 0.01;
    order.symbol = zq_core::domain::CurrencyPair("BTC", "USDT");
    std::vector<double> latencies;
    for (auto _ : state) {
        std::size_t expected = 0;
        {
            std::lock_guard lock(arrivals.mutex);
            expected = arrivals.count + followers;
        }
        const auto published = Clock::now();
        (void)leader.send(runtime::request::Order{platform::text::Uuid::new_v4(), order});
        std::unique_lock lock(arrivals.mutex);
        arrivals.changed.wait(lock, [&] { return arrivals.count >= expected; });
        latencies.push_back(std::chrono::duration<double, std::micro>(arrivals.last - published).count());
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
}

BENCHMARK(BM_MirroredOrder)->Arg(1)->Arg(10)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
