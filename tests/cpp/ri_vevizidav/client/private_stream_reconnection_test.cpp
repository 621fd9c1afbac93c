// The position streams of Bybit, OKX, KuCoin and Gate.io through the factory, against their stand-ins, as they come
// back after an outage: a refused login or subscription on a reconnection is said and tried again, a venue that
// closes every connection at once is asked again with growing waits, a connection whose pings go unanswered is given
// up, and KuCoin keeps its connections alive as its token answer asks. Every market of the registry with a position
// stream is one of these venues' or says why it is not (market_rows.h).

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/bybit_stand_ins.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/market_rows.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "support/request_parts.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/okx.h"

namespace private_stream_reconnection_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
namespace json = platform::json;
using platform::log::Level;
using support::StreamAction;

constexpr std::string_view kit_target = "zq_core::client::ws::exchange_client";

// A recorded push with members of its head's objects replaced (`head`: the object's key, then its members) and its
// first record's (`record` names where the records are; a list, or the one record itself).
std::string edited(std::string_view fixture, const json::Value::Object& head, std::string_view record,
                   const json::Value::Object& changes) {
    json::Value body = support::fixture_json(fixture);
    auto& object = *body.if_object();
    for (const auto& [key, members] : head) {
        for (const auto& [member, value] : *members.if_object())
            object[key].if_object()->insert_or_assign(member, value);
    }
    json::Value* records = &object[std::string(record)];
    json::Value* first = records->if_array() != nullptr ? &records->if_array()->front() : records;
    for (const auto& [key, value] : changes) first->if_object()->insert_or_assign(key, value);
    return json::to_string(body);
}

// What the stand-in of a venue's position stream does on its next connection.
enum class Next { Accept, RefuseLogin, RefuseSubscription };

struct Venue {
    std::string name;
    Exchange exchange;
    std::function<ExchangeCredentials()> credentials;
    // Queues the plan of the next connection: `next`, and once subscribed, `after`.
    std::function<void(Next next, std::vector<StreamAction> after)> plan;
    std::string position;  // a push of one position of `symbol`
    CurrencyPair symbol;
    // The refusals its stand-in makes on a connection, and how the reconnection's line says each.
    std::vector<std::pair<Next, std::string>> refusals;
};

