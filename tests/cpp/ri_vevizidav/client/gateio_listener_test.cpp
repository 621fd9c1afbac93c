// The Gate.io position and wallet listeners through the factory, against the Gate.io stream and REST stand-ins, and
// the wallet listener's polling on its own.

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/async/time.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/gateio_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/gateio/ws/private/unified_listener.h"
#include "support/eventually.h"
#include "support/fixtures.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace gateio_listener_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
namespace json = platform::json;
namespace gate = ri_vevizidav::gateio::ws::private_;
using platform::log::Level;
using support::GateIoWsPlan;
using support::StreamAction;

// A push of the recorded body's shape: this channel, one recorded position per change set.
std::string push(const std::string& recorded, std::string_view channel,
                 const std::vector<json::Value::Object>& changes) {
    // The recording must parse to an object whose "result" is a non-empty array of objects, since
    // its parts are dereferenced without a check; object refers into body, so the edits below end
    // up in the returned text.
    auto body = json::from_str<json::Value>(recorded);
    auto& object = *body->if_object();
    object.insert_or_assign("channel", json::Value(std::string(channel)));
    // Copied out before "result" is replaced below. Each change set is then laid over its own copy
    // of this first position, so keys that a change does not name keep their recorded values and
    // nothing carries over from one change to the next.
    const json::Value position = (*object["result"].if_array())[0];
    json::Value::Array data;
    for (const auto& change : changes) {
        json::Value one = position;
        for (const auto& [key, value] : change) one.if_object()->insert_or_assign(key, value);
        data.push_back(std::move(one));
    }
    // With no change sets this is an empty array, which the case "no positions" sends as a
    // well-formed push that holds nothing.
    object.insert_or_assign("result", json::Value(std::move(data)));
    return json::to_string(*body);
}

// The keys to overwrite in a recorded position. A negative size is a short position and zero a
// closed one; an empty mode adds no "mode" key, so the recorded position stays as it is in that
// respect.
json::Value::Object held(std::string contract, double size, std::string mode = "single") {
    json::Value::Object changes{{"contract", json::Value(std::move(contract))}, {"size", json::Value(size)}};
    if (!mode.empty()) changes.emplace("mode", json::Value(std::move(mode)));
    return changes;
}

// One row of the table that drives the positions test: what a market's listener must connect to,
// send and deliver. The same steps run for each row, so differences between the markets belong
// here and not in branches of the test body.
struct Market {
    Exchange exchange;
    std::string client_id;
    std::string endpoint;
    std::string path;
    std::string channel;   // of position updates
    std::string recorded;  // the fixture of its pushes
    std::string contract;  // a contract the REST stand-in lists
    // The delivered quantity is the pushed size without its sign times this: a size of 5 at 0.01
    // gives 0.05.
    double multiplier;     // its unit of quantity
    CurrencyPair symbol;
    // When false, a position in an unlisted contract is delivered with a unit of 1, so a size of 1
    // arrives as a quantity of 1.0.
    bool looks_up;     // whether a contract the client did not load is left out
    std::string mode;  // of its positions; empty: none
    std::string ping;  // the heartbeat's channel
    bool ping_in_seconds;
};

class GateIoListenerTest : public ::testing::Test {
protected:
    GateIoListenerTest() : stream(gateio_stand_ins().gateio_stream) {}

    template <class T>
    T run(platform::async::Awaitable<T> task) {
        // The task is moved in and its result handed back as a plain value, so a test body can be
        // written as ordinary sequential code.
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    // The secret is a fixed, recognisable text because the refusal test searches the log and the
    // debug forms for it.
    ExchangeCredentials credentials(Exchange exchange, Environment environment = Environment::Mainnet) {
        return ExchangeCredentials::make(exchange, environment, "gateio-key", "gateio-secret");
    }

    // Returns the construction as a task that still has to go through run(). Retry settings and
    // cache are the fixture's; the refusal test calls the factory itself because it needs a
    // heartbeat configuration as well.
    ListenerResult<UnifiedPositionListener> create(Exchange exchange, Environment environment = Environment::Mainnet) {
        return create_position_listener(credentials(exchange, environment), std::nullopt, retry, {}, std::nullopt,
                                        cache);
    }

    // The next delivered list, or nullopt when the stream has ended. The two must stay distinct
    // from an empty list: the test of a connection ended for good expects nullopt here.
    template <class T>
    std::optional<std::vector<T>> next(ListenerReceiver<T>& receiver, std::string_view what = "the next list") {
        auto item = support::receive_within(pool, receiver, what);
        if (!item) return std::nullopt;
        return std::move(*item);
    }

    // Counts messages, not occurrences: a text that contains part twice counts once. Connections
    // are numbered from 1, so the value of stream.connections() right after a connect is also the
    // number of the newest connection.
    std::size_t count_with(std::size_t connection, std::string_view part) const {
        const auto texts = stream.client_texts(connection);
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(), [&](const auto& t) { return t.find(part) != std::string::npos; }));
    }

    support::GateIoPrivateStandIn& stream;
    // Collects the log lines of the whole test, so a test that loops over several markets tells
    // their lines apart by log target.
    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 10s};
    // New for each test but shared by the listeners a single test builds, so what they store there
    // does not reach the next test.
    SharedCache cache = new_string_cache(100);
    // Declared last and therefore destroyed first: the pool goes while the cache and the log
    // capture, which its tasks may still use, are alive. Keep it at the end when adding members.
    platform::async::Runtime pool{2};
};

