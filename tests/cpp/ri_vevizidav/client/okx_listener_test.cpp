// The OKX position listeners through the factory, against the OKX private-stream and REST stand-ins.

#include <future>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/okx_stand_ins.h"
#include "ri_vevizidav/okx/ws/private/unified_listener.h"
#include "support/fixtures.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/okx.h"

namespace okx_listener_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
namespace json = platform::json;
using platform::log::Level;
using support::OkxWsAction;
using support::OkxWsPlan;

constexpr const char* subscription = R"({"args":[{"channel":"positions","instType":"SWAP"}],"op":"subscribe"})";
constexpr const char* unsubscription = R"({"args":[{"channel":"positions","instType":"SWAP"}],"op":"unsubscribe"})";

// A push of the recorded body's shape: its arg with this channel and type, one recorded position per change set; a
// change ("event_update"), or as recorded, a snapshot of every position held.
std::string push(const std::string& recorded, std::string_view channel, std::string_view inst_type,
                 const std::vector<json::Value::Object>& positions, std::string_view event_type = "event_update") {
    auto body = json::from_str<json::Value>(recorded);
    auto& object = *body->if_object();
    object.insert_or_assign("eventType", json::Value(std::string(event_type)));
    auto& arg = *object["arg"].if_object();
    arg.insert_or_assign("channel", json::Value(std::string(channel)));
    arg.insert_or_assign("instType", json::Value(std::string(inst_type)));
    const json::Value position = (*object["data"].if_array())[0];
    json::Value::Array data;
    for (const auto& changes : positions) {
        json::Value one = position;
        for (const auto& [key, value] : changes) one.if_object()->insert_or_assign(key, value);
        data.push_back(std::move(one));
    }
    object.insert_or_assign("data", json::Value(std::move(data)));
    return json::to_string(*body);
}

json::Value::Object held(std::string inst_id, std::string pos, std::string side = "net") {
    return {{"instId", json::Value(std::move(inst_id))},
            {"pos", json::Value(std::move(pos))},
            {"posSide", json::Value(std::move(side))},
            {"mgnMode", json::Value("cross")}};
}

// A flat position as OKX sends it: no quantity, no prices.
json::Value::Object flat(std::string inst_id) {
    auto changes = held(std::move(inst_id), "0");
    for (const char* key : {"avgPx", "liqPx", "lever", "markPx", "upl", "notionalUsd", "imr", "margin", "mmr"})
        changes.insert_or_assign(key, json::Value(""));
    return changes;
}

struct Market {
    Exchange exchange;
    std::string client_id;
    std::string inst_id;    // an instrument the REST stand-in lists
    double contract_value;  // its "ctVal"
    CurrencyPair symbol;
    std::string other_inst_id;     // an instrument of the other swap market
    std::string unlisted_inst_id;  // a name of the market's own that its list does not hold
};

class OkxListenerTest : public ::testing::Test {
protected:
    OkxListenerTest() : stream(okx_stand_ins().okx_stream) {}

    template <class T>
    T run(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    ExchangeCredentials credentials(Exchange exchange, Environment environment = Environment::Mainnet) {
        return ExchangeCredentials::make(exchange, environment, "okx-key", "okx-secret", "okx-passphrase");
    }

    ListenerResult<UnifiedPositionListener> create(Exchange exchange, Environment environment = Environment::Mainnet,
                                                   zq_core::client::ws::WsReconnectConfig reconnect = {}) {
        return create_position_listener(credentials(exchange, environment), std::nullopt, retry, std::move(reconnect),
                                        std::nullopt, cache);
    }

    std::optional<std::vector<UnifiedPosition>> next(ListenerReceiver<UnifiedPosition>& receiver,
                                                     std::string_view what = "the next positions") {
        auto item = support::receive_within(pool, receiver, what);
        if (!item) return std::nullopt;
        return std::move(*item);
    }

    std::size_t count_texts(std::size_t connection, std::string_view text) const {
        const auto texts = stream.client_texts(connection);
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }

    support::OkxPrivateStandIn& stream;
    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 10s};
    SharedCache cache = new_string_cache(100);
    platform::async::Runtime pool{2};
};