std::vector<Venue> venues() {
    auto& bybit = bybit_stand_ins().bybit_stream;
    auto& okx = okx_stand_ins().okx_stream;
    auto& kucoin = kucoin_stand_ins().kucoin_stream;
    auto& gateio = gateio_stand_ins().gateio_stream;
    return {
        {"Bybit",
         exchanges::BybitLinear,
         [] {
             return ExchangeCredentials::make(exchanges::BybitLinear, Environment::Mainnet, "factory-key",
                                              "factory-secret");
         },
         [&bybit](Next next, std::vector<StreamAction> after) {
             bybit.plan({.refuse_login = next == Next::RefuseLogin,
                         .refuse_subscription = next == Next::RefuseSubscription,
                         .after_subscription = std::move(after)});
         },
         edited("bybit/v5/ws/private/position.push.json", {}, "data",
                {{"symbol", json::Value("BTCUSDT")}, {"side", json::Value("Buy")}, {"size", json::Value("0.5")}}),
         {"BTC", "USDT"},
         {{Next::RefuseLogin, "Login refused by the exchange: Request not authorized"},
          {Next::RefuseSubscription, "Subscription refused by the exchange: "}}},
        {"OKX",
         exchanges::OkxLinear,
         [] {
             return ExchangeCredentials::make(exchanges::OkxLinear, Environment::Mainnet, "okx-key", "okx-secret",
                                              "okx-passphrase");
         },
         [&okx](Next next, std::vector<StreamAction> after) {
             okx.plan({.refuse_login = next == Next::RefuseLogin,
                       .refuse_subscription = next == Next::RefuseSubscription,
                       .after_subscription = std::move(after)});
         },
         edited("okx/v5/ws/private/positions.push.json",
                {{"arg", json::Value(json::Value::Object{{"channel", json::Value("positions")},
                                                         {"instType", json::Value("SWAP")}})}},
                "data",
                {{"instId", json::Value("BTC-USDT-SWAP")},
                 {"pos", json::Value("5")},
                 {"posSide", json::Value("net")},
                 {"mgnMode", json::Value("cross")}}),
         {"BTC", "USDT"},
         {{Next::RefuseLogin, "Login refused by the exchange: 60009 Login failed."},
          {Next::RefuseSubscription, "Subscription refused by the exchange: 60018 "}}},
        // KuCoin's token authenticates the connection: its refusal is the stale token's error.
        {"KuCoin",
         exchanges::KucoinLinear,
         [] {
             return ExchangeCredentials::make(exchanges::KucoinLinear, Environment::Mainnet, "kucoin-key",
                                              "kucoin-secret", "kucoin-passphrase");
         },
         [&kucoin](Next next, std::vector<StreamAction> after) {
             kucoin.plan({.expired_token = next != Next::Accept, .after_subscription = std::move(after)});
         },
         edited("kucoin/futures/ws/private/position.push.json", {}, "data",
                {{"symbol", json::Value("XBTUSDTM")}, {"currentQty", json::Value(4)}}),
         {"BTC", "USDT"},
         {{Next::RefuseSubscription, "Subscription refused by the exchange: 401 token is expired"}}},
        // Gate.io has no login: every subscription is signed, and its refusal is the subscription's.
        {"Gate.io",
         exchanges::GateIoLinear,
         [] {
             return ExchangeCredentials::make(exchanges::GateIoLinear, Environment::Mainnet, "gateio-key",
                                              "gateio-secret");
         },
         [&gateio](Next next, std::vector<StreamAction> after) {
             gateio.plan({.refuse_authentication = next != Next::Accept, .after_subscription = std::move(after)});
         },
         edited("gateio/ws/futures/positions.push.json", {}, "result",
                {{"contract", json::Value("ETH_USDT")}, {"size", json::Value(3)}, {"mode", json::Value("single")}}),
         {"ETH", "USDT"},
         {{Next::RefuseSubscription, "Subscription refused by the exchange: Authentication failed"}}},
    };
}

class PrivateStreamReconnection : public ::testing::Test {
protected:
    template <class T>
    T run(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    // Attempts 10 ms apart, the pauses after them up to 20 ms.
    static zq_core::client::ws::WsReconnectConfig reconnect() {
        zq_core::client::ws::WsReconnectConfig config;
        config.retry_delays = zq_core::client::ws::SharedFn<zq_core::client::ws::ReconnectDelays()>(
            [] { return zq_core::client::ws::ReconnectDelays(3, 10ms); });
        config.max_delay = 20ms;
        return config;
    }

    // The venue's position listener, started; what it delivers.
    ListenerReceiver<UnifiedPosition> positions(const Venue& venue,
                                                std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat) {
        auto listener = run(create_position_listener(venue.credentials(), std::nullopt, retry, reconnect(),
                                                     std::move(heartbeat), cache));
        if (!listener) throw std::runtime_error(venue.name + ": no listener: " + listener.error().to_string());
        auto receiver = run((*listener)->unified_position_listener());
        if (!receiver) throw std::runtime_error(venue.name + ": not started: " + receiver.error().to_string());
        return std::move(*receiver);
    }

    // The next list delivered is the venue's position.
    void expect_position(const Venue& venue, ListenerReceiver<UnifiedPosition>& receiver) {
        auto received = support::receive_in_time(pool, receiver, support::answer_limit);
        ASSERT_TRUE(received) << venue.name << "'s position did not come\n" << capture->report();
        auto& item = *received;
        ASSERT_TRUE(item) << capture->report();
        ASSERT_EQ(item->size(), 1u);
        EXPECT_EQ((*item)[0].exchange, venue.exchange);
        EXPECT_EQ((*item)[0].symbol, venue.symbol);
        EXPECT_GT((*item)[0].quantity, 0.0);
    }

    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 5s};
    SharedCache cache = new_string_cache(100);
    platform::async::Runtime pool{2};
};

