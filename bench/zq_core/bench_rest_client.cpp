// The generic REST client on loopback HTTPS: requests per second and p50/p99 latency of GET and of the order
// POST over one keep-alive connection, and of the order POST on a new connection (TCP and TLS handshake) per
// call, each call going through signing, logging checks, the timeout race, the body read and the error
// mapping.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <vector>

#include "platform/log/filter.h"
#include "platform/log/logger.h"
#include "support/https_stand_in.h"
#include "support/test_ca.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace bench_rest {
struct Order {
    std::string category = "linear";
    std::string symbol = "BTCUSDT";
    std::string qty = "0.001";
};

}  // namespace bench_rest

template <>
struct platform::json::Writer<bench_rest::Order> {
    static void write(Output& out, const bench_rest::Order& order) {
        platform::json::Value::Object object;
        object.emplace("category", order.category);
        object.emplace("symbol", order.symbol);
        object.emplace("qty", order.qty);
        platform::json::write_value(out, platform::json::Value(std::move(object)));
    }
};

namespace {

using bench_rest::Order;
namespace asio = boost::asio;
using namespace zq_core::client::rest;

// Adds a fixed key and a header derived from what it signs, like an exchange's builder.
struct BenchBuilder {
    void build_headers(HeaderList& headers, const RequestToSign& request) const {
        headers.push_back({"X-BAPI-API-KEY", "key"});
        headers.push_back({"X-BAPI-SIGN-LEN", std::to_string(request.query.size() + request.body.size())});
        if (!request.body.empty()) headers.push_back({"Content-Type", "application/json"});
    }
};

using Client = ExchangeClient<NoErrorBodyHook, BenchBuilder>;

struct Loopback {
    support::TestCa ca;
    support::HttpsStandIn server{ca};
    Client client;

    // `reuse`: the server keeps each connection for the next call; otherwise it closes it after every answer.
    explicit Loopback(bool reuse)
        : client(Client::error_handler_type(false, "bench", zq_core::domain::exchanges::BybitLinear), BenchBuilder{},
                 ExchangeClientSettings{.http = {.ca_file = ca.ca_file()}}) {
        // Request and response lines are filtered out, as in a production run logging at WARN.
        platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
        server.set_responder([reuse](const support::RecordedRequest&) {
            support::ScriptedResponse response{.headers = {{"Content-Type", "application/json"}},
                                               .body = R"({"retCode":0,"retMsg":"OK","result":{}})"};
            if (!reuse) {
                response.headers.emplace_back("Connection", "close");
                response.close_after_answer = true;
            }
            return response;
        });
    }
};

Loopback& loopback(bool reuse) {
    if (reuse) {
        static Loopback kept(true);
        return kept;
    }
    static Loopback closed(false);
    return closed;
}

asio::awaitable<bool> call(Client& client, HttpMethod method, std::string url) {
    if (method == HttpMethod::Get) {
        RestResult result = co_await client.get(std::move(url), std::nullopt, std::nullopt, "get_order", "Get order");
        co_return result.has_value();
    }
    std::optional<Order> payload(Order{});
    RestResult result =
        co_await client.post(std::move(url), std::move(payload), std::nullopt, "place_order", "Place order");
    co_return result.has_value();
}

void run_calls(benchmark::State& state, HttpMethod method, bool reuse = true) {
    auto& setup = loopback(reuse);
    const std::string url = setup.server.origin() + "/v5/order/create?category=linear&symbol=BTCUSDT";
    asio::io_context io;
    std::vector<double> latencies_us;
    latencies_us.reserve(1 << 16);
    std::size_t failures = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        asio::co_spawn(io, call(setup.client, method, url),
                       [&](std::exception_ptr, bool ok) { failures += ok ? 0 : 1; });
        io.restart();
        io.run();
        latencies_us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    }
    std::sort(latencies_us.begin(), latencies_us.end());
    auto percentile = [&](double p) {
        return latencies_us.empty() ? 0.0 : latencies_us[static_cast<std::size_t>(p * (latencies_us.size() - 1))];
    };
    state.SetItemsProcessed(state.iterations());
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["failures"] = static_cast<double>(failures);
}

void BM_RestClientGetKeepAlive(benchmark::State& state) { run_calls(state, HttpMethod::Get); }
void BM_RestClientOrderPostKeepAlive(benchmark::State& state) { run_calls(state, HttpMethod::Post); }
void BM_RestClientOrderPostNewConnection(benchmark::State& state) { run_calls(state, HttpMethod::Post, false); }

BENCHMARK(BM_RestClientGetKeepAlive)->UseRealTime();
BENCHMARK(BM_RestClientOrderPostKeepAlive)->UseRealTime();
BENCHMARK(BM_RestClientOrderPostNewConnection)->UseRealTime();

}  // namespace