// Compared as raw text, so it matches only while the client writes its JSON without spaces around
// the colon.
constexpr std::string_view unsubscription = R"("event":"unsubscribe")";

// Takes each market through a listener's whole life: connect, subscribe, a series of pushes, a
// dropped connection and the end of the receiver. One listener serves all the steps of a market,
// so the cases inside depend on what was delivered before them.
TEST_F(GateIoListenerTest, PositionsArriveUnifiedAlsoAfterADroppedConnection) {
    KN_LOAD_FIXTURE(futures_recorded, "gateio/ws/futures/positions.push.json");
    KN_LOAD_FIXTURE(option_recorded, "gateio/ws/options/positions.push.json");
    const std::vector<Market> markets = {
        {exchanges::GateIoLinear,
         "gateio-linear_contract-websocket-private",
         "wss://fx-ws.gateio.ws/v4/ws/usdt",
         "/v4/ws/usdt",
         "futures.positions",
         *futures_recorded,
         "ETH_USDT",
         0.01,
         {"ETH", "USDT"},
         true,
         "single",
         "futures.ping",
         false},
        // Positions in contracts, whatever the contract list says.
        {exchanges::GateIoInverse,
         "gateio-inverse_contract-websocket-private",
         "wss://fx-ws.gateio.ws/v4/ws/btc",
         "/v4/ws/btc",
         "futures.positions",
         *futures_recorded,
         "BTC_USD",
         1.0,
         {"BTC", "USD"},
         false,
         "single",
         "futures.ping",
         false},
        {exchanges::GateIoOption,
         "gateio-option-websocket-private",
         "wss://op-ws.gateio.live/v4/ws",
         "/v4/ws",
         "options.positions",
         *option_recorded,
         "BTC_USDT-20211130-65000-C",
         0.0001,
         {"BTC", "USDT-20211130-65000-C"},
         true,
         "",
         "options.ping",
         true},
    };
    for (const auto& market : markets) {
        SCOPED_TRACE(market.client_id);
        // Binds the market's mode, so the cases below give a contract and a size and suit all
        // three markets.
        const auto position = [&](std::string contract, double size) { return held(contract, size, market.mode); };
        const auto snapshot = push(market.recorded, market.channel, {position(market.contract, 5)});
        stream.plan({.after_subscription = {StreamAction::push(snapshot)}});
        auto listener = run(create(market.exchange));
        ASSERT_TRUE(listener) << listener.error().to_string();
        // Read after the construction, which is what opens the connection. The value is kept as
        // that connection's number to look up its texts, even once a later connection exists.
        const auto connection = stream.connections();
        EXPECT_EQ(stream.paths().back(), market.path);
        EXPECT_EQ((*listener)->exchange(), market.exchange);
        EXPECT_EQ((*listener)->client_id(), market.client_id);
        EXPECT_EQ(run((*listener)->base_url()), market.endpoint);
        // The debug form is compared in full, so a field added to it, such as a credential, would
        // fail here.
        EXPECT_EQ(platform::text::debug(**listener), R"(Client { endpoint: ")" + market.endpoint + R"(" })");

        auto receiver = run((*listener)->unified_position_listener());
        ASSERT_TRUE(receiver) << receiver.error().to_string();
        listener->reset();  // delivery goes on without the listener object
        auto first = next(*receiver);
        ASSERT_TRUE(first);
        ASSERT_EQ(first->size(), 1u);
        EXPECT_EQ((*first)[0].symbol, market.symbol);
        EXPECT_DOUBLE_EQ((*first)[0].quantity, 5 * market.multiplier);
        EXPECT_EQ((*first)[0].exchange, market.exchange);
        EXPECT_EQ((*first)[0].position_side, PositionSide::OneWayLong);
        // The heartbeat went first, then the one signed subscription, which the stand-in checked: the user id's
        // placeholder first, then every contract.
        auto texts = stream.client_texts(connection);
        // At least two and not exactly two, since further heartbeats may have been sent by now.
        // The checks below rest on the first two texts and their order.
        ASSERT_GE(texts.size(), 2u);
        // Its time in the unit the market's stream takes: seconds on the options stream, milliseconds on the futures'.
        const auto ping = json::from_str<json::Value>(texts[0]);
        ASSERT_TRUE(ping && ping->find("channel") && ping->find("time")) << texts[0];
        EXPECT_EQ(*ping->find("channel")->if_string(), market.ping);
        // The present time is about 1.7e9 in seconds and about 1.7e12 in milliseconds, so 1e11
        // lies well between the two and tells the units apart without knowing the exact time.
        EXPECT_EQ(ping->find("time")->if_number()->as_f64() < 1e11, market.ping_in_seconds) << texts[0];
        EXPECT_NE(texts[1].find(R"("channel":")" + market.channel + R"(","event":"subscribe","payload":["0","!all"])"),
                  std::string::npos)
            << texts[1];
        EXPECT_EQ(stream.bad_logins(), 0u);

        // One frame to send and the quantities and sides it must lead to, in order. An empty list
        // means that the frame must deliver nothing at all.
        struct Case {
            std::string name;
            platform::net::ws::Message message;
            std::vector<std::pair<double, PositionSide>> delivered;  // none: nothing
        };
        const auto text = [](std::string t) { return platform::net::ws::Message::text(std::move(t)); };
        // Quantities are expected without a sign, the direction being in the side: sizes -2 and 7
        // at a unit of 0.01 give 0.02 OneWayShort and 0.07 OneWayLong, in a single list. The cases
        // share one stream, so their order matters to the check for repeats; the size 9 sent after
        // each one keeps a size of 5 from repeating the snapshot.
        const std::vector<Case> cases = {
            {"several in order",
             text(push(market.recorded, market.channel, {position(market.contract, -2), position(market.contract, 7)})),
             {{2 * market.multiplier, PositionSide::OneWayShort}, {7 * market.multiplier, PositionSide::OneWayLong}}},
            {"a closed one",
             text(push(market.recorded, market.channel, {position(market.contract, 0)})),
             {{0.0, PositionSide::Closed}}},
            {"an unknown contract",
             text(push(market.recorded, market.channel, {position("XRP_USDT", 1), position(market.contract, 3)})),
             market.looks_up
                 ? std::vector<std::pair<double, PositionSide>>{{3 * market.multiplier, PositionSide::OneWayLong}}
                 : std::vector<std::pair<double, PositionSide>>{{1.0, PositionSide::OneWayLong},
                                                                {3.0, PositionSide::OneWayLong}}},
            {"an unreadable one costs only itself",
             text(push(market.recorded, market.channel,
                       {{{"size", json::Value("many")}}, position(market.contract, 5)})),
             {{5 * market.multiplier, PositionSide::OneWayLong}}},
            {"another channel", text(push(market.recorded, "futures.usertrades", {position(market.contract, 1)})), {}},
            {"a binary frame of an update",
             platform::net::ws::Message::binary(push(market.recorded, market.channel, {position(market.contract, 4)})),
             {{4 * market.multiplier, PositionSide::OneWayLong}}},
            {"no positions", text(push(market.recorded, market.channel, {})), {}},
        };
        // Each at an entry price of its own: the same position pushed again would be left out as a repeat.
        int sentinels = 0;
        // A position that is surely delivered, recognisable by its size of 9, which no case uses.
        // The counter is raised before use, so the entry prices run 40001, 40002 and so on within
        // a market.
        const auto sentinel = [&] {
            auto changes = position(market.contract, 9);
            changes.insert_or_assign("entry_price", json::Value(40000.0 + ++sentinels));
            return push(market.recorded, market.channel, {changes});
        };
        for (const auto& c : cases) {
            // The frame and the sentinel go out back to back on one connection. This lets the test
            // prove that a frame delivered nothing without waiting for a time to pass: the next
            // list is then already the sentinel.
            ASSERT_TRUE(stream.act(StreamAction::send(c.message)));
            ASSERT_TRUE(stream.push(sentinel()));
            auto list = next(*receiver);
            ASSERT_TRUE(list) << c.name;
            // A case that delivers has its own list checked first and the sentinel's read
            // afterwards; otherwise the list in hand must be the sentinel's.
            if (!c.delivered.empty()) {
                ASSERT_EQ(list->size(), c.delivered.size()) << c.name;
                for (std::size_t i = 0; i < list->size(); ++i) {
                    EXPECT_DOUBLE_EQ((*list)[i].quantity, c.delivered[i].first) << c.name;
                    EXPECT_EQ((*list)[i].position_side, c.delivered[i].second) << c.name;
                }
                list = next(*receiver);
                ASSERT_TRUE(list) << c.name;
            }
            // Catches a delivery that should not have happened: had the push on the other channel
            // been taken, its size of 1 would show up here as 0.01 instead of 0.09 on the linear
            // market.
            ASSERT_EQ(list->size(), 1u) << c.name;
            EXPECT_DOUBLE_EQ((*list)[0].quantity, 9 * market.multiplier) << c.name << ": the sentinel comes next";
        }
        // The log target names the market, which keeps the counts below apart although the capture
        // also holds the lines of the markets already run.
        const auto target = std::string("ri_vevizidav::gateio::") +
                            (market.exchange == exchanges::GateIoLinear    ? "linear"
                             : market.exchange == exchanges::GateIoInverse ? "inverse"
                                                                           : "option") +
                            "::ws::private::";
        // Expects exactly one line, for the one push of XRP_USDT. The inverse market delivers that
        // position, so there the count must be zero.
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .target = target + "unified_position_listener",
                                  .contains = "]: Failed to convert to unified position: Cannot find symbol info for "
                                              "XRP_USDT"}),
                  market.looks_up ? 1u : 0u)
            << capture->report();
        // This warning comes from the target of the position listener and not of the unified one:
        // the bad size is found while the push is being read, before any conversion.
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .target = target + "position_listener",
                                  .contains = ") of the push was not read: `size`: "}),
                  1u)
            << capture->report();

        // A dropped connection: signed and subscribed again, the snapshot delivered again.
        stream.plan({.after_subscription = {StreamAction::push(snapshot)}});
        // The plan above has to be in place first, as the client reconnects on its own after the
        // drop. The last position told was the sentinel of size 9, so the snapshot's size of 5 is
        // a change and not a repeat.
        ASSERT_TRUE(stream.act(StreamAction::drop()));
        auto again = next(*receiver);
        ASSERT_TRUE(again);
        ASSERT_EQ(again->size(), 1u);
        EXPECT_DOUBLE_EQ((*again)[0].quantity, 5 * market.multiplier);
        const auto reconnected = stream.connections();
        // Greater and not exactly one more, because reconnecting may take more than one attempt.
        // The texts are kept per connection, so the counts that follow cover the new connection
        // alone.
        EXPECT_GT(reconnected, connection);
        EXPECT_EQ(count_with(reconnected, R"("event":"subscribe")"), 1u);
        EXPECT_EQ(stream.bad_logins(), 0u);

        // Dropping the receiver ends the listener with one unsubscription.
        { [[maybe_unused]] auto dropped = std::move(*receiver); }
        // The unsubscription is sent by a task on the pool some time after the receiver is gone,
        // so the test waits for it instead of looking once.
        EXPECT_TRUE(stream.wait_until(
            [&](const support::GateIoPrivateStandIn&) { return count_with(reconnected, unsubscription) == 1; }));
        EXPECT_NE(stream.client_texts(reconnected).back().find(R"("channel":")" + market.channel + R"(")"),
                  std::string::npos);
    }
}

