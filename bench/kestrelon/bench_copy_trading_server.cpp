// The copy-trading server's follower API on loopback: 16 keep-alive connections, each a client thread sending
// one request after the other. Requests per second with p50 and p99 latency of: an authenticated DELETE
// "/followers" (token check and table lookup, answered 404), a POST whose body fails validation (token, content
// type and body reading, answered 400), and "/ping" as the floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "kestrelon/server/routes.h"
#include "kestrelon/server/server.h"
#include "main/runs.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/filter.h"
#include "platform/log/logger.h"
#include "support/token_minter.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
namespace server = kestrelon::server;

// One iteration sends 16 * 500 = 8000 requests, so three iterations give 24,000 latency samples.
constexpr int kConnections = 16;
constexpr int kRequestsPerConnection = 500;

struct Server {
    test_tokens::Minter minter;
    std::string token;
    platform::async::Runtime runtime{2};
    platform::async::BroadcastSender<kestrelon::runtime::LeaderEvent> leader;
    std::uint16_t port = 0;
    platform::async::TaskHandle task;

    // Only the sender of the new channel is kept; the hub gets a receiver of its own from
    // subscribe() below.
    Server() : leader(platform::async::broadcast<kestrelon::runtime::LeaderEvent>(255).first) {
        platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
        // JWT times are whole seconds since the epoch: at 1700000000 the token expires at
        // 1700003600. It is minted once for the process, so the benchmarks using it have to finish
        // within that hour.
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        token = minter.rs256(R"({"alg":"RS256","typ":"JWT"})",
                             R"({"iss":"https://tenant.example.com/","aud":"https://api.test","sub":"bench",)"
                             R"("email":"bench@example.com","azp":"c","exp":)" +
                                 std::to_string(now + 3600) + R"(,"iat":)" + std::to_string(now) +
                                 R"(,"scope":"openid","permissions":[]})");
        auto context = std::make_shared<server::ServerContext>();
        context->hub = std::make_shared<server::Hub>(runtime.executor(), leader.subscribe());
        // Settings come from this function, with nothing for other names. The key is the public
        // half of the minter's pair, captured by value so that the function does not depend on the
        // minter's lifetime.
        context->environment = [key = minter.spki_pem()](std::string_view name) -> std::optional<std::string> {
            if (name == "AUTH0_PUBLIC_KEY") return key;
            if (name == "AUTH0_DOMAIN") return "tenant.example.com";
            if (name == "AUTH0_AUDIENCE") return "https://api.test";
            return std::nullopt;
        };
        server::ServerSettings settings;
        // Port 0 lets the system choose a free one. The chosen port is read back before the server
        // is moved into its coroutine.
        settings.address = {"127.0.0.1", 0};
        auto bound = server::bind_server(runtime.executor(), settings, server::server_routes(context));
        if (!bound) throw std::runtime_error(bound.error());
        port = bound->port();
        // Takes the server by value, so the coroutine's frame owns it while it serves. The lambda
        // captures nothing, so the coroutine does not need it once the constructor has returned.
        auto serving = [](platform::net::http_server::HttpServer http) -> platform::async::Awaitable<void> {
            co_await http.serve();
        };
        task = platform::async::spawn_owned(runtime.executor(), serving(std::move(*bound)), "bench server");
    }
};

// Built at the first call and shared by all three benchmarks. If the constructor throws, the
// static stays uninitialised and the next call tries again.
Server& running_server() {
    static Server instance;
    return instance;
}

