// The exchange trader against the loopback Bybit stand-ins (signed REST API and private stream, TLS): p50 and p99
// of `ExchangeTrader::place_order` beside the bare Bybit linear client's placement (the trader's own share is the
// difference), and of the time from a placement to its order update on a subscriber's channel. Every call is
// started from this thread on the shared runtime and waited for, as a caller outside the runtime does.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kestrelon/trader/exchange/exchange_trader.h"
#include "kestrelon/trader/exchange/exchange_trader_fakes.h"
#include "main/runs.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/async/time.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "support/bybit_stand_in.h"
#include "support/bybit_ws_stand_in.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/unified_order.h"

namespace {

using namespace std::chrono_literals;
using kestrelon::trader::ExchangeTrader;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
namespace exchanges = zq_core::domain::exchanges;
using Clock = std::chrono::steady_clock;

constexpr const char* kKey = "bench-key";
constexpr const char* kSecret = "bench-secret";

struct Session {
    support::TestCa ca;
    support::BybitPrivateStandIn stream{ca, kKey, kSecret};
    support::BybitStandIn rest{ca, kKey, kSecret};
    ri_vevizidav::client::FactorySettings settings;
    std::shared_ptr<ExchangeTrader> trader;
    std::optional<ri_vevizidav::bybit::linear::rest::Client> bare;
    std::optional<kestrelon::trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate>> updates;

    Session() {
        rest.report_orders([this](std::string message) { stream.push(std::move(message)); });
        settings.of(exchanges::BybitLinear).rest.http.ca_file = ca.ca_file();
        settings.of(exchanges::BybitLinear).rest_host = rest.host();
        kestrelon::trader::AccessSettings access{settings};
        // The order stream (and its symbol list) through the endpoint overrides, which the process reads once.
        const std::string address = stream.url();  // wss://127.0.0.1:<port>/v5/private
        const std::string overrides =
            "https://api-testnet.bybit.com=" + rest.origin() +
            ",wss://stream-testnet.bybit.com=" + address.substr(0, address.size() - std::string("/v5/private").size());
        ::setenv("SSL_CERT_FILE", ca.ca_file().c_str(), 1);
        ::setenv("KESTRELON_ENDPOINT_OVERRIDES", overrides.c_str(), 1);
        kestrelon::records::LiveStrategyParams params;
        params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
        kestrelon::trader::ExchangeTraderOptions options;
        options.position_check_delay = std::chrono::hours(24);
        auto credentials =
            zq_core::domain::ExchangeCredentials::make(exchanges::BybitLinear, Environment::Testnet, kKey, kSecret);
        // A failure here, or in the two steps after it, does not throw away the session: the
        // member stays empty, and each benchmark tests the one it needs and skips itself with an
        // error.
        auto made = wait(ExchangeTrader::create(credentials, std::nullopt, params,
                                                kestrelon::trader::exchange_access(access), options));
        if (made) trader = *made;
        auto client = wait(ri_vevizidav::bybit::linear::rest::Client::create(
            kKey, kSecret, Environment::Testnet, std::nullopt, std::nullopt, zq_core::domain::new_string_cache(10),
            settings.built_with(exchanges::BybitLinear)));
        if (client) bare.emplace(std::move(*client));
        if (trader) {
            // Subscribed once, before any benchmark places an order, so the receiver exists when
            // the first update is published.
            auto subscribed = wait(trader->subscribe_order_update());
            if (subscribed) updates.emplace(std::move(*subscribed));
        }
    }

    template <class T>
    static T wait(platform::async::Awaitable<T> work) {
        // Blocks the calling thread in get() until the coroutine has finished on the shared
        // runtime. Call it from outside that runtime: on one of its own threads it would hold up a
        // thread that the work may need.
        return platform::async::spawn_future(platform::async::runtime().executor(), std::move(work)).get();
    }
};

Session& session() {
    // Built on the first call, which each benchmark makes before its timed loop, so the
    // certificates, servers and connections stay out of the figures. Later benchmarks share the
    // same instance.
    static Session kept;
    return kept;
}

zq_core::domain::OrderRequest market_order() {
    zq_core::domain::OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_type = zq_core::domain::OrderType::market();
    request.quantity = 0.001;
    request.price = 27000;
    return request;
}

// Sorts the caller's samples in place, so their order in time is lost afterwards.
void report(benchmark::State& state, std::vector<double>& micros, std::size_t failures) {
    std::sort(micros.begin(), micros.end());
    auto percentile = [&](double p) {
        // The index is rounded down, without interpolation: with 2,000 samples p50 reads index 999
        // (0.50 * 1999 = 999.5) and p99 index 1979 (1979.01). The empty case is answered first
        // because size() - 1 would wrap around.
        return micros.empty() ? 0.0 : micros[static_cast<std::size_t>(p * (micros.size() - 1))];
    };
    state.SetItemsProcessed(state.iterations());
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["failures"] = static_cast<double>(failures);
}

template <class Call>
void measure(benchmark::State& state, Call call) {
    std::vector<double> micros;
    std::size_t failures = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        failures += call() ? 0 : 1;
        // The clock is read before push_back runs, so growth of the vector stays out of the
        // sample. Failed calls are sampled too; the failures counter tells whether the percentiles
        // can be relied on.
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    }
    report(state, micros, failures);
}