// A position in a contract listed after the listener was built: the contract list is asked again and the position
// delivered; a contract still unknown is left out with a WARN, and asks nothing more within the minute.
TEST_F(GateIoListenerTest, AContractListedLaterIsAskedForAgainOnceAMinute) {
    KN_LOAD_FIXTURE(futures_recorded, "gateio/ws/futures/positions.push.json");
    KN_LOAD_FIXTURE(option_recorded, "gateio/ws/options/positions.push.json");
    // One row for each way of asking again: the linear market has a single contract list, the
    // options market one for each underlying.
    struct Case {
        Exchange exchange;
        std::string recorded;
        std::string channel;
        std::string contracts_path;
        std::string listed_later;
        std::string mode;
        std::string target;
        std::vector<std::string> asked_again;  // the contract lists asked again, by their queries
    };
    const Case cases[] = {
        {exchanges::GateIoLinear,
         *futures_recorded,
         "futures.positions",
         "/api/v4/futures/usdt/contracts",
         "SOL_USDT",
         "single",
         "ri_vevizidav::gateio::linear::ws::private::unified_position_listener",
         {""}},
        // Gate.io lists option contracts by underlying: each the client loads is asked again.
        {exchanges::GateIoOption,
         *option_recorded,
         "options.positions",
         "/api/v4/options/contracts",
         "BTC_USDT-20211216-7000-C",
         "",
         "ri_vevizidav::gateio::option::ws::private::unified_position_listener",
         {"underlying=BTC_USDT", "underlying=ETH_USDT"}},
    };
    auto& rest = gateio_stand_ins().gateio;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed_later);
        auto listener = run(create(c.exchange));
        ASSERT_TRUE(listener) << listener.error().to_string();
        auto receiver = run((*listener)->unified_position_listener());
        ASSERT_TRUE(receiver) << receiver.error().to_string();
        // Listed after the listener is running, so the contracts it loaded at its construction
        // cannot include this one. The request count is read before the push, which is what sets
        // off the new requests.
        rest.list_contract(c.listed_later);
        const auto asked = rest.requests(c.contracts_path).size();

        ASSERT_TRUE(stream.push(push(c.recorded, c.channel, {held(c.listed_later, 5, c.mode)})));
        auto delivered = next(*receiver);
        ASSERT_TRUE(delivered);
        ASSERT_EQ(delivered->size(), 1u);
        // Both contracts have a unit of 0.0001, so a size of 5 becomes 0.0005. The unit can come
        // from no other place than the list asked again, so this also shows that the fresh answer
        // was used.
        EXPECT_DOUBLE_EQ((*delivered)[0].quantity, 5 * 0.0001);
        EXPECT_EQ((*delivered)[0].exchange, c.exchange);
        const auto requests = rest.requests(c.contracts_path);
        // An exact count: the options market asks two lists again and the linear one a single
        // list, and neither asks more than once for the one push.
        ASSERT_EQ(requests.size(), asked + c.asked_again.size());
        for (std::size_t i = 0; i < c.asked_again.size(); ++i) {
            // The new requests begin at index asked, after those made before the push, and must
            // come in the order of the table.
            const std::string& target = requests[asked + i].target;
            const auto question = target.find('?');
            EXPECT_EQ(question == std::string::npos ? std::string() : target.substr(question + 1), c.asked_again[i]);
        }

        ASSERT_TRUE(stream.push(push(c.recorded, c.channel, {held("XRP_USDT", 1, c.mode)})));
        // Sent right after the unknown contract, so that the arrival of this list shows the
        // earlier push was handled and dropped. It also shows that the contract learned a moment
        // ago is still known.
        ASSERT_TRUE(stream.push(push(c.recorded, c.channel, {held(c.listed_later, 9, c.mode)})));
        auto after = next(*receiver);
        ASSERT_TRUE(after);
        ASSERT_EQ(after->size(), 1u);
        EXPECT_DOUBLE_EQ((*after)[0].quantity, 9 * 0.0001) << "the unknown contract is left out";
        // The minute's limit at work: XRP_USDT is unknown too, but the lists were asked just
        // before, so the count stays where it was.
        EXPECT_EQ(rest.requests(c.contracts_path).size(), asked + c.asked_again.size());
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .target = c.target,
                                  .contains = "]: Failed to convert to unified position: Cannot find symbol info for "
                                              "XRP_USDT"}),
                  1u)
            << capture->report();
        // The contract that was found on asking again must not have been warned about on the way.
        EXPECT_EQ(capture->count({.level = Level::Warn, .target = c.target, .contains = c.listed_later}), 0u)
            << capture->report();
        rest.delist_contract(c.listed_later);
    }
}

