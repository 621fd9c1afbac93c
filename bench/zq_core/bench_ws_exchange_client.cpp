// The generic private-stream client against the loopback stand-in (TLS), beside a minimal reader of the same
// stand-in written directly on Beast (one blocking read per message: the limit of the stand-in and TLS here).
// - BM_DirectBeastReader, BM_ReaderToReceivers/1 and /4: messages per second from the stand-in (300-byte texts),
//   through the client's reader and back-pressured broadcast to 1 and to 4 receivers. "of_direct" is the client's
//   rate as a share of the direct reader's in the same run; "allocations_per_message" counts the allocations of
//   everything but the stand-in's own thread, per message sent.
// - BM_ReaderToReceiverWatchingSilence: as /1, with a heartbeat configured, so that each read also watches for a
//   silent connection.
// - BM_DropToFirstMessage: from the stand-in dropping the connection to the first message on the new one (no
//   pause before reconnecting; the message is the stand-in's answer to the re-subscription sent after the login).

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "main/allocation_count.h"
#include "main/runs.h"
#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "support/test_ca.h"
#include "support/ws_exchange_stand_in.h"
#include "zq_core/client/ws/exchange_client.h"

namespace {

using namespace std::chrono_literals;
using namespace zq_core::client::ws;
using platform::net::ws::Message;
using Clock = std::chrono::steady_clock;

constexpr std::size_t batch = 20000;
const std::string text(300, 'x');

class BenchBuilder final : public WsMessageBuilder {
public:
    explicit BenchBuilder(std::string url) : url_(std::move(url)) {}
    platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const override { co_return url_; }
    Message build_auth_message() const override { return Message::text("auth:key:secret"); }
    Message build_subscribe_message(zq_core::domain::SubscriptionMessage e) const override {
        return Message::text("sub:" + e.topic);
    }
    Message build_unsubscribe_message(zq_core::domain::SubscriptionMessage e) const override {
        return Message::text("unsub:" + e.topic);
    }
    Message build_ping_message() const override { return Message::text("ping"); }

private:
    std::string url_;
};

struct Loopback {
    support::TestCa ca;
    support::WsExchangeStandIn stand_in{ca};
    std::shared_ptr<WsExchangeClient> client;

    // With a heartbeat, the reader also watches for a silent connection (three intervals: a minute here).
    explicit Loopback(bool heartbeat = false) {
        WsClientConfig config;
        if (heartbeat) config.heartbeat_config = HeartbeatConfig{};
        config.client_id = "bench";
        config.builder = std::make_shared<BenchBuilder>(stand_in.url());
        config.reconnect_policy.retry_delays = SharedFn<ReconnectDelays()>([] { return ReconnectDelays(5, 0ms); });
        config.reconnect_policy.max_delay = 1ms;
        config.connect_options.ca_file = ca.ca_file();
        auto connected = platform::async::spawn_future(platform::async::runtime().executor(),
                                                       WsExchangeClient::connect(std::move(config)))
                             .get();
        if (!connected) throw std::runtime_error(connected.error().display());
        client = *connected;
    }
    // The client closes, and its Close frame is answered, before the stand-in goes: the stand-in drops the
    // connections it still serves, and a connection dropped under the client's close fails that close (an ERROR).
    ~Loopback() {
        client->close();
        platform::async::spawn_future(platform::async::runtime().executor(), client->ended().wait())
            .wait_for(std::chrono::seconds(10));
    }
};

// A reader of the stand-in on Beast alone: TLS verified against the test CA, blocking reads on the calling thread.
class DirectBeastReader {
public:
    DirectBeastReader(const support::TestCa& ca, support::WsExchangeStandIn& stand_in)
        : tls_(boost::asio::ssl::context::tls_client), ws_(io_, tls_) {
        namespace asio = boost::asio;
        tls_.load_verify_file(ca.ca_file());
        tls_.set_verify_mode(asio::ssl::verify_peer);
        boost::beast::get_lowest_layer(ws_).connect(
            asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), stand_in.server().port()));
        ws_.next_layer().handshake(asio::ssl::stream_base::client);
        ws_.handshake("127.0.0.1", "/private");
        // The answer shows that the stand-in serves this connection (floods go to the latest one).
        ws_.write(asio::buffer(std::string("sub:direct")));
        if (read(1) != "ok:direct") throw std::runtime_error("the stand-in did not answer");
    }

    // Reads `count` messages; the last one's text.
    std::string read(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            buffer_.consume(buffer_.size());
            ws_.read(buffer_);
        }
        return boost::beast::buffers_to_string(buffer_.data());
    }

