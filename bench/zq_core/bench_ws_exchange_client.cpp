// The generic private-stream client against the loopback stand-in (TLS): messages per second from the
// stand-in through the reader and the back-pressured broadcast to 1 and 4 receivers (300-byte texts), and the
// time from a drop to the first message on the new connection (1 ms reconnect schedule: the stand-in's answer
// to the re-subscription sent after the login).

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/filter.h"
#include "platform/log/logger.h"
#include "support/test_ca.h"
#include "support/ws_exchange_stand_in.h"
#include "zq_core/client/ws/exchange_client.h"

namespace {

using namespace std::chrono_literals;
using namespace zq_core::client::ws;
using platform::net::ws::Message;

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

    Loopback() {
        platform::log::set_filter(platform::log::Filter(platform::log::LevelFilter::Warn));
        WsClientConfig config;
        config.client_id = "bench";
        config.builder = std::make_shared<BenchBuilder>(stand_in.url());
        config.reconnect_policy.retry_delays = SharedFn<ReconnectDelays()>([] { return ReconnectDelays(5, 1ms); });
        config.reconnect_policy.max_delay = 1ms;
        config.connect_options.ca_file = ca.ca_file();
        auto connected = platform::async::spawn_future(platform::async::runtime().executor(),
                                                       WsExchangeClient::connect(std::move(config)))
                             .get();
        if (!connected) throw std::runtime_error(connected.error().display());
        client = *connected;
    }
};

// Takes `count` messages; the future completes with the last one's text.
std::future<std::string> take(platform::async::BackpressuredReceiver<Message>& rx, std::size_t count) {
    return platform::async::spawn_future(platform::async::runtime().executor(),
                                         [](platform::async::BackpressuredReceiver<Message>& rx,
                                            std::size_t count) -> platform::async::Awaitable<std::string> {
                                             std::string last;
                                             for (std::size_t i = 0; i < count; ++i) {
                                                 auto message = co_await rx.recv();
                                                 if (!message) co_return "<closed>";
                                                 last = std::move(message->payload);
                                             }
                                             co_return last;
                                         }(rx, count));
}

void BM_ReaderToReceivers(benchmark::State& state) {
    Loopback loopback;
    std::vector<platform::async::BackpressuredReceiver<Message>> receivers;
    for (int i = 0; i < state.range(0); ++i) receivers.push_back(loopback.client->message_receiver());
    const std::string text(300, 'x');
    constexpr std::size_t batch = 20000;
    for (auto _ : state) {
        std::vector<std::future<std::string>> done;
        for (auto& rx : receivers) done.push_back(take(rx, batch));
        loopback.stand_in.flood(text, batch);
        for (auto& d : done) d.get();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
    state.counters["messages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReaderToReceivers)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_DropToFirstMessage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
