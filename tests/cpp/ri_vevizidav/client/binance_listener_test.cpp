// The Binance user-data stream listeners, through the factory and directly, against the Binance REST stand-in
// (listen keys, positions) and the user-data stream stand-in.

#include <future>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/binance/ws/private/unified_listener.h"
#include "ri_vevizidav/client/binance_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "support/json_edit.h"
#include "support/push_stamp.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/binance.h"

namespace binance_listener_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using platform::log::Level;
namespace bp = ri_vevizidav::binance::ws::private_;

// An account update as the stream sends it, with one position.
std::string account_update(std::string_view symbol, std::string_view amount) {
    const std::string time = std::to_string(support::later_stamp());  // each update an event of its own
    // The figures around the symbol and amount are fixed and differ from those of position_risk:
    // entry price 9000 against 100.0, profit -1.5 against 1.0, isolated margin against cross. A
    // position built from the wrong source therefore shows up in the futures test. The event
    // carries no leverage at all.
    return R"({"e":"ACCOUNT_UPDATE","E":)" + time + R"(,"T":)" + time +
           R"(,"a":{"m":"ORDER",)"
           R"("B":[{"a":"USDT","wb":"122624.12345678","cw":"100.12345678","bc":"50.12345678"}],)"
           R"("P":[{"s":")" +
           std::string(symbol) + R"(","pa":")" + std::string(amount) +
           R"(","ep":"9000","cr":"200","up":"-1.5","mt":"isolated","iw":"0.5","ps":"BOTH"}]}})";
}

// One record of a position answer.
std::string position_risk(std::string_view symbol, std::string_view amount) {
    // The leverage of 10 is the one figure the futures test expects from this record rather than
    // from the event. The amount is pasted as text, so a caller gives it with its sign, as in
    // "-3".
    return R"({"symbol":")" + std::string(symbol) + R"(","positionAmt":")" + std::string(amount) +
           R"(","entryPrice":"100.0","markPrice":"101.0","unRealizedProfit":"1.0","liquidationPrice":"0",)"
           R"("leverage":"10","maxNotionalValue":"1000000","marginType":"cross","isolatedMargin":"0.0",)"
           R"("isAutoAddMargin":"false","positionSide":"BOTH","notional":"100","isolatedWallet":"0",)"
           R"("updateTime":1625474304765})";
}

// An options account update with one position, and one record of an options position answer.
std::string option_update(std::string_view symbol, std::string_view size) {
    // The size given here does not decide what the options tests expect. They push 1 while the
    // REST body holds another quantity, so the number that arrives tells which source was used.
    return R"({"e":"ACCOUNT_UPDATE","E":1657791580023,"B":[{"b":"100.5","m":"2","u":"-0.5","M":"1","i":"3",)"
           R"("a":"USDT"}],"G":[{"ui":"BTCUSDT","d":0.5,"t":-0.1,"g":0.01,"v":2.5}],"P":[{"s":")" +
           std::string(symbol) + R"(","c":")" + std::string(size) + R"(","r":"1","p":"10","a":"15"}],"uid":1000})";
}

// The quantity goes in as raw text, which lets a test pass "nan". The side is fixed to LONG, and
// the failed-refresh test replaces exactly that key and value, so their spelling and spacing here
// must stay in step with the replacement there.
std::string option_position(std::string_view symbol, std::string_view quantity) {
    return R"({"entryPrice":"1000","symbol":")" + std::string(symbol) + R"(","side":"LONG","quantity":")" +
           std::string(quantity) +
           R"(","markValue":"105.00138","unrealizedPNL":"-5.00138","markPrice":"1050.0138","strikePrice":"9000",)"
           R"("positionCost":"0","expiryDate":1593511200000,"priceScale":2,"quantityScale":2,"optionSide":"CALL",)"
           R"("quoteAsset":"USDT","time":1762872654561})";
}