// Both receivers come from one listener and one connection. The exchange must see a single
// subscription when they start and a single unsubscription when the second of them is gone.
TEST_F(GateIoListenerTest, TwoStreamsOfOneListenerShareTheTopicUntilTheLastStops) {
    KN_LOAD_FIXTURE(recorded, "gateio/ws/futures/positions.push.json");
    auto listener = run(create(exchanges::GateIoLinear));
    ASSERT_TRUE(listener) << listener.error().to_string();
    const auto connection = stream.connections();
    auto a = run((*listener)->unified_position_listener());
    auto b = run((*listener)->unified_position_listener());
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(stream.push(push(*recorded, "futures.positions", {held("ETH_USDT", 1)})));
    auto from_a = next(*a);
    auto from_b = next(*b);
    ASSERT_TRUE(from_a && from_b);
    EXPECT_EQ(*from_a, *from_b);
    EXPECT_EQ(count_with(connection, R"("event":"subscribe")"), 1u);

    { [[maybe_unused]] auto dropped = std::move(*a); }
    // With the first receiver gone the second must still be served: a size of 2 at 0.01 arrives as
    // 0.02. Having received it, the test can also rely on the stream having moved on when it
    // checks that no unsubscription was sent.
    ASSERT_TRUE(stream.push(push(*recorded, "futures.positions", {held("ETH_USDT", 2)})));
    from_b = next(*b);
    ASSERT_TRUE(from_b);
    EXPECT_DOUBLE_EQ((*from_b)[0].quantity, 0.02);
    EXPECT_EQ(count_with(connection, unsubscription), 0u);
    { [[maybe_unused]] auto dropped = std::move(*b); }
    EXPECT_TRUE(stream.wait_until(
        [&](const support::GateIoPrivateStandIn&) { return count_with(connection, unsubscription) == 1; }));
}