void BM_BareLinearClientPlaceOrder(benchmark::State& state) {
    auto& s = session();
    if (!s.bare) return state.SkipWithError("the client was not built");
    measure(state, [&] {
        auto request = market_order();
        // A clock reading makes the id differ from one placement to the next. Building it is part
        // of the timed call.
        request.client_order_id =
            zq_core::domain::ClientOrderId("bench-" + std::to_string(Clock::now().time_since_epoch().count()));
        request.extra_params = zq_core::domain::ExtraParams{{"Referer", ""}};
        return Session::wait(s.bare->place_order(std::move(request))).has_value();
    });
}

void BM_ExchangeTraderPlaceOrder(benchmark::State& state) {
    auto& s = session();
    if (!s.trader) return state.SkipWithError("the trader was not built");
    measure(state, [&] { return Session::wait(s.trader->place_order(market_order())).has_value(); });
}

// From the call of place_order to the order's first update ("New") on the subscriber's channel; the fill's
// update is taken off the channel after each measure, outside it.
void BM_PlacementToOrderUpdate(benchmark::State& state) {
    auto& s = session();
    if (!s.updates) return state.SkipWithError("no order updates");
    // Two results are nested here: the outer one is empty when 10 seconds pass, the inner one when
    // the receive itself fails. Either counts as no update.
    auto next_update = [&]() -> platform::async::Awaitable<bool> {
        auto update = co_await platform::async::timeout(10s, s.updates->recv());
        co_return update.has_value() && update->has_value();
    };
    // Both lambdas are coroutines that use their captures by reference after suspending, so the
    // closures must stay named locals. Session::wait blocks until the coroutine ends, which keeps
    // them and the captured session alive.
    auto placed_and_updated = [&]() -> platform::async::Awaitable<bool> {
        auto request = market_order();
        auto placing = s.trader->place_order(std::move(request));
        auto placed = co_await std::move(placing);
        if (!placed) co_return false;
        co_return co_await next_update();
    };
    std::vector<double> micros;
    std::size_t failures = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        const bool ok = Session::wait(placed_and_updated());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
        failures += ok ? 0 : 1;
        state.PauseTiming();
        // Skipped after a failure, which would otherwise risk another wait of up to 10 seconds.
        // The result is dropped, so a missing second update is not counted as a failure.
        if (ok) (void)Session::wait(next_update());
        state.ResumeTiming();
    }
    report(state, micros, failures);
}

// The trader's own share of a placement: place_order over an in-memory client that answers at once, run inline
// on this thread (no network, no thread switch).
void BM_ExchangeTraderOwnShare(benchmark::State& state) {
    auto fakes = std::make_shared<kestrelon::testing::AccountFakes>();
    zq_core::domain::UnifiedSymbolInfo info;
    info.symbol = CurrencyPair("BTC", "USDT");
    info.quantity_precision = 3;
    info.price_precision = 1;
    fakes->symbols.emplace("BTCUSDT", info);
    fakes->position_indexes["BTCUSDT"] = {0};
    std::vector<double> micros;
    std::size_t failures = 0;
    // The whole measuring loop runs inside one coroutine, so each placement is awaited directly
    // instead of going through Session::wait. The trader is created before the loop and is not
    // timed.
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        kestrelon::records::LiveStrategyParams params;
        params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
        kestrelon::trader::ExchangeTraderOptions options;
        options.position_check_delay = std::chrono::hours(24);
        auto credentials =
            zq_core::domain::ExchangeCredentials::make(exchanges::BybitLinear, Environment::Testnet, kKey, kSecret);
        auto access = kestrelon::testing::fake_access(fakes);
        auto creating = ExchangeTrader::create(credentials, std::nullopt, params, std::move(access), options);
        auto made = co_await std::move(creating);
        if (!made) co_return;
        for (auto _ : state) {
            const auto started = Clock::now();
            auto request = market_order();
            auto placing = (*made)->place_order(std::move(request));
            auto placed = co_await std::move(placing);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
            failures += placed ? 0 : 1;
            state.PauseTiming();
            // Emptied after each sample with the timer paused, so the fake's record does not grow
            // over the run.
            fakes->placed.clear();
            state.ResumeTiming();
        }
    });
    report(state, micros, failures);
}

// Real time is used because the session benchmarks do their work on runtime threads while this one
// sleeps, so its CPU time would show little of it. The in-memory case runs ten times as many
// iterations as the bare client's.
BENCHMARK(BM_ExchangeTraderOwnShare)->UseRealTime()->Iterations(bench::iterations(20000));
BENCHMARK(BM_BareLinearClientPlaceOrder)->UseRealTime()->Iterations(bench::iterations(2000));
BENCHMARK(BM_ExchangeTraderPlaceOrder)->UseRealTime()->Iterations(bench::iterations(2000));
BENCHMARK(BM_PlacementToOrderUpdate)->UseRealTime()->Iterations(bench::iterations(1000));

}  // namespace