// What sets the three markets apart in these tests.
struct Market {
    Exchange exchange;
    std::string client_id;
    std::string endpoint;
    // Joined to the key with nothing in between, so it has to end in a slash, while the endpoint
    // above ends without one.
    std::string stream_path;  // before the key
    std::string positions_path;
    std::string listen_key_path;
    std::string known_symbol;  // listed by the market's recorded exchange information
    // For the option, BTC-240329-70000-C becomes BTC/240329-70000-C: the first dash alone turns
    // into a slash.
    std::string pair;          // its unified pair (an option's: the pair its orders take)
    std::string target_prefix;
    // Plain function pointers to the builders above, so one test body can make an update and a
    // REST record in the market's own shape without asking which exchange it is.
    std::string (*update)(std::string_view symbol, std::string_view amount);
    std::string (*record)(std::string_view symbol, std::string_view amount);
    std::string shown;  // the head of the info line's debug text
};

// The tests pick entries by index: 0 and 1 are the futures markets, 2 is the options market. A
// change of order would run the options test on a futures market, where the expectations are the
// opposite.
const std::vector<Market> markets = {
    {exchanges::BinanceLinear, "binance-linear_contract-websocket-private", "wss://fstream.binance.com/ws", "/ws/",
     "/fapi/v2/positionRisk", "/fapi/v1/listenKey", "BTCUSDT", "BTC/USDT",
     "ri_vevizidav::binance::linear::ws::", &account_update, &position_risk, "[EventPosition {"},
    {exchanges::BinanceInverse, "binance-inverse_contract-websocket-private", "wss://dstream.binance.com/ws", "/ws/",
     "/dapi/v1/positionRisk", "/dapi/v1/listenKey", "BTCUSD_PERP", "BTC/USD",
     "ri_vevizidav::binance::inverse::ws::", &account_update, &position_risk, "[EventPosition {"},
    {exchanges::BinanceOption, "binance-option-websocket-private", "wss://nbstream.binance.com/eoptions/ws",
     "/eoptions/ws/", "/eapi/v1/position", "/eapi/v1/listenKey", "BTC-240329-70000-C", "BTC/240329-70000-C",
     "ri_vevizidav::binance::option::ws::", &option_update, &option_position, "AccountUpdate {"},
};

class BinanceListenerTest : public ::testing::Test {
protected:
    // Bodies for all three markets are loaded before a test body runs, so a test sets just the
    // answers it cares about, and its own set_body or fail_once calls come after these.
    BinanceListenerTest() : rest(binance_stand_ins().binance), stream(binance_stand_ins().binance_stream) {
        rest.serve_recorded_usdm_bodies();
        rest.serve_recorded_coinm_bodies();
        rest.serve_recorded_option_bodies();
        rest.serve_listen_keys();
    }

    // Lets ordinary test code use the coroutine interfaces: the task is moved onto the pool, and
    // its result comes back as a plain value. Being moved, a task can be given once.
    template <class T>
    T run(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    // Builds a listener the way a caller of the factory would, with the mainnet environment and
    // fixed credentials. A failure is thrown, which GoogleTest reports as a failed test, so the
    // tests use the returned pointer without checking it. A test that expects a refusal has to
    // call the factory itself.
    std::unique_ptr<UnifiedPositionListener> listener(Exchange exchange) {
        auto credentials = ExchangeCredentials::make(exchange, Environment::Mainnet, "factory-key", "factory-secret");
        auto built = run(create_position_listener(credentials, std::nullopt, retry, {}, std::nullopt, cache));
        if (!built) throw std::runtime_error("no position listener: " + built.error().to_string());
        return std::move(*built);
    }

    // Keeps two outcomes apart: nullopt means that no item was received, while an empty vector is
    // a list that did arrive and holds no positions. Callers therefore check the optional before
    // they look at the size.
    std::optional<std::vector<UnifiedPosition>> next(ListenerReceiver<UnifiedPosition>& receiver,
                                                     std::string_view what = "the next positions") {
        auto item = support::receive_within(pool, receiver, what);
        if (!item) return std::nullopt;
        return std::move(*item);
    }

    // Whether the latest connection is open and was opened with the latest listen key.
    bool on_latest_key(std::string_view stream_path = "/ws/") const {
        // Both lists are checked for being empty before back() is called, which would be undefined
        // on an empty vector. Connections are numbered from 1, so the count is also the number of
        // the latest one. With the latest key K the path must be "/ws/K"; a reconnection that
        // reused an older key gives false.
        const auto keys = rest.listen_keys();
        const auto paths = stream.paths();
        return !keys.empty() && !paths.empty() && stream.connections() > 0 && stream.open(stream.connections()) &&
               paths.back() == std::string(stream_path) + keys.back();
    }

    support::BinanceStandIn& rest;
    support::BinanceUserStreamStandIn& stream;
    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 5s};
    // New for each test, so nothing kept by one test can answer for another. The last test depends
    // on this: it spoils an exchange information answer and needs that request to be made.
    SharedCache cache = new_string_cache(100);
    // Declared last and so destroyed first: the capture and the cache still exist while the pool
    // shuts down.
    platform::async::Runtime pool{2};
};