// Gate.io may push an older state of a position after a newer one: each position goes by its own "time_ms", and one
// older than what was told of it is left out (a position of another mode, or of no time, is not held back by it).
TEST_F(GateIoListenerTest, AnOlderPushOfAPositionDoesNotReplaceANewerOne) {
    KN_LOAD_FIXTURE(recorded, "gateio/ws/futures/positions.push.json");
    auto listener = run(create(exchanges::GateIoLinear));
    ASSERT_TRUE(listener) << listener.error().to_string();
    auto receiver = run((*listener)->unified_position_listener());
    ASSERT_TRUE(receiver);
    // Overwrites the recorded time, so the order of the pushes and the order of their times can be
    // set independently.
    const auto at = [](double size, std::int64_t time_ms, std::string mode = "single") {
        auto changes = held("ETH_USDT", size, std::move(mode));
        changes.insert_or_assign("time_ms", json::Value(time_ms));
        return changes;
    };
    constexpr std::int64_t newer = 1700000060000;
    constexpr std::int64_t older = 1700000000000;  // 60 s before
    ASSERT_TRUE(stream.push(push(*recorded, "futures.positions", {at(3, newer)})));
    ASSERT_TRUE(stream.push(push(*recorded, "futures.positions", {at(1, older)})));
    // One push with both outcomes: the single-mode position is older than the one told and is
    // dropped, while dual_long has not been told yet and passes with the same time.
    ASSERT_TRUE(stream.push(push(*recorded, "futures.positions", {at(1, older), at(2, older, "dual_long")})));
    // Has the same time as the first push. An equal time is not an older one, so this must be
    // delivered.
    ASSERT_TRUE(stream.push(push(*recorded, "futures.positions", {at(5, newer)})));
    std::vector<double> told;
    // Gathers positions over however many lists they come in, so the test does not depend on the
    // grouping. A wrongly delivered older push would appear among the three as 0.01.
    while (told.size() < 3) {
        auto list = next(*receiver);
        ASSERT_TRUE(list);
        for (const auto& position : *list) told.push_back(position.quantity);
    }
    EXPECT_EQ(told, (std::vector<double>{0.03, 0.02, 0.05})) << "the older pushes of the single position left out";
}

