// Loopback HTTPS round trips over one keep-alive connection: requests per second and p50/p99 latency.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <vector>

#include "platform/net/http/http_client.h"
#include "support/https_stand_in.h"
#include "support/test_ca.h"

namespace {

namespace asio = boost::asio;
using namespace platform::net::http;

// Members are built in declaration order: the server needs the CA, and the client needs its
// certificate file to verify that server. Reordering them would use a member before it exists.
struct Loopback {
    support::TestCa ca;
    support::HttpsStandIn server{ca};
    HttpClient client{ClientOptions{.ca_file = ca.ca_file()}};

    Loopback() {
        server.set_responder([](const support::RecordedRequest&) {
            return support::ScriptedResponse{.headers = {{"Content-Type", "application/json"}},
                                             .body = R"({"retCode":0,"retMsg":"OK","result":{}})"};
        });
    }
};

// Built on the first call and kept for the process, so the GET and POST runs share one client and
// its connection, and setup stays outside the timed loop.
Loopback& loopback() {
    static Loopback instance;
    return instance;
}

asio::awaitable<bool> round_trip(HttpClient& client, Request& request) {
    // Sending consumes the request, so each pass sends a copy and leaves the caller's intact for
    // the next; the copy is part of the measured time.
    Request copy = request;
    auto response = co_await client.send(std::move(copy));
    if (!response) co_return false;
    auto body = co_await response->body(std::chrono::seconds(5));
    co_return body.has_value();
}

void run_round_trips(benchmark::State& state, Method method, std::string body) {
    auto& setup = loopback();
    Request request{
        .method = method,
        .url = setup.server.origin() + "/v5/order/create?category=linear",
        .headers = {{"X-BAPI-API-KEY", "key"}, {"Content-Type", "application/json"}, {"connection", "keep-alive"}},
        .body = std::move(body)};
    asio::io_context io;
    std::vector<double> latencies_us;
    latencies_us.reserve(1 << 16);
    std::size_t failures = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // This only queues the coroutine; it starts in io.run(). If it throws, ok arrives as
        // false, so exceptions count as failures too.
        asio::co_spawn(io, round_trip(setup.client, request),
                       [&](std::exception_ptr, bool ok) { failures += ok ? 0 : 1; });
        // A run() that ends for lack of work leaves the context stopped; without the restart the
        // next run() would return at once.
        io.restart();
        io.run();
        latencies_us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    }
    std::sort(latencies_us.begin(), latencies_us.end());
    auto percentile = [&](double p) {
        // The index is truncated: with 200 samples, p50 takes index 99 (99.5) and p99 index 197
        // (197.01). The empty check keeps size() - 1 from wrapping.
        return latencies_us.empty() ? 0.0 : latencies_us[static_cast<std::size_t>(p * (latencies_us.size() - 1))];
    };
    state.SetItemsProcessed(state.iterations());
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_HttpsGetKeepAlive(benchmark::State& state) { run_round_trips(state, Method::Get, ""); }
void BM_HttpsPostKeepAlive(benchmark::State& state) {
    run_round_trips(state, Method::Post, R"({"category":"linear","symbol":"BTCUSDT","side":"Buy","qty":"0.001"})");
}

BENCHMARK(BM_HttpsGetKeepAlive)->UseRealTime();
BENCHMARK(BM_HttpsPostKeepAlive)->UseRealTime();

}  // namespace