private:
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>> ws_;
    boost::beast::flat_buffer buffer_;
};

// The direct reader's messages per second in this run (0 until it has run).
double direct_rate = 0;

// Sets the counters of `messages` read in `elapsed`, the share of `direct` when one is given; returns the rate.
double report(benchmark::State& state, std::size_t messages, Clock::duration elapsed, std::uint64_t allocations,
              double direct) {
    const double rate = static_cast<double>(messages) / std::chrono::duration<double>(elapsed).count();
    state.SetItemsProcessed(static_cast<std::int64_t>(messages));
    state.counters["messages_per_s"] = rate;
    state.counters["allocations_per_message"] = static_cast<double>(allocations) / static_cast<double>(messages);
    if (direct > 0) state.counters["of_direct"] = rate / direct;
    return rate;
}

void BM_DirectBeastReader(benchmark::State& state) {
    support::TestCa ca;
    support::WsExchangeStandIn stand_in{ca};
    DirectBeastReader reader(ca, stand_in);
    Clock::duration elapsed{};
    bench::AllocationCount::start(stand_in.server().thread_id());
    for (auto _ : state) {
        const auto start = Clock::now();
        stand_in.flood(text, batch);
        reader.read(batch);
        elapsed += Clock::now() - start;
    }
    const auto allocations = bench::AllocationCount::stop();
    direct_rate = report(state, static_cast<std::size_t>(state.iterations()) * batch, elapsed, allocations, 0);
}
BENCHMARK(BM_DirectBeastReader)->Unit(benchmark::kMillisecond)->UseRealTime();

// Takes `count` messages; the future completes with the last one's text.
std::future<std::string> take(platform::async::BackpressuredReceiver<SharedMessage>& rx, std::size_t count) {
    return platform::async::spawn_future(platform::async::runtime().executor(),
                                         [](platform::async::BackpressuredReceiver<SharedMessage>& rx,
                                            std::size_t count) -> platform::async::Awaitable<std::string> {
                                             SharedMessage last;
                                             for (std::size_t i = 0; i < count; ++i) {
                                                 auto message = co_await rx.recv();
                                                 if (!message) co_return "<closed>";
                                                 last = std::move(*message);
                                             }
                                             co_return last ? last->payload : "";
                                         }(rx, count));
}

void flood_receivers(benchmark::State& state, std::size_t receiver_count, bool heartbeat) {
    Loopback loopback(heartbeat);
    // The answer shows that the stand-in serves the connection (floods go to the latest one it serves).
    auto ready = platform::async::spawn_future(platform::async::runtime().executor(),
                                               loopback.client->subscribe_topic({{"ready", {"BTC", "USDT"}, {}}}))
                     .get();
    if (!ready) throw std::runtime_error(ready.error().display());
    std::vector<platform::async::BackpressuredReceiver<SharedMessage>> receivers;
    for (std::size_t i = 0; i < receiver_count; ++i) receivers.push_back(loopback.client->message_receiver());
    Clock::duration elapsed{};
    bench::AllocationCount::start(loopback.stand_in.server().thread_id());
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<std::future<std::string>> done;
        for (auto& rx : receivers) done.push_back(take(rx, batch));
        loopback.stand_in.flood(text, batch);
        for (auto& d : done) d.get();
        elapsed += Clock::now() - start;
    }
    const auto allocations = bench::AllocationCount::stop();
    report(state, static_cast<std::size_t>(state.iterations()) * batch, elapsed, allocations, direct_rate);
}

void BM_ReaderToReceivers(benchmark::State& state) {
    flood_receivers(state, static_cast<std::size_t>(state.range(0)), false);
}
BENCHMARK(BM_ReaderToReceivers)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// One receiver, the client watching for silence as every exchange's stream with a heartbeat does.
void BM_ReaderToReceiverWatchingSilence(benchmark::State& state) { flood_receivers(state, 1, true); }
BENCHMARK(BM_ReaderToReceiverWatchingSilence)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DropToFirstMessage(benchmark::State& state) {
    Loopback loopback;
    auto subscribed = platform::async::spawn_future(platform::async::runtime().executor(),
                                                    loopback.client->subscribe_topic({{"t", {"BTC", "USDT"}, {}}}))
                          .get();
    if (!subscribed) throw std::runtime_error(subscribed.error().display());
    auto rx = loopback.client->message_receiver();
    for (auto _ : state) {
        auto first = take(rx, 1);
        loopback.stand_in.drop();
        if (first.get() != "ok:t") state.SkipWithError("unexpected first message");
    }
}
BENCHMARK(BM_DropToFirstMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(bench::iterations(50));

}  // namespace