// The options' account update is a trigger: the positions come from a REST read.
TEST_F(BinanceListenerTest, AnOptionsUpdateBringsTheNonEmptyPositionsOfARestRefresh) {
    for (const auto& m : {markets[2]}) {
        SCOPED_TRACE(m.client_id);
        // Of the three records one should survive. The known symbol at 2 is kept, the same symbol
        // at 0 is dropped as not open, and NEWLISTED is dropped with a warning because the symbol
        // information lacks it.
        rest.set_body("GET " + m.positions_path, "[" + m.record(m.known_symbol, "2") + "," +
                                                     m.record(m.known_symbol, "0") + "," + m.record("NEWLISTED", "5") +
                                                     "]");
        // Taken before the listener is built, since the factory call itself opens the stream and
        // asks for the key.
        const auto keys_before = rest.listen_keys().size();
        auto l = listener(m.exchange);
        EXPECT_EQ(l->exchange(), m.exchange);
        EXPECT_EQ(l->client_id(), m.client_id);
        EXPECT_EQ(run(l->base_url()), m.endpoint);
        EXPECT_EQ(platform::text::debug(*l), R"(Client { endpoint: ")" + m.endpoint + R"(" })");
        ASSERT_EQ(rest.listen_keys().size(), keys_before + 1);  // one key for the first opening
        EXPECT_TRUE(on_latest_key(m.stream_path));
        const auto key_requests = rest.requests(m.listen_key_path);
        ASSERT_FALSE(key_requests.empty());
        EXPECT_EQ(key_requests.back().method, "POST");
        EXPECT_TRUE(key_requests.back().body.empty());

        auto receiver = run(l->unified_position_listener());
        ASSERT_TRUE(receiver) << receiver.error().to_string();
        l.reset();  // delivery goes on without the listener object
        const auto requests_before = rest.requests(m.positions_path).size();
        // Two equal updates show what happens per update and what happens once: two REST reads and
        // two info lines are expected, but a single warning about NEWLISTED.
        for (int update = 0; update < 2; ++update) {
            ASSERT_TRUE(stream.push(m.update(m.known_symbol, "1")));
            auto list = next(*receiver);
            ASSERT_TRUE(list);
            ASSERT_EQ(list->size(), 1u) << "only the non-zero record of a known symbol";
            EXPECT_EQ(platform::text::display((*list)[0].symbol), m.pair);
            EXPECT_EQ((*list)[0].quantity, 2.0) << "from the REST answer, not the update";
            EXPECT_EQ((*list)[0].exchange, m.exchange);
        }
        const auto requests = rest.requests(m.positions_path);
        ASSERT_EQ(requests.size(), requests_before + 2);
        // The read must not be narrowed to one symbol, pair or margin asset, because the answer
        // stands for the whole set of open positions.
        for (const auto& [name, value] : support::query_parameters(requests.back().target)) {
            EXPECT_NE(name, "symbol");
            EXPECT_NE(name, "pair");
            EXPECT_NE(name, "marginAsset");
        }
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .target = m.target_prefix + "private::unified_position_listener",
                                  .contains = "Symbol NEWLISTED is not in the symbol information"}),
                  1u)
            << "one warning per symbol";
        EXPECT_EQ(capture->count({.level = Level::Info,
                                  .target = m.target_prefix + "private::position_listener",
                                  .contains = "]: Received position response: " + m.shown}),
                  2u);
        capture->clear();
    }
    EXPECT_FALSE(capture->logged({.contains = "pQ7sT2vX"})) << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "factory-secret"})) << capture->report();
}

