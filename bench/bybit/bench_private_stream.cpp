// Bybit's order stream (the listener factory's order-update listener) on loopback TLS against the stand-ins: the
// time from the stand-in writing an order push to the consumer receiving its update (p50, p99), and order pushes
// read per second (the recorded push made linear, one order per frame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "main/runs.h"
#include "platform/log/filter.h"
#include "platform/log/logger.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "support/bybit_stand_in.h"
#include "support/bybit_ws_stand_in.h"
#include "support/fixtures.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// Rewrites the recorded push by exact text, spaces after the colons included, touching the first
// match of each string. The fixture must hold all three: when find returns npos,
// std::string::replace throws std::out_of_range.
std::string order_push(const std::string& recorded, std::size_t id) {
    std::string text = recorded;
    const auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace(R"("symbol": "ETH-30DEC22-1400-C")", R"("symbol": "BTCUSDT")");
    replace(R"("category": "option")", R"("category": "linear")");
    // The number becomes the whole order id, so id 42 gives "orderId": "42". receive_until
    // compares that text with exchange_order_id, and the journal scan in run looks for the same
    // spelling.
    replace(R"("orderId": "5cf98598-39a7-459e-97bf-76ca765ee020")", R"("orderId": ")" + std::to_string(id) + "\"");
    return text;
}

// Receives until the update of order `id` comes out; returns when.
asio::awaitable<Clock::time_point> receive_until(ri_vevizidav::client::OrderUpdateReceiver& updates,
                                                 const std::string& id) {
    for (;;) {
        auto batch = co_await updates.recv();
        // Taken once per batch, before the ids are compared, so the search through a long batch
        // does not count as latency.
        const auto now = Clock::now();
        // A recv without a value ends the wait as well, with the time at which it came back.
        if (!batch) co_return now;
        for (const auto& update : batch->updates)
            if (update.exchange_order_id == id) co_return now;
    }
}

// Serves both benchmarks. With a batch of 1 it keeps a receive time for each push and reports
// percentiles; with a larger batch it keeps none, and the result is the rate from
// SetItemsProcessed.
void run(benchmark::State& state, std::size_t batch) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    const auto recorded = support::read_fixture("bybit/v5/ws/private/order.push.json");
    if (!recorded) {
        state.SkipWithError("fixture missing");
        return;
    }
    // One set of stand-ins for every run: the process reads the endpoint overrides once.
    struct StandIns {
        support::TestCa ca;
        support::BybitPrivateStandIn stream{ca, "key", "secret"};
        support::BybitStandIn rest{ca, "key", "secret"};
        StandIns() {
            const std::string address = stream.url();  // wss://127.0.0.1:<port>/v5/private
            const std::string overrides = "https://api.bybit.com=" + rest.origin() + ",wss://stream.bybit.com=" +
                                          address.substr(0, address.size() - std::string("/v5/private").size());
            ::setenv("SSL_CERT_FILE", ca.ca_file().c_str(), 1);
            ::setenv("KESTRELON_ENDPOINT_OVERRIDES", overrides.c_str(), 1);
        }
    };
    static StandIns stand_ins;
    auto& stand_in = stand_ins.stream;
    std::vector<double> micros;
    std::size_t next_id = 0;
    support::run_coroutine([&]() -> asio::awaitable<void> {
        auto credentials = zq_core::domain::ExchangeCredentials::make(
            zq_core::domain::exchanges::BybitLinear, zq_core::domain::Environment::Mainnet, "key", "secret");
        auto creating = ri_vevizidav::client::create_order_update_listener(
            std::move(credentials), std::nullopt, {}, zq_core::client::ws::default_reconnect_options(), std::nullopt,
            zq_core::domain::new_string_cache(10));
        auto listener = co_await std::move(creating);
        if (!listener) co_return;
        auto updates = co_await (*listener)->unified_order_update_listener();
        if (!updates) co_return;
        std::map<std::string, Clock::time_point> received;
        for (auto _ : state) {
            // The whole batch is written before anything is received: the first round of 1000
            // pushes ids 1 to 1000 and then waits for "1000". Waiting for the last id alone relies
            // on updates coming out in the order of their pushes.
            for (std::size_t i = 0; i < batch; ++i) stand_in.push(order_push(*recorded, ++next_id));
            const std::string last = std::to_string(next_id);
            const auto at = co_await receive_until(*updates, last);
            if (batch == 1) received[last] = at;
        }
        // Match each update with the moment the stand-in wrote its push.
        for (const auto& frame : stand_in.journal(stand_in.connections() - 1)) {
            // The journal holds both directions; what the client sent is no push.
            if (frame.from_client) continue;
            const auto at = frame.message.payload.find(R"("orderId": ")");
            if (at == std::string::npos) continue;
            // The searched text is 12 characters long, so begin is the first character of the id
            // and the next quote ends it: "orderId": "42" gives 42.
            const auto begin = at + 12;
            const auto id = frame.message.payload.substr(begin, frame.message.payload.find('"', begin) - begin);
            if (auto found = received.find(id); found != received.end())
                micros.push_back(std::chrono::duration<double, std::micro>(found->second - frame.at).count());
        }
    });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
    if (!micros.empty()) {
        // The percentiles are picked by index, which needs sorted samples: of 3000, p50 is element
        // 1500 and p99 element 2970. A single sample serves as both.
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

void BM_OrderPushToUpdate(benchmark::State& state) { run(state, 1); }
void BM_OrderPushesPerSecond(benchmark::State& state) { run(state, 1000); }

// An iteration is one push here and a thousand in the next benchmark, hence the different time
// units.
BENCHMARK(BM_OrderPushToUpdate)->Iterations(bench::iterations(3000))->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderPushesPerSecond)->Iterations(bench::iterations(20))->Unit(benchmark::kMillisecond);

}  // namespace