TEST_F(GateIoListenerTest, ARefusedSubscriptionFailsTheStartAndNoSecretIsLoggedEvenAtDebug) {
    stream.plan({.refuse_subscription = true});
    // Calls the factory directly to pass a heartbeat configuration where create() passes none, as
    // the test waits further down for at least two pings.
    auto listener = create_position_listener(credentials(exchanges::GateIoLinear), std::nullopt, retry, {},
                                             zq_core::client::ws::HeartbeatConfig{{}, 10s, 50ms}, cache);
    auto built = run(std::move(listener));
    // The construction succeeds although the plan refuses subscriptions: the refusal comes when
    // the stream is started, not when the listener is built.
    ASSERT_TRUE(built) << built.error().to_string();
    const auto connection = stream.connections();
    auto refused = run((*built)->unified_position_listener());
    ASSERT_FALSE(refused);
    // The message names the client's own topic, 'positions', and not the exchange's channel, and
    // ends with the reason the exchange gave.
    EXPECT_EQ(refused.error().to_string(),
              "Websocket client: Topic 'positions' was refused by the exchange: invalid argument: payload");
    // A refusal is final: a single attempt was made, even though retries are configured for the
    // connection.
    EXPECT_EQ(count_with(connection, R"("event":"subscribe")"), 1u);
    EXPECT_TRUE(stream.wait_until([&](const support::GateIoPrivateStandIn&) {
        return count_with(connection, R"("channel":"futures.ping")") >= 2;  // heartbeats
    }));

    // Demo has no Gate.io stream: refused before anything connects.
    const auto before = stream.connections();
    auto demo = run(create(exchanges::GateIoLinear, Environment::Demo));
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().to_string(), "Unknown: not implemented: Demo environment is not supported on GateIO");
    // The USDT-settled market alone has a wallet listener.
    for (const auto exchange : {exchanges::GateIoInverse, exchanges::GateIoOption, exchanges::GateIoSpot}) {
        auto wallet = run(create_wallet_listener(credentials(exchange), std::nullopt, retry, {}, std::nullopt, cache));
        ASSERT_FALSE(wallet);
        EXPECT_EQ(wallet.error().to_string(), "Unknown: This exchange has no support yet");
    }
    // Covers the demo listener and the three wallet listeners together: an unchanged count shows
    // that they were refused without opening a stream connection.
    EXPECT_EQ(stream.connections(), before);

    // Neither the secret nor a signature shows in any line or debug form.
    std::string everything =
        capture->dump() + platform::text::debug(**built) + platform::text::debug(credentials(exchanges::GateIoLinear));
    EXPECT_EQ(everything.find("gateio-secret"), std::string::npos) << everything;
    // Signatures differ from request to request, so they are taken from what was actually sent.
    // Texts without "auth" have no signature to look for and are passed over.
    for (const auto& sent : stream.client_texts(connection)) {
        const auto request = json::from_str<json::Value>(sent);
        if (const auto* auth = request ? request->find("auth") : nullptr) {
            EXPECT_EQ(everything.find(*auth->find("SIGN")->if_string()), std::string::npos);
        }
    }
    // Without captured debug lines, the absence of the secret above would prove nothing about that
    // level.
    EXPECT_GT(capture->count({.level = Level::Debug}), 0u);
}

