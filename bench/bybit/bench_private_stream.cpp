// Bybit's private order stream on loopback TLS against the stand-in: the time from the stand-in writing an order
// push to the consumer's pull returning it (p50, p99), and order pushes read per second (the recorded push, one
// order per frame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include "bybit/ws/client/private_client.h"
#include "platform/log/filter.h"
#include "platform/log/logger.h"
#include "support/bybit_ws_stand_in.h"
#include "support/fixtures.h"
#include "support/run_coroutine.h"
#include "support/test_ca.h"

namespace {

namespace asio = boost::asio;
using namespace bybit::ws;
using Clock = std::chrono::steady_clock;

std::string order_push(const std::string& recorded, std::size_t id) {
    std::string text = recorded;
    const std::string from = R"("id": "5923240c6880ab-c59f-420b-9adb-3639adc9dd90")";
    text.replace(text.find(from), from.size(), R"("id": ")" + std::to_string(id) + "\"");
    return text;
}

// Pulls until the order push `id` comes out; returns when.
asio::awaitable<Clock::time_point> pull_until(client::ReconnectingStream& stream, const std::string& id) {
    for (;;) {
        client::Item item = co_await stream.next();
        const auto now = Clock::now();
        if (!item) continue;
        const auto* response = std::get_if<models::Response>(&*item);
        if (response == nullptr) continue;
        const auto* push = std::get_if<models::OrderPush>(response);
        if (push != nullptr && push->id == id) co_return now;
    }
}

void run(benchmark::State& state, std::size_t batch) {
    platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
    const auto recorded = support::read_fixture("bybit/v5/ws/private/order.push.json");
    if (!recorded) {
        state.SkipWithError("fixture missing");
        return;
    }
    support::TestCa ca;
    support::BybitPrivateStandIn stand_in(ca, "key", "secret");
    std::vector<double> micros;
    std::size_t next_id = 0;
    support::run_coroutine([&]() -> asio::awaitable<void> {
        client::ClientOptions options{.api_key = "key", .api_secret = "secret", .ca_file = ca.ca_file()};
        client::PrivateClient client;
        auto connecting = client.connect_to(stand_in.url(), {models::Topic::OrderLinear}, options);
        auto stream = co_await std::move(connecting);
        if (!stream) co_return;
        std::map<std::string, Clock::time_point> pulled;
        for (auto _ : state) {
            for (std::size_t i = 0; i < batch; ++i) stand_in.push(order_push(*recorded, ++next_id));
            const std::string last = std::to_string(next_id);
            if (batch == 1) {
                pulled[last] = co_await pull_until(**stream, last);
            } else {
                (void)co_await pull_until(**stream, last);
            }
        }
        // Match each pull with the moment the stand-in wrote that push.
        for (const auto& frame : stand_in.journal(0)) {
            if (frame.from_client) continue;
            const auto at = frame.message.payload.find(R"("id": ")");
            if (at == std::string::npos) continue;
            const auto begin = at + 7;
            const auto id = frame.message.payload.substr(begin, frame.message.payload.find('"', begin) - begin);
            if (auto found = pulled.find(id); found != pulled.end())
                micros.push_back(std::chrono::duration<double, std::micro>(found->second - frame.at).count());
        }
    });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
}

void BM_OrderPushToPull(benchmark::State& state) { run(state, 1); }
void BM_OrderPushesPerSecond(benchmark::State& state) { run(state, 1000); }

BENCHMARK(BM_OrderPushToPull)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderPushesPerSecond)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