TEST_F(OkxListenerTest, SwapPositionsArriveAsUnifiedPositionsAlsoAfterADroppedConnection) {
    KN_LOAD_FIXTURE(recorded, "okx/v5/ws/private/positions.push.json");
    const std::vector<Market> markets = {
        {exchanges::OkxLinear,
         "okx-linear_contract-websocket-private",
         "BTC-USDT-SWAP",
         0.01,
         {"BTC", "USDT"},
         "BTC-USD-SWAP",
         "XRP-USDT-SWAP"},
        {exchanges::OkxInverse,
         "okx-inverse_contract-websocket-private",
         "BTC-USD-SWAP",
         100.0,
         {"BTC", "USD"},
         "BTC-USDT-SWAP",
         "XRP-USD-SWAP"},
    };
    for (const auto& market : markets) {
        SCOPED_TRACE(market.client_id);
        const auto snapshot = push(*recorded, "positions", "SWAP", {held(market.inst_id, "5")}, "snapshot");
        stream.plan({.after_subscription = {OkxWsAction::push(snapshot)}});
        auto listener = run(create(market.exchange));
        ASSERT_TRUE(listener) << listener.error().to_string();
        const auto connection = stream.connections();
        EXPECT_EQ((*listener)->exchange(), market.exchange);
        EXPECT_EQ((*listener)->client_id(), market.client_id);
        EXPECT_EQ(run((*listener)->base_url()), "wss://wsaws.okx.com:8443/ws/v5/private");
        EXPECT_EQ(platform::text::debug(**listener),
                  R"(Client { endpoint: "wss://wsaws.okx.com:8443/ws/v5/private" })");

        auto receiver = run((*listener)->unified_position_listener());
        ASSERT_TRUE(receiver) << receiver.error().to_string();
        listener->reset();  // delivery goes on without the listener object
        auto first = next(*receiver);
        ASSERT_TRUE(first);
        ASSERT_EQ(first->size(), 1u);
        EXPECT_EQ((*first)[0].symbol, market.symbol);
        EXPECT_DOUBLE_EQ((*first)[0].quantity, 5 * market.contract_value);
        EXPECT_EQ((*first)[0].exchange, market.exchange);
        EXPECT_EQ((*first)[0].position_side, PositionSide::OneWayLong);
        EXPECT_EQ((*first)[0].entry_price, 2566.31);
        // The login went first, then the one subscription.
        auto texts = stream.client_texts(connection);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_NE(texts[0].find(R"("op":"login")"), std::string::npos);
        EXPECT_EQ(texts[1], subscription);
        EXPECT_EQ(stream.bad_logins(), 0u);

        struct Case {
            std::string name;
            std::string text;
            std::vector<std::pair<CurrencyPair, double>> delivered;  // none: nothing
        };
        const std::vector<Case> cases = {
            {"several in order, a short sized as its magnitude",
             push(*recorded, "positions", "SWAP", {held(market.inst_id, "-2"), held(market.inst_id, "7", "long")}),
             {{market.symbol, 2 * market.contract_value}, {market.symbol, 7 * market.contract_value}}},
            {"a flat one with empty numbers",
             push(*recorded, "positions", "SWAP", {flat(market.inst_id)}),
             {{market.symbol, 0.0}}},
            {"an instrument the list does not hold is said, the other swap market's left out",
             push(*recorded, "positions", "SWAP",
                  {held(market.unlisted_inst_id, "1"), held(market.other_inst_id, "1"), held(market.inst_id, "3")}),
             {{market.symbol, 3 * market.contract_value}}},
            {"an unreadable one costs only itself",
             push(*recorded, "positions", "SWAP", {{{"pos", json::Value("many")}}, held(market.inst_id, "4")}),
             {{market.symbol, 4 * market.contract_value}}},
            {"a size that is not a number costs only itself",
             push(*recorded, "positions", "SWAP", {held(market.inst_id, "NaN"), held(market.inst_id, "6")}),
             {{market.symbol, 6 * market.contract_value}}},
            {"another channel", push(*recorded, "account", "SWAP", {held(market.inst_id, "1")}), {}},
            {"another instrument type", push(*recorded, "positions", "OPTION", {held(market.inst_id, "1")}), {}},
            {"no positions", push(*recorded, "positions", "SWAP", {}), {}},
            // A snapshot tells every position: one whose record does not convert would tell it closed.
            {"a snapshot with a record that does not convert",
             push(*recorded, "positions", "SWAP", {held(market.unlisted_inst_id, "1"), held(market.inst_id, "3")},
                  "snapshot"),
             {}},
            // A snapshot that lacks the hedge leg the first case opened tells it closed.
            {"a snapshot without a held position",
             push(*recorded, "positions", "SWAP", {held(market.inst_id, "2")}, "snapshot"),
             {{market.symbol, 2 * market.contract_value}, {market.symbol, 0.0}}},
            {"the heartbeat's answer", "pong", {}},
        };
        // Each with a profit of its own: the same position pushed again would be left out as a repeat.
        int sentinels = 0;
        const auto sentinel = [&] {
            auto changes = held(market.inst_id, "9");
            changes.insert_or_assign("upl", json::Value(std::to_string(++sentinels)));
            return push(*recorded, "positions", "SWAP", {changes});
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(stream.push(c.text));
            ASSERT_TRUE(stream.push(sentinel()));
            auto list = next(*receiver);
            ASSERT_TRUE(list) << c.name;
            if (!c.delivered.empty()) {
                ASSERT_EQ(list->size(), c.delivered.size()) << c.name;
                for (std::size_t i = 0; i < list->size(); ++i) {
                    EXPECT_EQ((*list)[i].symbol, c.delivered[i].first) << c.name;
                    EXPECT_DOUBLE_EQ((*list)[i].quantity, c.delivered[i].second) << c.name;
                }
                list = next(*receiver);
                ASSERT_TRUE(list) << c.name;
            }
            ASSERT_EQ(list->size(), 1u) << c.name;
            EXPECT_DOUBLE_EQ((*list)[0].quantity, 9 * market.contract_value) << c.name << ": the sentinel comes next";
        }
        const auto target =
            "ri_vevizidav::okx::" + std::string(market.exchange == exchanges::OkxLinear ? "linear" : "inverse") +
            "::ws::private::";
        // The other swap market's instruments (OKX pushes both swap markets' positions) are passed over by their
        // names, one INFO line each.
        EXPECT_EQ(capture->count({.level = Level::Info,
                                  .target = target + "position_listener",
                                  .contains = "The positions of " + market.other_inst_id + " are left out"}),
                  1u)
            << capture->report();
        // Those that do not convert: the market's instrument its list does not hold (asked again, twice named), and
        // the size that is not a number.
        EXPECT_EQ(capture->count({.level = Level::Error, .target = target + "unified_position_listener"}), 3u)
            << capture->report();
        EXPECT_EQ(capture->count({.level = Level::Error,
                                  .target = target + "unified_position_listener",
                                  .contains = "Cannot find symbol info for " + market.unlisted_inst_id}),
                  2u)
            << capture->report();
        EXPECT_EQ(capture->count({.level = Level::Error,
                                  .target = target + "unified_position_listener",
                                  .contains = "Failed to convert to unified position: its size is not a number (NaN)"}),
                  1u)
            << capture->report();
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .target = target + "position_listener",
                                  .contains = ") of the push was not read: `pos`: error while parsing a float"}),
                  1u)
            << capture->report();

        // A dropped connection: logged in again, subscribed again, the snapshot delivered again.
        stream.plan({.after_subscription = {OkxWsAction::push(snapshot)}});
        ASSERT_TRUE(stream.act(OkxWsAction::drop()));
        auto again = next(*receiver);
        ASSERT_TRUE(again);
        ASSERT_EQ(again->size(), 1u);
        EXPECT_DOUBLE_EQ((*again)[0].quantity, 5 * market.contract_value);
        // The position is closed while the stream is down: the next snapshot holds none, and tells it closed.
        ASSERT_TRUE(stream.push(push(*recorded, "positions", "SWAP", {}, "snapshot")));
        auto closed = next(*receiver);
        ASSERT_TRUE(closed);
        ASSERT_EQ(closed->size(), 1u);
        EXPECT_EQ((*closed)[0].symbol, market.symbol);
        EXPECT_EQ((*closed)[0].quantity, 0.0);
        EXPECT_EQ((*closed)[0].position_side, PositionSide::Closed);
        const auto reconnected = stream.connections();
        EXPECT_GT(reconnected, connection);
        texts = stream.client_texts(reconnected);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_NE(texts[0].find(R"("op":"login")"), std::string::npos);
        EXPECT_EQ(texts[1], subscription);

        // Dropping the receiver ends the listener with one unsubscription.
        { [[maybe_unused]] auto dropped = std::move(*receiver); }
        EXPECT_TRUE(stream.wait_until(
            [&](const support::OkxPrivateStandIn&) { return count_texts(reconnected, unsubscription) == 1; }));
        EXPECT_EQ(stream.bad_logins(), 0u);
    }
}

