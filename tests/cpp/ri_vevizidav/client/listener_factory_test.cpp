#include "ri_vevizidav/client/listener_factory.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/run_coroutine.h"

namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;

constexpr const char* kSpot = "Spot market does not support position listener";
constexpr const char* kNoSupport = "This exchange is has no support yet";

// What each factory answers for each market while no private client exists: the markets that will have the
// listener name themselves, the others carry the fixed refusal.
struct Expected {
    std::string position;
    std::string wallet;
};

const std::map<Exchange, Expected>& expected_refusals() {
    static const std::map<Exchange, Expected> table = {
        {Exchange::BinanceSpot, {kSpot, kNoSupport}},
        {Exchange::BinanceLinear, {"BinanceLinear has no position listener yet", kNoSupport}},
        {Exchange::BinanceInverse, {"BinanceInverse has no position listener yet", kNoSupport}},
        {Exchange::BinanceOption, {"BinanceOption has no position listener yet", kNoSupport}},
        {Exchange::BybitSpot, {kSpot, "BybitSpot has no wallet listener yet"}},
        {Exchange::BybitLinear, {"BybitLinear has no position listener yet", "BybitLinear has no wallet listener yet"}},
        {Exchange::BybitOption, {"BybitOption has no position listener yet", "BybitOption has no wallet listener yet"}},
        {Exchange::BybitCopyTrade, {kNoSupport, kNoSupport}},
        {Exchange::BybitInverse,
         {"BybitInverse has no position listener yet", "BybitInverse has no wallet listener yet"}},
        {Exchange::ZoomexLinear, {kNoSupport, kNoSupport}},
        {Exchange::ZoomexInverse, {kNoSupport, kNoSupport}},
        {Exchange::OkxSpot, {kSpot, kNoSupport}},
        {Exchange::OkxLinear, {"OkxLinear has no position listener yet", kNoSupport}},
        {Exchange::OkxInverse, {"OkxInverse has no position listener yet", kNoSupport}},
        {Exchange::OkxOption, {"OkxOption has no position listener yet", kNoSupport}},
        {Exchange::KucoinSpot, {kSpot, "KucoinSpot has no wallet listener yet"}},
        {Exchange::KucoinLinear, {"KucoinLinear has no position listener yet", kNoSupport}},
        {Exchange::KucoinInverse, {"KucoinInverse has no position listener yet", kNoSupport}},
        {Exchange::GateIoSpot, {kSpot, kNoSupport}},
        {Exchange::GateIoLinear,
         {"GateIoLinear has no position listener yet", "GateIoLinear has no wallet listener yet"}},
        {Exchange::GateIoInverse, {"GateIoInverse has no position listener yet", kNoSupport}},
        {Exchange::GateIoOption, {"GateIoOption has no position listener yet", kNoSupport}},
        {Exchange::ParadigmFutureSpreadDashboard,
         {"ParadigmFutureSpreadDashboard has no position listener yet", kNoSupport}},
        {Exchange::BinanceSpotMargin, {kSpot, kNoSupport}},
        {Exchange::BybitSpotMargin, {kSpot, kNoSupport}},
        {Exchange::OkxSpotMargin, {kSpot, kNoSupport}},
        {Exchange::GateIoSpotMargin, {kSpot, kNoSupport}},
        {Exchange::KucoinSpotMargin, {kSpot, kNoSupport}},
        {Exchange::BitmartSpot, {kSpot, kNoSupport}},
        {Exchange::BitmartSpotMargin, {kSpot, kNoSupport}},
        {Exchange::BitmartLinear, {kNoSupport, kNoSupport}},
        {Exchange::BitmartInverse, {kNoSupport, kNoSupport}},
        {Exchange::MexcSpot, {kSpot, kNoSupport}},
        {Exchange::MexcLinear, {kNoSupport, kNoSupport}},
        {Exchange::MexcInverse, {kNoSupport, kNoSupport}},
        {Exchange::GmexSpot, {kSpot, kNoSupport}},
    };
    return table;
}

// The arguments of one call, with probes that show whether the call connected or kept anything.
struct Probe {
    SharedCache cache = new_string_cache(10);
    std::shared_ptr<int> token = std::make_shared<int>(0);  // held by every reconnect operation below
    int connects = 0;
    int schedules = 0;
    long cache_holders_after = 0;
    long token_holders_after = 0;

    WsReconnectConfig reconnect() {
        WsReconnectConfig config;
        config.retry_delays = zq_core::client::ws::SharedFn<zq_core::client::ws::ReconnectDelays()>([this, t = token] {
            ++schedules;
            return zq_core::client::ws::reconnect_backoff();
        });
        config.on_connected = zq_core::client::ws::SharedFn<void()>([this, t = token] { ++connects; });
        config.on_connect_failed = zq_core::client::ws::SharedFn<void()>([this, t = token] { ++connects; });
        return config;
    }
};

ExchangeCredentials credentials_of(Exchange exchange) {
    return ExchangeCredentials::make(exchange, Environment::Testnet, "listener-key", "listener-secret",
                                     "listener-pass");
}

template <class Factory>
std::optional<std::string> refusal_of(Factory factory, Exchange exchange, Probe& probe) {
    std::optional<std::string> text;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        auto credentials = credentials_of(exchange);
        std::optional<std::string> client_id("listener-id");
        auto reconnect = probe.reconnect();
        WsRetryConfig retry;
        std::optional<HeartbeatConfig> heartbeat(HeartbeatConfig{});
        SharedCache cache = probe.cache;
        auto result = co_await factory(std::move(credentials), std::move(client_id), std::move(retry),
                                       std::move(reconnect), std::move(heartbeat), std::move(cache));
        if (!result) text = platform::text::display(result.error());
        // Checked while the caller still runs: the factory itself let go of what it was given.
        probe.cache_holders_after = probe.cache.use_count();
        probe.token_holders_after = probe.token.use_count();
    });
    return text;
}

TEST(ListenerFactories, EveryMarketIsRefusedWithItsTextAndNothingIsConnectedOrKept) {
    ASSERT_EQ(expected_refusals().size(), kExchangeCount);
    for (const Exchange exchange : all_exchanges()) {
        SCOPED_TRACE(platform::text::debug(exchange));
        const Expected& expected = expected_refusals().at(exchange);
        Probe probe;

        auto position =
            refusal_of([](auto... args) { return create_position_listener(std::move(args)...); }, exchange, probe);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(*position, "Unknown: " + expected.position);

        auto wallet =
            refusal_of([](auto... args) { return create_wallet_listener(std::move(args)...); }, exchange, probe);
        ASSERT_TRUE(wallet.has_value());
        EXPECT_EQ(*wallet, "Unknown: " + expected.wallet);

        EXPECT_EQ(probe.connects, 0);
        EXPECT_EQ(probe.schedules, 0);            // no connection was even scheduled
        EXPECT_EQ(probe.cache_holders_after, 1);  // the factories' cache references are gone
        EXPECT_EQ(probe.token_holders_after, 1);  // and so are the reconnect settings
    }
}

}  // namespace