// The venues' markets are the rows of the cases; every other market with a position stream says why it has none.
TEST_F(PrivateStreamReconnection, EveryMarketWithAPositionStreamIsAVenueOrSaysWhyNot) {
    std::vector<Exchange> rowed;
    for (const Venue& venue : venues()) rowed.push_back(venue.exchange);
    const std::vector<factory_test::WithoutRow> without = {
        {{exchanges::BybitInverse, exchanges::BybitOption}, "Bybit's one private stream, the Bybit venue's"},
        {{exchanges::OkxInverse, exchanges::OkxOption}, "OKX's one private stream, the OKX venue's"},
        {{exchanges::KucoinInverse}, "KuCoin's futures stream, the KuCoin venue's"},
        {{exchanges::GateIoInverse, exchanges::GateIoOption},
         "Gate.io's private stream protocol and the kit's reconnection, the Gate.io venue's"},
        {{exchanges::BinanceLinear, exchanges::BinanceInverse, exchanges::BinanceOption},
         "Binance's user-data stream has no login or subscription to refuse (its listen key is asked over REST); it "
         "reconnects by the kit's path the venues take"},
    };
    factory_test::expect_a_row_for_every_market({"PrivateStreamReconnection", "has a position stream",
                                                 [](Exchange market) { return has_position_listener(market); }},
                                                rowed, without);
}

// The stream was dropped; the next connection's login or subscription is refused once: the attempt fails with the
// venue's text at ERROR, and the next one subscribes again and delivers what the venue pushes.
TEST_F(PrivateStreamReconnection, ARefusalOnAReconnectionIsSaidAndTriedAgainUntilTheNextPushArrives) {
    for (const Venue& venue : venues()) {
        for (const auto& [refusal, said] : venue.refusals) {
            SCOPED_TRACE(venue.name + ": " + said);
            capture->clear();
            venue.plan(Next::Accept, {StreamAction::drop()});
            venue.plan(refusal, {});
            venue.plan(Next::Accept, {StreamAction::push(venue.position)});
            auto receiver = positions(venue, std::nullopt);
            expect_position(venue, receiver);
            EXPECT_TRUE(capture->logged({.level = Level::Error,
                                         .target = std::string(kit_target),
                                         .contains = "] Reconnection attempt 1 failed: "}))
                << capture->report();
            EXPECT_TRUE(capture->logged({.level = Level::Error, .target = std::string(kit_target), .contains = said}))
                << capture->report();
        }
    }
}

// A venue that closes every connection right after its subscription (as a venue that turns the account away does):
// the first reconnection goes at once, each later one waits longer than the one before, up to the longest wait, and
// says so, until a connection stays up and delivers.
TEST_F(PrivateStreamReconnection, AVenueClosingEveryConnectionAtOnceIsAskedAgainWithGrowingWaits) {
    zq_core::client::ws::WsReconnectConfig growing;
    growing.retry_delays = zq_core::client::ws::SharedFn<zq_core::client::ws::ReconnectDelays()>([] {
        return zq_core::client::ws::ReconnectDelays{0ms, 10ms};
    });
    // A connection up for a second has stayed up: far longer than a busy machine takes to see the venue close it.
    growing.max_delay = 1s;
    const std::vector<std::string> waits = {"10ms", "20ms", "40ms", "80ms", "160ms"};
    for (const Venue& venue : venues()) {
        SCOPED_TRACE(venue.name);
        capture->clear();
        // The first connection and every reconnection closed once subscribed, then one that stays up.
        for (std::size_t drop = 0; drop <= waits.size(); ++drop) venue.plan(Next::Accept, {StreamAction::drop()});
        venue.plan(Next::Accept, {StreamAction::push(venue.position)});
        auto listener =
            run(create_position_listener(venue.credentials(), std::nullopt, retry, growing, std::nullopt, cache));
        ASSERT_TRUE(listener) << venue.name << ": " << listener.error().to_string();
        auto receiver = run((*listener)->unified_position_listener());
        ASSERT_TRUE(receiver) << venue.name << ": " << receiver.error().to_string();
        expect_position(venue, *receiver);
        std::vector<std::string> said;
        for (const auto& event :
             capture->matching({.level = Level::Warn, .contains = "after it opened: reconnecting"})) {
            said.push_back(event.message.substr(event.message.find("reconnecting in ") + 16));
        }
        ASSERT_EQ(said.size(), waits.size()) << venue.name << "\n" << capture->report();
        for (std::size_t i = 0; i < waits.size(); ++i) {
            EXPECT_TRUE(said[i].starts_with(waits[i] + ",")) << venue.name << ": wait " << i << ": " << said[i];
        }
    }
}