TEST_F(OkxListenerTest, OptionPositionsArriveNamedByTheirOptionAndSizedByWhatIsHeld) {
    KN_LOAD_FIXTURE(recorded, "okx/v5/ws/private/positions.push.json");
    // "pos" is what is held, "availPos" what is left to close beside the close orders resting on it.
    auto option = [](std::string inst_id, std::string pos, std::string available) {
        auto changes = held(std::move(inst_id), std::move(pos));
        changes.insert_or_assign("availPos", json::Value(std::move(available)));
        return changes;
    };
    // The unified quantity is the size of "pos" scaled by the instrument's quantity precision (two decimals for a
    // BTC option of multiplier 0.01), a short option's as its magnitude: a short of 3 with 2 under a close order is
    // 0.03 short.
    const auto pushed = push(*recorded, "positions", "OPTION",
                             {option("BTC-USD-240628-60000-C", "3", "3"), option("BTC-USD-240628-60000-P", "-3", "1")});
    stream.plan({.after_subscription = {OkxWsAction::push(pushed)}});
    auto listener = run(create(exchanges::OkxOption));
    ASSERT_TRUE(listener) << listener.error().to_string();
    const auto connection = stream.connections();
    EXPECT_EQ((*listener)->exchange(), exchanges::OkxOption);
    EXPECT_EQ((*listener)->client_id(), "okx-option-websocket-private");

    auto receiver = run((*listener)->unified_position_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    auto first = next(*receiver);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2u);
    EXPECT_EQ((*first)[0].symbol, CurrencyPair("BTC", "USD-240628-60000-C"));
    EXPECT_DOUBLE_EQ((*first)[0].quantity, 0.03);
    EXPECT_EQ((*first)[0].position_side, PositionSide::OneWayLong);
    EXPECT_EQ((*first)[1].symbol, CurrencyPair("BTC", "USD-240628-60000-P"));
    EXPECT_DOUBLE_EQ((*first)[1].quantity, 0.03);
    EXPECT_EQ((*first)[1].position_side, PositionSide::OneWayShort);
    for (const auto& position : *first) EXPECT_EQ(position.exchange, exchanges::OkxOption);
    const auto texts = stream.client_texts(connection);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], R"({"args":[{"channel":"positions","instType":"OPTION"}],"op":"subscribe"})");
}