// The futures' account update tells its positions itself: the event's figures, whatever the REST read says or
// whether it can be had; a position the event says is at 0 closed. The leverage the event lacks comes from one
// read of the positions, asked again only for a symbol not read within the minute; a read refused costs the
// positions their leverage, never the update.
TEST_F(BinanceListenerTest, AFuturesUpdateTellsTheEventsOwnFiguresWhateverTheRestReadSays) {
    // The braces make an initializer list with copies of the two entries, and it lives as long as
    // the loop, so the reference stays valid.
    for (const auto& m : {markets[0], markets[1]}) {
        SCOPED_TRACE(m.client_id);
        const std::string read = "GET " + m.positions_path;
        // The REST side lags: it still holds 2.
        rest.set_body(read, "[" + m.record(m.known_symbol, "2") + "]");
        auto l = listener(m.exchange);
        EXPECT_EQ(l->exchange(), m.exchange);
        EXPECT_EQ(l->client_id(), m.client_id);
        EXPECT_EQ(run(l->base_url()), m.endpoint);
        EXPECT_TRUE(on_latest_key(m.stream_path));
        auto receiver = run(l->unified_position_listener());
        ASSERT_TRUE(receiver) << receiver.error().to_string();
        l.reset();  // delivery goes on without the listener object
        // Counted after the listener is built, so a read made during construction would not be
        // mistaken for the leverage read.
        const auto reads_before = rest.requests(m.positions_path).size();
        struct Step {
            std::string name;
            std::string amount;  // the event's
            std::function<void()> before;
            // The sign moves from the amount to the side: "-3" is expected as 3.0 with
            // OneWayShort, and "0" as 0.0 with Closed.
            double quantity;
            PositionSide side;
            double leverage;  // 0: none
        };
        // The order matters. The first update causes the one read, which brings leverage 10, and
        // the next two must find that value already known. All three share one receiver, so each
        // list has to be taken before the next push.
        const std::vector<Step> steps = {
            {"the event's amount, the read's leverage", "1", [] {}, 1.0, PositionSide::OneWayLong, 10.0},
            {"a short, the leverage read within the minute kept", "-3", [] {}, 3.0, PositionSide::OneWayShort, 10.0},
            {"closed at 0 while the read still holds 2", "0", [] {}, 0.0, PositionSide::Closed, 10.0},
        };
        for (const Step& step : steps) {
            step.before();
            ASSERT_TRUE(stream.push(m.update(m.known_symbol, step.amount))) << step.name;
            auto list = next(*receiver);
            ASSERT_TRUE(list) << step.name;
            ASSERT_EQ(list->size(), 1u) << step.name;
            const auto& position = (*list)[0];
            EXPECT_EQ(platform::text::display(position.symbol), m.pair) << step.name;
            EXPECT_EQ(position.quantity, step.quantity) << step.name;
            EXPECT_EQ(position.position_side, step.side) << step.name;
            // These fixed figures come from account_update. Had the REST record been used, the
            // entry price would be 100.0 and the profit 1.0.
            EXPECT_EQ(position.entry_price, 9000.0) << step.name;
            EXPECT_EQ(position.unrealized_pnl, -1.5) << step.name;
            EXPECT_EQ(position.cumulative_realized_pnl, 200.0) << step.name;
            EXPECT_EQ(position.margin, PositionMargin::Isolated) << step.name;
            EXPECT_EQ(position.leverage, step.leverage) << step.name;
            EXPECT_EQ(position.exchange, m.exchange) << step.name;
        }
        EXPECT_EQ(rest.requests(m.positions_path).size(), reads_before + 1) << "one read, for the leverage";
        capture->clear();
    }
    // A stream whose leverage read is refused (a rate limit, an unavailable service) tells every update all the same.
    const std::string path = "/fapi/v2/positionRisk";
    // Set before the new listener gets its first update. The loop has already read this symbol's
    // leverage for the linear market, but the new listener asks for itself and so meets the 429.
    rest.fail_once("GET " + path, 429, R"({"code":-1003,"msg":"Too many requests."})");
    auto l = listener(exchanges::BinanceLinear);
    auto receiver = run(l->unified_position_listener());
    ASSERT_TRUE(receiver);
    ASSERT_TRUE(stream.push(account_update("BTCUSDT", "0.010")));
    auto list = next(*receiver);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].quantity, 0.01);
    EXPECT_EQ((*list)[0].leverage, 0.0) << "none: the read was refused";
    EXPECT_TRUE(capture->logged({.level = Level::Warn,
                                 .target = "ri_vevizidav::binance::linear::ws::private::unified_position_listener",
                                 .contains = "The leverage of BTCUSDT could not be read"}))
        << capture->report();
    EXPECT_FALSE(capture->logged({.contains = "factory-secret"})) << capture->report();
}