// Pings the venue leaves unanswered (its connection open and silent, the WebSocket layer still answering Ping
// frames): after three heartbeats in silence the connection is given up and the next one delivers.
TEST_F(PrivateStreamReconnection, AConnectionWhosePingsGoUnansweredIsReplaced) {
    // KuCoin's keep-alive is its token answer's: as short as the others' here.
    kucoin_stand_ins().kucoin_stream.keep_alive(support::KucoinKeepAlive{100ms, 200ms});
    for (const Venue& venue : venues()) {
        SCOPED_TRACE(venue.name);
        capture->clear();
        venue.plan(Next::Accept, {StreamAction::silence()});
        venue.plan(Next::Accept, {StreamAction::push(venue.position)});
        zq_core::client::ws::HeartbeatConfig heartbeat;
        heartbeat.interval = 100ms;
        auto receiver = positions(venue, heartbeat);
        expect_position(venue, receiver);
        EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                     .target = std::string(kit_target),
                                     .contains = "] Nothing received on the websocket stream for 300ms, reconnecting"}))
            << capture->report();
    }
    kucoin_stand_ins().kucoin_stream.keep_alive(std::nullopt);
}

// KuCoin's token answer names how often to ping and how soon the pong comes: its interval, not the settings', and a
// pong missing within its timeout is a stall.
TEST_F(PrivateStreamReconnection, KucoinPingsAtItsTokenAnswersIntervalAndAMissingPongIsAStall) {
    auto& stream = kucoin_stand_ins().kucoin_stream;
    const auto all = venues();
    const Venue& venue = all[2];
    ASSERT_EQ(venue.name, "KuCoin");
    stream.keep_alive(support::KucoinKeepAlive{150ms, 250ms});
    venue.plan(Next::Accept, {});
    zq_core::client::ws::HeartbeatConfig heartbeat;
    heartbeat.interval = 20s;  // the settings' own: never reached here
    auto receiver = positions(venue, heartbeat);
    const auto connection = stream.connection_of(stream.issued_tokens().back());
    ASSERT_TRUE(connection);
    const auto pings = [&] {
        const auto texts = stream.client_texts(*connection);
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.find(R"("type":"ping")") != std::string::npos; });
    };
    // The connection's first frame, the first beat and four more, 150 ms apart.
    EXPECT_TRUE(stream.wait_until([&](const auto&) { return pings() >= 6; }, 10s)) << pings();

    stream.plan({.after_subscription = {StreamAction::silence()}});
    stream.plan({.after_subscription = {StreamAction::push(venue.position)}});
    ASSERT_TRUE(stream.act(StreamAction::drop()));
    expect_position(venue, receiver);

    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = std::string(kit_target),
                                 .contains = "] Nothing received on the websocket stream for 400ms, reconnecting"}))
        << capture->report();
    stream.keep_alive(std::nullopt);
}

}  // namespace
}  // namespace private_stream_reconnection_test