TEST_F(OkxListenerTest, TwoStreamsOfOneListenerShareTheTopicUntilTheLastStops) {
    KN_LOAD_FIXTURE(recorded, "okx/v5/ws/private/positions.push.json");
    auto listener = run(create(exchanges::OkxLinear));
    ASSERT_TRUE(listener) << listener.error().to_string();
    const auto connection = stream.connections();
    auto a = run((*listener)->unified_position_listener());
    auto b = run((*listener)->unified_position_listener());
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(stream.push(push(*recorded, "positions", "SWAP", {held("ETH-USDT-SWAP", "1")})));
    auto from_a = next(*a);
    auto from_b = next(*b);
    ASSERT_TRUE(from_a && from_b);
    EXPECT_EQ(*from_a, *from_b);
    EXPECT_EQ(count_texts(connection, subscription), 1u);

    { [[maybe_unused]] auto dropped = std::move(*a); }
    ASSERT_TRUE(stream.push(push(*recorded, "positions", "SWAP", {held("ETH-USDT-SWAP", "2")})));
    from_b = next(*b);
    ASSERT_TRUE(from_b);
    EXPECT_DOUBLE_EQ((*from_b)[0].quantity, 0.2);
    EXPECT_EQ(count_texts(connection, unsubscription), 0u);
    { [[maybe_unused]] auto dropped = std::move(*b); }
    EXPECT_TRUE(stream.wait_until(
        [&](const support::OkxPrivateStandIn&) { return count_texts(connection, unsubscription) == 1; }));
}