TEST_F(GateIoListenerTest, AConnectionEndedForGoodEndsBothListenersOnce) {
    gate::StreamSettings settings{retry, {}, std::nullopt, {}};
    // Builds the client itself and not through the factory, because the test needs the underlying
    // websocket client in order to close it.
    auto client = run(gate::Client::create(gate::linear_private, std::move(settings), "gateio-key", "gateio-secret",
                                           "ending", Environment::Mainnet, cache));
    ASSERT_TRUE(client) << client.error().to_string();
    auto receiver = run(gate::start_position_stream(*client));
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    client->ws_client()->close();
    EXPECT_FALSE(next(*receiver));  // the end, not a hang
    // The end passes through two layers, the position listener and the unified one on top of it.
    // Each must log it once under its own target, so a maintainer can see where it came from and
    // the log is not flooded.
    EXPECT_EQ(capture->count({.level = Level::Error,
                              .target = "ri_vevizidav::gateio::linear::ws::private::position_listener",
                              .contains = "[ending]: Failed to receive position response from websocket stream"}),
              1u)
        << capture->report();
    EXPECT_EQ(
        capture->count({.level = Level::Error,
                        .target = "ri_vevizidav::gateio::linear::ws::private::unified_position_listener",
                        .message = "[ending]: Failed to receive unified position response from websocket stream"}),
        1u)
        << capture->report();
}

TEST_F(GateIoListenerTest, AConstructionThatFailsAfterConnectingLeavesNoConnectionBehind) {
    // Fails the contract list, which is requested after the stream has connected; this puts the
    // failure at the point where there is already a connection to clean up.
    gateio_stand_ins().gateio.fail_next("/api/v4/futures/usdt/contracts",
                                        {500, R"({"label":"SERVER_ERROR","message":"no"})"});
    const auto before = stream.connections();
    auto listener = run(create(exchanges::GateIoLinear));
    ASSERT_FALSE(listener);
    EXPECT_TRUE(listener.error().to_string().starts_with("Unknown: ")) << listener.error().to_string();
    ASSERT_EQ(stream.connections(), before + 1);  // it had connected
    EXPECT_TRUE(stream.wait_until([&](const support::GateIoPrivateStandIn& s) { return !s.open(before + 1); }));
}