TEST_F(BinanceListenerTest, EnvironmentsWithoutAnAddressAreRefusedBeforeAnyRequest) {
    struct Case {
        Exchange exchange;
        Environment environment;
        std::string error;
    };
    const std::vector<Case> cases = {
        {exchanges::BinanceLinear, Environment::Demo,
         "Unknown: not implemented: Demo environment is not supported on Binance"},
        {exchanges::BinanceOption, Environment::Testnet,
         "Unknown: not implemented: Testnet environment is not supported on Binance options"},
    };
    // Both counts must be unchanged at the end, which shows that the refusal comes before a listen
    // key is asked for or a connection opened.
    const auto requests = rest.requests().size();
    const auto connections = stream.connections();
    for (const auto& c : cases) {
        auto credentials = ExchangeCredentials::make(c.exchange, c.environment, "factory-key", "factory-secret");
        // The factory is called directly because the helper would throw, and here the error text
        // is what is tested.
        auto built = run(create_position_listener(credentials, std::nullopt, retry, {}, std::nullopt, cache));
        ASSERT_FALSE(built);
        EXPECT_EQ(built.error().to_string(), c.error);
    }
    EXPECT_EQ(rest.requests().size(), requests);
    EXPECT_EQ(stream.connections(), connections);
}

TEST_F(BinanceListenerTest, UpdatesPushedAtOnceComeInOrderEachWithItsOwnFigures) {
    // The REST answer holds a short of 3, so a list built from it would not match the rising
    // amounts pushed below.
    rest.set_body("GET /fapi/v2/positionRisk", "[" + position_risk("ETHUSDT", "-3") + "]");
    auto l = listener(exchanges::BinanceLinear);
    auto receiver = run(l->unified_position_listener());
    ASSERT_TRUE(receiver);
    const auto before = rest.requests("/fapi/v2/positionRisk").size();
    // All five are pushed before the first is received, so they can pile up in the listener. The
    // amounts 1 to 5 differ, so a lost, merged or reordered update shows as a wrong quantity.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(stream.push(account_update("ETHUSDT", std::to_string(i + 1))));
    for (int i = 0; i < 5; ++i) {
        auto list = next(*receiver);
        ASSERT_TRUE(list) << i;
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0].quantity, i + 1.0);
    }
    EXPECT_EQ(rest.requests("/fapi/v2/positionRisk").size(), before + 1) << "one read, for the leverage";
}

TEST_F(BinanceListenerTest, ABinaryUpdateCountsWhenItsPayloadIsText) {
    rest.set_body("GET /fapi/v2/positionRisk", "[" + position_risk("BTCUSDT", "4") + "]");
    auto l = listener(exchanges::BinanceLinear);
    auto receiver = run(l->unified_position_listener());
    ASSERT_TRUE(receiver);
    const auto before = rest.requests("/fapi/v2/positionRisk").size();
    std::string not_utf8 = account_update("BTCUSDT", "1");
    // The byte 0xFF cannot occur in UTF-8. It replaces just the O of ORDER and the rest stays as
    // it was, so the encoding is the one reason to drop this message.
    not_utf8[not_utf8.find("ORDER")] = '\xff';
    ASSERT_TRUE(stream.send(platform::net::ws::Message::binary(not_utf8)));
    ASSERT_TRUE(stream.send(platform::net::ws::Message::binary(account_update("BTCUSDT", "1"))));
    auto list = next(*receiver);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].quantity, 1.0);
    // A different amount makes the drop visible. If the spoiled message had counted, its list and
    // that of the good one would both hold 1, and the second list taken would show 1 instead of 2.
    ASSERT_TRUE(stream.push(account_update("BTCUSDT", "2")));
    list = next(*receiver);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].quantity, 2.0) << "the payload that is not UTF-8 is dropped, the next comes after the first";
    EXPECT_EQ(rest.requests("/fapi/v2/positionRisk").size(), before + 1);
}