// One connection's requests, answered one after the other; each latency appended to `latencies`.
void client(std::uint16_t port, const http::request<http::string_body>& request, int expected_status,
            std::vector<double>& latencies, std::atomic<bool>& failed) {
    // Each client thread has its own context, which is never run, since connect, write and read
    // are the blocking calls.
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    // Turns off Nagle's algorithm, which could hold back a small write until earlier data is
    // acknowledged and so add to the latency.
    stream.socket().set_option(tcp::no_delay(true));
    // Kept across the requests because a read may take in more bytes than one answer needs; the
    // rest belongs to the next.
    beast::flat_buffer buffer;
    for (int i = 0; i < kRequestsPerConnection; ++i) {
        const auto started = std::chrono::steady_clock::now();
        http::write(stream, request);
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        // A wrong status does not stop the connection, so the load stays the same; run reports it
        // at the end. The flag is atomic because all client threads may set it.
        if (response.result_int() != static_cast<unsigned>(expected_status)) failed = true;
    }
}

void run(benchmark::State& state, http::request<http::string_body> request, int expected_status) {
    // Fetched before the timed loop, so starting the server is not part of the measurement.
    Server& server = running_server();
    request.set(http::field::host, "127.0.0.1");
    // Derives Content-Length from the body, so it must come after the caller has set the body.
    // From here on the threads share the request by const reference, and nothing may change it.
    request.prepare_payload();
    std::vector<double> all;
    double seconds = 0;
    std::atomic<bool> failed{false};
    for (auto _ : state) {
        // Each thread appends to its own vector, so no lock is needed. The outer vector has its
        // full size from the start, which keeps the references handed to the threads valid.
        std::vector<std::vector<double>> latencies(kConnections);
        std::vector<std::thread> threads;
        const auto started = std::chrono::steady_clock::now();
        for (int c = 0; c < kConnections; ++c) {
            // The index is captured by value because the loop goes on changing it; the rest can be
            // references since the joins come before the end of the scope.
            threads.emplace_back([&, c] { client(server.port, request, expected_status, latencies[c], failed); });
        }
        for (auto& thread : threads) thread.join();
        // Covers starting the threads and connecting as well as the requests, but not the merging
        // of the samples.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        for (auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
    }
    if (failed) state.SkipWithError("an answer had an unexpected status");
    std::sort(all.begin(), all.end());
    state.counters["requests_per_s"] = static_cast<double>(all.size()) / seconds;
    // Of 24,000 sorted samples, p50 is element 12,000 and p99 element 23,760.
    state.counters["p50_us"] = all[all.size() / 2];
    state.counters["p99_us"] = all[all.size() * 99 / 100];
    state.SetItemsProcessed(static_cast<std::int64_t>(all.size()));
}

void BM_Ping(benchmark::State& state) {
    // 11 means HTTP/1.1, where connections persist by default, so one connection can carry all its
    // requests.
    http::request<http::string_body> request(http::verb::get, "/ping", 11);
    run(state, std::move(request), 200);
}

// The 404 holds in whatever order the benchmarks run: the hub starts without followers, and the
// POST benchmark expects its requests to be refused.
void BM_AuthenticatedDeleteNotFound(benchmark::State& state) {
    http::request<http::string_body> request(http::verb::delete_, "/followers", 11);
    request.set(http::field::authorization, "Bearer " + running_server().token);
    run(state, std::move(request), 404);
}

void BM_AuthenticatedPostInvalidBody(benchmark::State& state) {
    http::request<http::string_body> request(http::verb::post, "/followers", 11);
    request.set(http::field::authorization, "Bearer " + running_server().token);
    request.set(http::field::content_type, "application/json");
    // Well-formed JSON whose parameters hold nothing but the exchange. If the server took it, the
    // status would differ from 400 and the run would be reported as failed.
    request.body() = R"({"secretId":"s","copyTradeId":"c","parameters":{"exchange":"bitmart_spot"}})";
    run(state, std::move(request), 400);
}

// The benchmark's own thread spends most of an iteration waiting in join, so its CPU time would
// say little; UseRealTime bases the item rate on elapsed time.
BENCHMARK(BM_Ping)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3))->UseRealTime();
BENCHMARK(BM_AuthenticatedDeleteNotFound)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3))
    ->UseRealTime();
BENCHMARK(BM_AuthenticatedPostInvalidBody)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::iterations(3))
    ->UseRealTime();

}  // namespace