TEST_F(OkxListenerTest, ARefusedLoginIsAnErrorWithoutSubscriptionAndNoSecretShowsAnywhere) {
    stream.plan({.refuse_login = true});
    zq_core::client::ws::WsReconnectConfig once;
    once.stop_after_first_failure = true;
    auto listener = run(create(exchanges::OkxInverse, Environment::Mainnet, once));
    ASSERT_FALSE(listener);
    const auto text = listener.error().to_string();
    EXPECT_NE(text.find("60009 Login failed."), std::string::npos) << text;
    const auto texts = stream.client_texts(stream.connections());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(R"("op":"login")"), std::string::npos);

    // Testnet has no OKX stream: refused before anything connects.
    const auto before = stream.connections();
    auto testnet = run(create(exchanges::OkxLinear, Environment::Testnet));
    ASSERT_FALSE(testnet);
    EXPECT_EQ(testnet.error().to_string(), "Unknown: Testnet is not supported on OKX");
    EXPECT_EQ(stream.connections(), before);

    // A working listener's debug form, and every line logged here, keep the secret and the passphrase.
    auto working = run(create(exchanges::OkxLinear));
    ASSERT_TRUE(working) << working.error().to_string();
    const auto everything = capture->dump() + text + platform::text::debug(**working) +
                            platform::text::debug(credentials(exchanges::OkxLinear));
    EXPECT_EQ(everything.find("okx-secret"), std::string::npos) << everything;
    EXPECT_EQ(everything.find("okx-passphrase"), std::string::npos) << everything;
}

TEST_F(OkxListenerTest, AConnectionEndedForGoodEndsBothListenersOnce) {
    namespace okx_private = ri_vevizidav::okx::ws::private_;
    okx_private::StreamSettings settings{retry, {}, std::nullopt, {}};
    auto client =
        run(okx_private::Client::create(okx_private::inverse_private, std::move(settings), "okx-key", "okx-secret",
                                        "okx-passphrase", "ending", Environment::Mainnet, cache));
    ASSERT_TRUE(client) << client.error().to_string();
    auto receiver = run(okx_private::start_position_stream(*client));
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    client->ws_client()->close();
    EXPECT_FALSE(next(*receiver));  // the end, not a hang
    EXPECT_EQ(capture->count({.level = Level::Error,
                              .target = "ri_vevizidav::okx::inverse::ws::private::position_listener",
                              .contains = "[ending]: Failed to receive position response from websocket stream"}),
              1u)
        << capture->report();
    EXPECT_EQ(
        capture->count({.level = Level::Error,
                        .target = "ri_vevizidav::okx::inverse::ws::private::unified_position_listener",
                        .message = "[ending]: Failed to receive unified positions response from websocket stream"}),
        1u)
        << capture->report();
}

TEST_F(OkxListenerTest, AConstructionThatFailsAfterConnectingLeavesNoConnectionBehind) {
    support::OkxFailure failure;
    failure.raw_body = "not an instrument list";
    okx_stand_ins().okx.fail_next("/api/v5/public/instruments", failure);
    auto listener = run(create(exchanges::OkxLinear));
    ASSERT_FALSE(listener);
    EXPECT_TRUE(listener.error().to_string().starts_with("Unknown: ")) << listener.error().to_string();
    const auto connection = stream.connections();
    EXPECT_TRUE(stream.wait_until([&](const support::OkxPrivateStandIn& s) { return !s.open(connection); }));
}

}  // namespace
}  // namespace okx_listener_test