TEST_F(BinanceListenerTest, FailedRefreshesGiveNoListAndTheNextUpdateTriesAgain) {
    auto l = listener(exchanges::BinanceOption);
    auto receiver = run(l->unified_position_listener());
    ASSERT_TRUE(receiver);
    const std::string id = "[binance-option-websocket-private]: ";
    const std::string target = "ri_vevizidav::binance::option::ws::private::unified_position_listener";
    const std::string path = "/eapi/v1/position";
    const std::string option = "BTC-240329-70000-C";
    const auto before = rest.requests(path).size();
    // The answer is chosen when a request arrives: each body is set once the previous request has been answered.
    auto refresh = [&](std::size_t n) {
        ASSERT_TRUE(stream.push(option_update(option, "1")));
        ASSERT_TRUE(stream.wait_until([&](const auto&) { return rest.requests(path).size() >= before + n; }));
    };
    rest.fail_once("GET " + path, 400, R"({"code":-1121,"msg":"Invalid symbol."})");
    refresh(1);
    // A side the conversion cannot place: the answer gives no list although its other record converts.
    const std::string unplaced =
        support::replaced(option_position(option, "nan"), R"("side":"LONG")", R"("side":"BOTH")");
    rest.set_body("GET " + path, "[" + option_position(option, "1") + "," + unplaced + "]");
    refresh(2);
    rest.set_body("GET " + path, "[" + option_position(option, "0") + "]");
    refresh(3);
    // The first list to arrive must be that of the third answer. Had the second been forwarded in
    // part, a list with one position would come out here.
    auto list = next(*receiver);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty()) << "an answer without open positions is an empty list, forwarded";
    EXPECT_EQ(capture->count(
                  {.level = Level::Error, .target = target, .contains = id + "Failed to fetch position information: "}),
              1u)
        << capture->report();
    EXPECT_EQ(
        capture->count({.level = Level::Error,
                        .target = target,
                        .message = id + "Failed to convert to unified position: Unable to determine position side"}),
        1u)
        << capture->report();
}

TEST_F(BinanceListenerTest, TheStreamReopensWithAFreshKeyAfterADropOrAnExpiry) {
    rest.set_body("GET /fapi/v2/positionRisk", "[" + position_risk("BTCUSDT", "1") + "]");
    auto l = listener(exchanges::BinanceLinear);
    auto receiver = run(l->unified_position_listener());
    ASSERT_TRUE(receiver);
    struct Case {
        std::string name;
        std::function<bool()> act;
    };
    const std::vector<Case> cases = {
        {"a dropped connection", [&] { return stream.drop(); }},
        {"an expired key", [&] { return stream.push(R"({"e":"listenKeyExpired","E":1576653824250})"); }},
    };
    for (const auto& c : cases) {
        // Noted before the connection is broken, because the listener may reconnect before the
        // next statement runs.
        const auto connections = stream.connections();
        const auto keys = rest.listen_keys().size();
        ASSERT_TRUE(c.act()) << c.name;
        // Waits for a newer connection that is open on the newest key. An update pushed earlier
        // could find no open connection to go to.
        ASSERT_TRUE(stream.wait_until([&](const auto& s) { return s.connections() > connections && on_latest_key(); }))
            << c.name;
        EXPECT_GT(rest.listen_keys().size(), keys) << c.name;
        ASSERT_TRUE(stream.push(account_update("BTCUSDT", "1"))) << c.name;
        // The receiver is the one obtained before the break, so callers need not subscribe again
        // after a reconnection.
        auto list = next(*receiver);
        ASSERT_TRUE(list) << c.name;
        EXPECT_EQ(list->size(), 1u) << c.name;
    }
    // One warning over both cases: the expiry message logs it, and the dropped connection
    // reconnects without it.
    EXPECT_EQ(
        capture->count({.level = Level::Warn,
                        .target = "ri_vevizidav::binance::linear::ws::private::client",
                        .message = "[binance-linear_contract-websocket-private]: listen key expired, reconnecting"}),
        1u);
    EXPECT_FALSE(capture->logged({.contains = "pQ7sT2vX"})) << capture->report();
}