TEST_F(GateIoListenerTest, TheWalletListenerDeliversBalancesAndStopsWithItsReceiver) {
    auto& rest = gateio_stand_ins().gateio;
    const std::string path = "/api/v4/margin/cross/accounts";
    auto listener =
        run(create_wallet_listener(credentials(exchanges::GateIoLinear), std::nullopt, retry, {}, std::nullopt, cache));
    ASSERT_TRUE(listener) << listener.error().to_string();
    EXPECT_EQ((*listener)->exchange(), exchanges::GateIoLinear);
    auto receiver = run((*listener)->unified_wallet_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    auto balances = next(*receiver);
    ASSERT_TRUE(balances);
    ASSERT_EQ(balances->size(), 3u);
    for (const auto& balance : *balances) EXPECT_EQ(balance.exchange, exchanges::GateIoLinear);  // its own market

    // The next request stalls; dropping the receiver meanwhile abandons it and ends the polling.
    const auto dropped_before = rest.connections_dropped_by_client();
    // Set after the first balances have arrived, so it applies to a later poll and not to the one
    // read above.
    rest.fail_next(path, {200, "{}", true});
    const auto asked = rest.requests(path).size();
    support::eventually(
        "the count of requests on " + path, [&] { return rest.requests(path).size(); }, ::testing::Gt(asked));
    { [[maybe_unused]] auto dropped = std::move(*receiver); }
    // The stalled request gets no answer, so a connection dropped by the client is the visible
    // sign that it was given up and not waited for.
    support::eventually(
        "the count of connections the client dropped", [&] { return rest.connections_dropped_by_client(); },
        ::testing::Gt(dropped_before));
    // The stalled request is the last one: no further poll may follow once the receiver is gone.
    EXPECT_EQ(rest.requests(path).size(), asked + 1);
}

// A REST side whose answers the test shapes: the first is slow and fails, the others list one balance each.
class ScriptedBalances final : public gate::MarketRest {
public:
    explicit ScriptedBalances(std::chrono::milliseconds slow) : slow_(slow) {}

    // The number of the call decides the answer. From the second on it is returned as the coin's
    // name, so the test can tell from a list which request it came from.
    boost::asio::awaitable<std::expected<std::vector<UnifiedBalance>, GeneralError>> account_balance() const override {
        std::size_t call = 0;
        {
            // Held for this block alone, so the lock is released before the co_await below: the
            // coroutine may resume on another thread, and a std::mutex must be unlocked by the
            // thread that locked it.
            std::lock_guard lock(mutex_);
            starts_.push_back(platform::async::Clock::now());
            call = starts_.size();
        }
        if (call == 1) {
            co_await platform::async::sleep(slow_);
            std::lock_guard lock(mutex_);
            slow_end_ = platform::async::Clock::now();
            co_return std::unexpected(GeneralError("exchange away"));
        }
        UnifiedBalance balance;
        balance.coin = std::to_string(call);
        co_return std::vector<UnifiedBalance>{balance};
    }

    // Required by the interface; the polling test works with balances alone, so an empty answer
    // will do.
    boost::asio::awaitable<std::expected<ri_vevizidav::gateio::ws_models::ContractMultipliers, GeneralError>>
    contract_multipliers() const override {
        co_return ri_vevizidav::gateio::ws_models::ContractMultipliers{};
    }

    // Returns a copy taken under the lock, since the polling may add further calls while the test
    // looks at the times.
    std::vector<platform::async::Clock::time_point> starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    platform::async::Clock::time_point slow_end() const {
        std::lock_guard lock(mutex_);
        return slow_end_;
    }

private:
    std::chrono::milliseconds slow_;
    // Mutable, like the records it guards, because the interface's methods are const.
    mutable std::mutex mutex_;
    mutable std::vector<platform::async::Clock::time_point> starts_;
    mutable platform::async::Clock::time_point slow_end_;
};

TEST_F(GateIoListenerTest, TheWalletPollingSkipsTicksMissedDuringASlowAnswerAndEndsWithItsReceiver) {
    constexpr auto period = 20ms;
    // The first answer takes 6 * 20 ms = 120 ms, long enough for several ticks to pass meanwhile.
    auto rest = std::make_shared<ScriptedBalances>(6 * period);
    // Lets the test see when the last owner lets go of the REST side without keeping it alive
    // itself.
    const std::weak_ptr<ScriptedBalances> watched = rest;
    const std::string target = "ri_vevizidav::gateio::linear::ws::private::unified_wallet_listener";
    auto receiver = run(gate::poll_balances("wallet", target, rest, period));
    ASSERT_TRUE(receiver);
    // Starts at 2 because the first call fails. Its failure is logged and delivers no list, and
    // the polling goes on, so the first list received carries the coin "2".
    for (std::size_t call = 2; call <= 4; ++call) {
        auto list = next(*receiver);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0].coin, std::to_string(call));
    }
    EXPECT_EQ(capture->count({.level = Level::Error,
                              .target = target,
                              .message = "[wallet]: Failed to receive unified wallet response from restful loop due to "
                                         "exchange away"}),
              1u)
        << capture->report();
    // After the answer that took six periods, the ticks it missed are not made up back to back: the next request
    // waits for the next point of the schedule, and each one after it for its own.
    const auto starts = rest->starts();
    // Four or more, as polling continues while the test reads the times; the checks use the first
    // four.
    ASSERT_GE(starts.size(), 4u);
    const auto slow_end = rest->slow_end();
    // Requests do not overlap: the second waits until the slow one has been answered.
    EXPECT_GT(starts[1], slow_end);
    // For example, with ticks every 20 ms from 0 and an answer at 121 ms, the next requests start
    // at 140, 160 and 180 ms, so the third is 39 ms after the answer and the fourth 59 ms. Made up
    // back to back, all of them would start at about 121 ms and the differences would be close to
    // zero.
    EXPECT_GE(starts[2] - slow_end, period);
    EXPECT_GE(starts[3] - slow_end, 2 * period);

    // Dropping the receiver ends the task, which releases the REST side.
    { [[maybe_unused]] auto dropped = std::move(*receiver); }
    // Gives up the test's own share; after that, watched can expire only when the polling task has
    // released its share too.
    rest.reset();
    support::eventually("the end of the listener's state", [&] { return watched.expired(); });
}

}  // namespace
}  // namespace gateio_listener_test