TEST_F(BinanceListenerTest, AFailedListenKeyRequestFailsThatOpeningOnly) {
    // The first key request fails and a later attempt gets its key. The connection count then
    // rises by exactly one, so the failed attempt opened no connection.
    rest.fail_once("POST /fapi/v1/listenKey", 401, R"({"code":-2015,"msg":"Invalid API-key"})");
    const auto connections = stream.connections();
    auto l = listener(exchanges::BinanceLinear);
    EXPECT_EQ(stream.connections(), connections + 1);
    EXPECT_TRUE(on_latest_key());
    EXPECT_EQ(capture->count({.level = Level::Error,
                              .target = "ri_vevizidav::binance::linear::ws::private::message_builder",
                              .contains = "Error while getting listen key: "}),
              1u)
        << capture->report();
}

TEST_F(BinanceListenerTest, TheKeyIsRenewedUntilTheClientAndItsListenersAreGone) {
    bp::StreamSettings settings;
    settings.retry_config = retry;
    // Short enough for several renewals to happen while the test waits.
    settings.renewal_interval = 20ms;
    auto created = run(bp::Client::create(bp::linear_private, std::move(settings), "factory-key", "factory-secret",
                                          std::nullopt, Environment::Mainnet, cache));
    ASSERT_TRUE(created) << created.error().to_string();
    // Held in an optional so that the client can be destroyed at a chosen point below while its
    // receiver lives on.
    std::optional<bp::Client> client(std::move(*created));
    // The count right after creation doubles as the number of this client's connection, which the
    // checks below ask about.
    const auto connection = stream.connections();
    const auto keys = rest.listen_keys().size();
    ASSERT_TRUE(stream.wait_until([&](const auto&) { return rest.listen_keys().size() >= keys + 3; }));

    auto receiver = run(bp::start_position_stream(*client));
    ASSERT_TRUE(receiver);
    client.reset();
    ASSERT_TRUE(stream.wait_until([&](const auto&) { return rest.listen_keys().size() >= keys + 6; }))
        << "the listener holds the stream, and with it the renewal";
    // The original connection is still open after at least six more entries, so the growth came
    // without giving that connection up.
    EXPECT_TRUE(stream.open(connection));

    // With the client gone, the receiver is the last thing the test holds on to, so closing it
    // should end the connection and the renewal.
    receiver->close();
    ASSERT_TRUE(stream.wait_until([&](const auto& s) { return !s.open(connection); }))
        << "both listener tasks have ended and released the stream";
    const auto after_close = rest.listen_keys().size();
    // Several renewal periods: a renewal still running would have asked again.
    std::this_thread::sleep_for(200ms);
    // One more entry is allowed for a request already on its way when the count was taken. The
    // pause covers about ten periods of 20 ms, so a renewal still running would go well past that.
    EXPECT_LE(rest.listen_keys().size(), after_close + 1);
    EXPECT_FALSE(capture->logged({.contains = "pQ7sT2vX"})) << capture->report();
}

TEST_F(BinanceListenerTest, AConstructionThatFailsAfterConnectingStopsTheConnectionAndTheRenewal) {
    // The status is 200 but the body cannot be read as exchange information, so construction fails
    // on the content and not on the HTTP status.
    rest.fail_once("GET /fapi/v1/exchangeInfo", 200, "not an exchange information");
    bp::StreamSettings settings;
    settings.retry_config = retry;
    settings.renewal_interval = 20ms;
    const auto connections = stream.connections();
    auto created = run(bp::Client::create(bp::linear_private, std::move(settings), "factory-key", "factory-secret",
                                          std::nullopt, Environment::Mainnet, cache));
    ASSERT_FALSE(created);
    // rfind with position 0 can match at the very start only, so this is a test for the prefix.
    EXPECT_EQ(created.error().to_string().rfind("Unknown: ", 0), 0u) << created.error().to_string();
    // A fatal check, because the wait below takes connections + 1 as the number of the connection
    // this attempt opened.
    ASSERT_EQ(stream.connections(), connections + 1);  // it had connected
    ASSERT_TRUE(stream.wait_until([&](const auto& s) { return !s.open(connections + 1); }));
    const auto keys = rest.listen_keys().size();
    // Several renewal periods: a renewal still running would have asked again.
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(rest.listen_keys().size(), keys + 1);
}

}  // namespace
}  // namespace binance_listener_test
