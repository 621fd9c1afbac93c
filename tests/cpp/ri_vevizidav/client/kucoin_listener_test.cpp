// The KuCoin private listeners against the KuCoin REST stand-in (token requests, symbols) and its stream stand-in:
// through the factory, and on clients built over a market row of the test's own where a market has no REST client.

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/kucoin_stand_ins.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/kucoin/ws/private/message_builder.h"
#include "ri_vevizidav/kucoin/ws/private/unified_listener.h"
#include "support/fixtures.h"
#include "support/push_stamp.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace kucoin_listener_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
namespace json = platform::json;
namespace kucoin_private = ri_vevizidav::kucoin::ws::private_;
using platform::log::Level;
using support::KucoinTokenAnswer;
using support::StreamAction;

// Parses a recorded push, lets `edit` change its root object in place and writes it back as text.
// The recording has to be valid JSON with an object at the root, since the parse result and
// if_object() are dereferenced straight away.
std::string edited(const std::string& recorded, const std::function<void(json::Value::Object&)>& edit) {
    auto body = json::from_str<json::Value>(recorded);
    edit(*body->if_object());
    return json::to_string(*body);
}

// Merges `changes` into the push's `data` object, which has to exist. A key the recording has gets
// the new value, and a key it lacks is added beside the others: setting `current_qty` leaves the
// recorded `currentQty` in place, which the futures test uses to make a push that does not read.
void set_data(json::Value::Object& body, const json::Value::Object& changes) {
    for (const auto& [key, value] : changes) body["data"].if_object()->insert_or_assign(key, value);
}

// One round of the position test. Quantities are checked as contracts times `lot`: 4 contracts are
// 0.004 on the linear row and 4.0 on the inverse one.
struct FuturesMarket {
    Exchange exchange;
    std::string client_id;
    std::string contract;  // one the stand-in lists
    double lot;            // a lot's quantity: the multiplier on the linear market, one contract on the inverse one
    CurrencyPair symbol;   // the pair orders take
    std::string other;     // a contract of the other futures market
    std::string dated;     // a dated contract of the same pair, which orders on the pair never reach
};

const std::vector<FuturesMarket> futures_markets = {
    {exchanges::KucoinLinear,
     "kucoin-linear_contract-websocket-private",
     "XBTUSDTM",
     0.001,
     {"BTC", "USDT"},
     "XBTUSDM",
     "XBTMZ26"},
    {exchanges::KucoinInverse,
     "kucoin-inverse_contract-websocket-private",
     "XBTUSDM",
     1.0,
     {"BTC", "USD"},
     "XBTUSDTM",
     "XBTMH27"},
};

class KucoinListenerTest : public ::testing::Test {
protected:
    KucoinListenerTest() : stream(kucoin_stand_ins().kucoin_stream), rest(kucoin_stand_ins().kucoin) {}

    template <class T>
    T run(platform::async::Awaitable<T> task) {
        // Blocks the test thread until the task has run on the pool. The limit of 20 s is far
        // above the reconnect delays and the 300 ms token limit used below, so those run out
        // first.
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    ExchangeCredentials credentials(Exchange exchange) {
        return ExchangeCredentials::make(exchange, Environment::Mainnet, "kucoin-key", "kucoin-secret",
                                         "kucoin-passphrase");
    }

    ListenerResult<UnifiedWalletListener> create_wallet() {
        return create_wallet_listener(credentials(exchanges::KucoinSpot), std::nullopt, retry, reconnect(),
                                      std::nullopt, cache);
    }

    ListenerResult<UnifiedPositionListener> create_positions(Exchange exchange) {
        return create_position_listener(credentials(exchange), std::nullopt, retry, reconnect(), std::nullopt, cache);
    }

    static zq_core::client::ws::WsReconnectConfig reconnect() {
        zq_core::client::ws::WsReconnectConfig config;
        // A function and not a value, so a call yields a delay sequence that nothing has drawn
        // from yet.
        config.retry_delays = zq_core::client::ws::SharedFn<zq_core::client::ws::ReconnectDelays()>(
            [] { return zq_core::client::ws::ReconnectDelays(5, 10ms); });
        config.max_delay = 20ms;
        return config;
    }

    // Waits for one list and unwraps it. An empty result of the wait comes back as nullopt, so
    // callers assert before they dereference; the last test takes that nullopt as the end of the
    // channel.
    template <class T>
    std::optional<std::vector<T>> next(platform::async::QueueReceiver<std::vector<T>>& receiver,
                                       std::string_view what = "the next list") {
        auto item = support::receive_within(pool, receiver, what);
        if (!item) return std::nullopt;
        return std::move(*item);
    }

    // The connection opened with the latest token.
    std::size_t latest_connection() const {
        // Finds the connection through the newest token, so call it once a construction or
        // reconnection has opened and before another token is issued. back() needs at least one
        // token.
        const auto connection = stream.connection_of(stream.issued_tokens().back());
        // EXPECT and not ASSERT, because ASSERT_* returns void and cannot stand in a function with
        // a result. If no connection is found, the failure is recorded and 0 is returned.
        EXPECT_TRUE(connection);
        return connection.value_or(0);
    }

    // Compares whole texts, so a frame with another key order or spacing is not counted.
    std::size_t count_texts(std::size_t connection, std::string_view text) const {
        const auto texts = stream.client_texts(connection);
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }

    static std::string subscription(std::string_view topic, std::string_view type) {
        // `entry` is there to compute the id. The id comes from the client's own builder, so
        // comparing with this text checks the other fields, their order and their spelling, but
        // not how the id is made.
        const SubscriptionMessage entry{std::string(topic), {}, {{"privateChannel", "true"}}};
        return R"({"id":)" + std::to_string(ri_vevizidav::kucoin::MessageBuilderKucoin::message_id(entry, type)) +
               R"(,"privateChannel":true,"response":true,"topic":")" + std::string(topic) + R"(","type":")" +
               std::string(type) + R"("})";
    }

    support::KucoinPrivateStandIn& stream;
    support::KucoinStandIn& rest;
    platform::log::ScopedCapture capture;
    zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 10s};
    SharedCache cache = new_string_cache(100);
    // Declared last and so destroyed first, while the cache, the retry settings and the log
    // capture still exist.
    platform::async::Runtime pool{2};
};

TEST_F(KucoinListenerTest, SpotBalancesArriveAlsoAfterADroppedConnectionWithAFreshToken) {
    KN_LOAD_FIXTURE(recorded, "kucoin/spot/ws/private/account.push.json");
    // The stamp is read when this is called, so the order of the calls gives the order of the
    // stamps.
    auto balance = [&](std::string total) {
        return edited(*recorded, [&](auto& b) {
            set_data(b, {{"total", json::Value(std::move(total))},
                         {"time", json::Value(std::to_string(support::later_stamp()))}});
        });
    };
    const auto wallet_subscription = subscription("/account/balance", "subscribe");
    // Taken before the listener is made, so that its construction can be measured as a difference
    // of 2 tokens, whatever was issued earlier.
    const auto issued_before = stream.issued_tokens().size();
    stream.plan({.after_subscription = {StreamAction::push(*recorded)}});
    auto listener = run(create_wallet());
    ASSERT_TRUE(listener) << listener.error().to_string();
    const auto connection = latest_connection();
    EXPECT_EQ((*listener)->exchange(), exchanges::KucoinSpot);
    EXPECT_EQ((*listener)->client_id(), "kucoin-spot-websocket-private");
    EXPECT_EQ(run((*listener)->base_url()), "wss://ws-api-spot.kucoin.com/");
    EXPECT_EQ(platform::text::debug(**listener), R"(Client { endpoint: "wss://ws-api-spot.kucoin.com/" })");
    // One token for the construction, one for the connection, which opened with the second.
    auto issued = stream.issued_tokens();
    ASSERT_EQ(issued.size(), issued_before + 2);
    EXPECT_EQ(stream.connection_tokens().back(), issued.back());

    auto receiver = run((*listener)->unified_wallet_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    listener->reset();  // delivery goes on without the listener object
    auto first = next(*receiver);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ((*first)[0].coin, "USDT");
    // The three figures belong together: 21.133773386762 in total less 20.132773386762 available
    // is the 1.001 of initial margin.
    EXPECT_DOUBLE_EQ((*first)[0].wallet_balance, 21.133773386762);
    EXPECT_DOUBLE_EQ((*first)[0].available_balance, 20.132773386762);
    EXPECT_EQ((*first)[0].initial_margin, 1.001);
    EXPECT_EQ((*first)[0].exchange, exchanges::KucoinSpot);
    // A ping first, then the one subscription.
    auto texts = stream.client_texts(connection);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts[0].find(R"("type":"ping")"), std::string::npos);
    EXPECT_EQ(texts[1], wallet_subscription);

    KN_LOAD_FIXTURE(futures_balance, "kucoin/futures/ws/private/balance.push.json");
    struct Case {
        std::string name;
        std::function<StreamAction()> action;  // made as it is taken: stamped after the pushes before it
        std::optional<double> delivered;       // the total of a delivered balance; none: nothing
    };
    // Wraps an action made beforehand, which suits the cases that deliver nothing. The binary
    // frame calls balance() inside its lambda instead, so its stamp is newer than the sentinels of
    // the cases before it.
    const auto as_is = [](StreamAction action) { return [action] { return action; }; };
    const std::vector<Case> cases = {
        {"another topic", as_is(StreamAction::push(*futures_balance)), std::nullopt},
        {"an unreadable balance",
         as_is(StreamAction::push(edited(*recorded, [](auto& b) { b["data"].if_object()->erase("currency"); }))),
         std::nullopt},
        {"not a message",
         as_is(StreamAction::push(edited(*recorded, [](auto& b) { b["type"] = json::Value("notice"); }))),
         std::nullopt},
        {"a binary frame", [&] { return StreamAction::send(platform::net::ws::Message::binary(balance("3"))); }, 3.0},
        // Only the spot market's own account: a deposit to the main account is none of its balances.
        {"a deposit to the main account",
         as_is(StreamAction::push(edited(*recorded,
                                         [](auto& b) {
                                             // The recorded total of about 21.13 stays in this
                                             // push, so a wrong delivery would differ from the
                                             // sentinel's 9.
                                             set_data(b, {{"relationEvent", json::Value("main.deposit")}});
                                         }))),
         std::nullopt},
        {"a margin account's change",
         as_is(StreamAction::push(edited(*recorded,
                                         [](auto& b) {
                                             set_data(b, {{"relationEvent", json::Value("margin.hold")}});
                                         }))),
         std::nullopt},
        {"bytes that are no text", as_is(StreamAction::send(platform::net::ws::Message::binary("\xff\xfe{"))),
         std::nullopt},
    };
    // Silence cannot be awaited, so each case is followed by a balance of 9. After a case that
    // delivers nothing, the next list is that 9; the binary frame yields 3 first and then 9. The
    // sentinel's arrival also shows that the connection outlived the case.
    for (const auto& c : cases) {
        ASSERT_TRUE(stream.act(c.action())) << c.name;
        ASSERT_TRUE(stream.push(balance("9"))) << c.name;
        auto list = next(*receiver);
        ASSERT_TRUE(list && list->size() == 1) << c.name;
        if (c.delivered) {
            EXPECT_DOUBLE_EQ((*list)[0].wallet_balance, *c.delivered) << c.name;
            list = next(*receiver);
            ASSERT_TRUE(list && list->size() == 1) << c.name;
        }
        EXPECT_DOUBLE_EQ((*list)[0].wallet_balance, 9.0) << c.name << ": the sentinel comes next";
    }
    // Exactly one, from the push without `currency`. A second would mean that another case had
    // been read as a wallet balance and failed on the same field.
    EXPECT_EQ(capture.sink().count({.level = Level::Warn,
                                    .target = "ri_vevizidav::kucoin::spot::ws::private::wallet_listener",
                                    .contains = "]: Failed to read wallet balance changes response: missing field "
                                                "`currency`"}),
              1u)
        << capture.sink().report();

    // A dropped connection: a new token, a ping, the subscription again, and the balance once more.
    stream.plan({.after_subscription = {StreamAction::push(balance("5"))}});
    // The plan has to stand before the drop: with delays of 10 ms, the listener could otherwise
    // subscribe again before the test thread has planned the next balance.
    ASSERT_TRUE(stream.act(StreamAction::drop()));
    const auto again = support::receive_within(pool, *receiver, "the balance after the reconnection");
    ASSERT_TRUE(again && again->size() == 1);
    EXPECT_DOUBLE_EQ((*again)[0].wallet_balance, 5.0);
    const auto reconnected = latest_connection();
    EXPECT_GT(reconnected, connection);
    issued = stream.issued_tokens();
    EXPECT_EQ(stream.connection_tokens().back(), issued.back());
    // Compares the tokens of the last two connections, the dropped one and its successor: a client
    // that reused its token would make them equal.
    EXPECT_NE(stream.connection_tokens().back(), stream.connection_tokens()[stream.connection_tokens().size() - 2]);
    texts = stream.client_texts(reconnected);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts[0].find(R"("type":"ping")"), std::string::npos);
    EXPECT_EQ(texts[1], wallet_subscription);
    EXPECT_EQ(stream.rejected(), 0u);

    // Dropping the receiver ends the listener with one unsubscription.
    { [[maybe_unused]] auto dropped = std::move(*receiver); }
    const auto wallet_unsubscription = subscription("/account/balance", "unsubscribe");
    EXPECT_TRUE(stream.wait_until([&](const auto&) { return count_texts(reconnected, wallet_unsubscription) == 1; }));

    // No token, secret or passphrase in any line logged (DEBUG included) nor in the texts shown.
    const auto everything = capture.sink().dump() + platform::text::debug(credentials(exchanges::KucoinSpot));
    // `issued` was read again after the reconnection, so that token is covered too. Searching for
    // the first 12 characters also finds a token that was logged cut short.
    for (const auto& token : issued) EXPECT_EQ(everything.find(token.substr(0, 12)), std::string::npos) << token;
    EXPECT_EQ(everything.find("2neAiuYvAU"), std::string::npos);
    EXPECT_EQ(everything.find("kucoin-secret"), std::string::npos);
    EXPECT_EQ(everything.find("kucoin-passphrase"), std::string::npos);
    // Without DEBUG lines in the capture, the searches above could pass because there was nothing
    // to find.
    EXPECT_TRUE(capture.sink().logged({.level = Level::Debug})) << "the capture holds DEBUG lines";
}

TEST_F(KucoinListenerTest, FailedTokenRequestsAndSymbolsFailTheConstructionAndLeaveNoConnection) {
    struct Case {
        std::string name;
        // Runs right before the construction it is meant for: what it arms is taken by the next
        // token request, so arming the whole table at once would mix up the cases.
        std::function<void()> arrange;
        std::string error;  // the start of the factory's error text
    };
    const std::vector<Case> cases = {
        {"an error answer",
         [&] {
             // Status 200 with an error code in the body: the failure has to be recognised from
             // `code`, not from the HTTP status.
             rest.fail_next("/api/v1/bullet-private",
                            {.status = 200, .body = R"({"code":"400003","msg":"KC-API-KEY not exists"})"});
         },
         "Failed to construct base url: Unable to fetch bullet from Kucoin: Type: Authentication Message: "
         "KC-API-KEY not exists"},
        {"an answer without data",
         [&] { rest.fail_next("/api/v1/bullet-private", {.status = 200, .body = R"({"code":"200000"})"}); },
         "Failed to construct base url: Unable to parse bullet response from Kucoin: missing field `data`"},
        {"a refused request",
         [&] {
             rest.fail_next("/api/v1/bullet-private",
                            {.status = 401, .body = R"({"code":"400005","msg":"Invalid KC-API-SIGN"})"});
         },
         "Failed to construct base url: Unable to fetch bullet from Kucoin: "},
        {"no instance server", [&] { stream.next_token_answer(KucoinTokenAnswer::NoServers); },
         "Failed to construct base url: Unable to parse bullet response from Kucoin: the answer names no instance "
         "server"},
        {"no encrypt", [&] { stream.next_token_answer(KucoinTokenAnswer::NoEncrypt); },
         "Failed to construct base url: Unable to parse bullet response from Kucoin: missing field `encrypt`"},
        {"a cleartext endpoint", [&] { stream.next_token_answer(KucoinTokenAnswer::PlainEndpoint); },
         "Failed to construct base url: Unable to parse bullet response from Kucoin: the instance server's endpoint "
         "is not a wss:// address"},
    };
    for (const auto& c : cases) {
        // The token is asked for before a connection is opened, so a construction that fails on it
        // must leave this count unchanged.
        const auto before = stream.connections();
        c.arrange();
        auto listener = run(create_wallet());
        ASSERT_FALSE(listener) << c.name;
        // rfind with position 0 is a prefix test: it gives 0 when the text starts with c.error and
        // npos otherwise.
        EXPECT_EQ(listener.error().to_string().rfind(c.error, 0), 0u) << c.name << ": " << listener.error().to_string();
        EXPECT_EQ(stream.connections(), before) << c.name;
    }
    // The token request is signed like every private request.
    EXPECT_EQ(rest.refused_requests(), 0u);
    const auto requests = rest.requests("/api/v1/bullet-private");
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");

    // A symbol list that does not read fails the construction after connecting, and the connection closes again.
    rest.fail_next("/api/v2/symbols", {.status = 200, .body = R"({"code":"200000","data":"no list"})"});
    // `data` is a string where the symbol list belongs. By then the tokens are issued and the
    // connection is open, so unlike in the cases above there is a connection to close.
    auto unreadable = run(create_wallet());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().to_string().rfind("Unknown: ", 0), 0u) << unreadable.error().to_string();
    const auto connected = stream.connection_of(stream.issued_tokens().back());
    ASSERT_TRUE(connected);
    EXPECT_TRUE(stream.wait_until([&](const auto& s) { return !s.open(*connected); }));

    // A stalled request ends at the token request's limit.
    ri_vevizidav::kucoin::MessageBuilderKucoin builder(
        "kucoin-key", "kucoin-secret", "kucoin-passphrase", ri_vevizidav::kucoin::KucoinMarket::Spot,
        Environment::Mainnet, zq_core::client::rest::EndpointKind::WebsocketPrivate, {.request_timeout = 300ms});
    // The builder above has its own limit of 300 ms, so the unanswered request has to end long
    // before the 20 s of run() are over.
    rest.fail_next("/api/v1/bullet-private", {.stall = true});
    auto stalled = run(builder.build_url());
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error().rfind("Unable to fetch bullet from Kucoin: ", 0), 0u) << stalled.error();

    // A failed token request at a reconnection fails that attempt only: the next one opens with a fresh token.
    auto listener = run(create_wallet());
    ASSERT_TRUE(listener) << listener.error().to_string();
    auto receiver = run((*listener)->unified_wallet_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    // Counts opened connections. The attempt that fails on its token opens none, so the growth
    // awaited below comes from a later attempt.
    const auto opened = stream.connection_tokens().size();
    // Armed after the construction, which would otherwise take this answer itself, and before the
    // drop, so that the first reconnection attempt meets it.
    stream.next_token_answer(KucoinTokenAnswer::NoServers);
    ASSERT_TRUE(stream.act(StreamAction::drop()));
    EXPECT_TRUE(stream.wait_until([&](const auto& s) { return s.connection_tokens().size() > opened; }));
    // Relies on the wait above: until the new connection is open, the newest token may belong to
    // none.
    const auto reconnected = latest_connection();
    EXPECT_TRUE(stream.wait_until([&](const auto& s) { return s.client_texts(reconnected).size() >= 2; }));
    { [[maybe_unused]] auto dropped = std::move(*receiver); }
    listener->reset();
    EXPECT_TRUE(stream.wait_until([&](const auto& s) { return !s.open(reconnected); }));
    // The attempt's one line names why it failed.
    bool named = false;
    // The filter takes a single text, so it selects the lines of the first attempt and the loop
    // looks for the reason in them.
    for (const auto& event :
         capture.sink().matching({.level = Level::Error, .contains = "Reconnection attempt 1 failed: "}))
        named = named || event.message.find("Unable to parse bullet response") != std::string::npos;
    EXPECT_TRUE(named) << capture.sink().report();
}

TEST_F(KucoinListenerTest, FuturesPositionsArriveAsUnifiedPositionsAlsoAfterADroppedConnection) {
    KN_LOAD_FIXTURE(recorded, "kucoin/futures/ws/private/position.push.json");
    const auto position_subscription = subscription("/contract/positionAll", "subscribe");
    // Goes out under the same subject as a real change but has no `currentQty`, so the subject
    // alone does not tell the two apart.
    const std::string mark_price =
        R"({"symbol":"XBTUSDTM","markPrice":5,"markValue":1.5,"maintMargin":1,"settleCurrency":"USDT",)"
        R"("changeReason":"markPriceChange","unrealisedPnl":1,"unrealisedPnlPcnt":0.1,"unrealisedRoePcnt":0.2,)"
        R"("delevPercentage":0.3,"realLeverage":2,"currentTimestamp":1500})";
    const std::string funding = R"({"fundingTime":2,"qty":3,"markPrice":4,"fundingRate":0.001,"fundingFee":0.1,"ts":1,)"
                                R"("settleCurrency":"USDT"})";
    auto event = [&](const std::string& data, std::string subject = "position.change") {
        return edited(*recorded, [&](auto& b) {
            b["data"] = *json::from_str<json::Value>(data);
            b["subject"] = json::Value(std::move(subject));
        });
    };
    // A coin-margined quarterly contract beside XBTUSDM (the linear market's dated XBTMZ26 is listed already).
    rest.list_contract("XBTMH27", "XBT", "USD", true, 1806048000000);
    for (const auto& market : futures_markets) {
        SCOPED_TRACE(market.client_id);
        auto position = [&](json::Value::Object changes) {
            // try_emplace fills in the symbol where the case has not set one, so a case that names
            // another contract keeps it.
            changes.try_emplace("symbol", json::Value(market.contract));
            changes.try_emplace("currentTimestamp", json::Value(support::later_stamp()));
            return edited(*recorded, [&](auto& b) { set_data(b, changes); });
        };
        stream.plan({.after_subscription = {StreamAction::push(position({{"currentQty", json::Value(-4)}}))}});
        auto listener = run(create_positions(market.exchange));
        ASSERT_TRUE(listener) << listener.error().to_string();
        const auto connection = latest_connection();
        EXPECT_EQ((*listener)->exchange(), market.exchange);
        EXPECT_EQ((*listener)->client_id(), market.client_id);
        EXPECT_EQ(run((*listener)->base_url()), "wss://ws-api-spot.kucoin.com/");
        auto receiver = run((*listener)->unified_position_listener());
        ASSERT_TRUE(receiver) << receiver.error().to_string();
        listener->reset();
        auto first = next(*receiver);
        ASSERT_TRUE(first && first->size() == 1);
        EXPECT_EQ((*first)[0].symbol, market.symbol);
        // The sign goes into the side and the size is scaled by the lot: currentQty -4 becomes
        // OneWayShort with 0.004 on the linear market and 4 on the inverse one.
        EXPECT_DOUBLE_EQ((*first)[0].quantity, 4 * market.lot);
        EXPECT_EQ((*first)[0].position_side, PositionSide::OneWayShort);
        EXPECT_EQ((*first)[0].exchange, market.exchange);
        EXPECT_DOUBLE_EQ((*first)[0].entry_price, 91694.5);
        auto texts = stream.client_texts(connection);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_NE(texts[0].find(R"("type":"ping")"), std::string::npos);
        EXPECT_EQ(texts[1], position_subscription);

        // Each followed by a sentinel position; a closed one is delivered before it, the others pass over.
        const std::vector<std::pair<std::string, std::string>> cases = {
            {"a mark-price update", event(mark_price)},
            {"a funding settlement", event(funding, "position.settlement")},
            {"a contract listed later", position({{"symbol", json::Value("SOLUSDTM")}})},
            {"the other market's position", position({{"symbol", json::Value(market.other)}})},
            // Its pair's orders go to the perpetual: a dated contract's position is none of the pair's.
            {"a dated contract's position", position({{"symbol", json::Value(market.dated)}})},
            {"an unreadable payload", event(R"({"symbol":"XBTUSDTM"})")},
            // A position change that does not read, though it carries every mark-price figure.
            {"an unreadable position change", position({{"current_qty", json::Value(-2)}})},
            {"a closed position", position({{"currentQty", json::Value(0)}})},
        };
        // The sentinel is 9 contracts long, thus 0.009 or 9 by market. A push that was passed over
        // leaves it as the next list; an open position delivered by mistake would be read in its
        // place and fail the quantity check.
        for (const auto& [name, text] : cases) {
            ASSERT_TRUE(stream.push(text)) << name;
            ASSERT_TRUE(stream.push(position({{"currentQty", json::Value(9)}}))) << name;  // the sentinel
            auto list = next(*receiver);
            ASSERT_TRUE(list && list->size() == 1) << name;
            if ((*list)[0].position_side == PositionSide::Closed) {
                EXPECT_DOUBLE_EQ((*list)[0].quantity, 0.0) << name;
                list = next(*receiver);
                ASSERT_TRUE(list && list->size() == 1) << name;
            }
            EXPECT_DOUBLE_EQ((*list)[0].quantity, 9 * market.lot) << name << ": the sentinel comes next";
        }
        // The capture spans both rounds of the loop, so the market in the log target keeps their
        // counts apart; without it the second round would also find the first round's lines.
        const auto target =
            "ri_vevizidav::kucoin::" + std::string(market.exchange == exchanges::KucoinLinear ? "linear" : "inverse") +
            "::ws::private::";
        EXPECT_EQ(capture.sink().count({.level = Level::Warn,
                                        .target = target + "unified_position_listener",
                                        .contains = "]: Failed to convert to unified position: Symbol SOLUSDTM not "
                                                    "found"}),
                  1u)
            << capture.sink().report();
        for (const std::string& passed_over : {market.other, market.dated}) {
            EXPECT_EQ(capture.sink().count({.level = Level::Warn, .contains = "Symbol " + passed_over}), 0u)
                << capture.sink().report();
        }
        // The two are the payload with nothing but a symbol and the change that carries both
        // `currentQty` and `current_qty`. The mark-price update and the settlement must add none.
        EXPECT_EQ(capture.sink().count({.level = Level::Warn,
                                        .target = target + "position_listener",
                                        .contains = "]: Failed to read position response: "}),
                  2u)
            << capture.sink().report();
        // Of those two, this is the one with both spellings: they are read as one field, so the
        // second counts as a duplicate.
        EXPECT_EQ(capture.sink().count({.level = Level::Warn,
                                        .target = target + "position_listener",
                                        .contains = "]: Failed to read position response: duplicate field"}),
                  1u)
            << capture.sink().report();

        // A dropped connection: a new token, the subscription again, and the positions once more.
        stream.plan({.after_subscription = {StreamAction::push(position({{"currentQty", json::Value(2)}}))}});
        ASSERT_TRUE(stream.act(StreamAction::drop()));
        const auto again = support::receive_within(pool, *receiver, "the positions after the reconnection");
        ASSERT_TRUE(again && again->size() == 1);
        // The position planned before the drop has currentQty 2, thus 0.002 or 2 by market.
        EXPECT_DOUBLE_EQ((*again)[0].quantity, 2 * market.lot);
        const auto reconnected = latest_connection();
        EXPECT_GT(reconnected, connection);
        EXPECT_EQ(stream.client_texts(reconnected).at(1), position_subscription);

        { [[maybe_unused]] auto dropped = std::move(*receiver); }
        const auto unsubscription = subscription("/contract/positionAll", "unsubscribe");
        EXPECT_TRUE(stream.wait_until([&](const auto&) { return count_texts(reconnected, unsubscription) == 1; }));
        // The listener object was released earlier, so dropping the receiver has to close the
        // connection. The wait keeps this round's connection out of the next market's round.
        EXPECT_TRUE(stream.wait_until([&](const auto& s) { return !s.open(reconnected); }));
    }
}

TEST_F(KucoinListenerTest, ARefusedSubscriptionFailsTheStartAndTwoListenersShareTheTopic) {
    stream.plan({.refuse_subscription = true});
    auto refused_listener = run(create_positions(exchanges::KucoinLinear));
    // The construction succeeds in spite of the planned refusal, since the topic is subscribed
    // when unified_position_listener() is called and not before.
    ASSERT_TRUE(refused_listener) << refused_listener.error().to_string();
    const auto refused_connection = latest_connection();
    auto refused = run((*refused_listener)->unified_position_listener());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string().rfind(
                  "Websocket client: Topic '/contract/positionAll' was refused by the exchange: 404 topic "
                  "/contract/positionAll is not found",
                  0),
              0u)
        << refused.error().to_string();
    // Nothing is left subscribed or running: a second start asks again (and is refused again), nothing unsubscribes.
    auto retried = run((*refused_listener)->unified_position_listener());
    EXPECT_FALSE(retried);
    // Two identical subscriptions show that the first refusal left no record of the topic as
    // subscribed; otherwise the second start would have shared it without asking, as `b` shares it
    // with `a` below.
    EXPECT_EQ(count_texts(refused_connection, subscription("/contract/positionAll", "subscribe")), 2u);
    EXPECT_EQ(count_texts(refused_connection, subscription("/contract/positionAll", "unsubscribe")), 0u);

    KN_LOAD_FIXTURE(recorded, "kucoin/futures/ws/private/position.push.json");
    // No new plan is made, so this part counts on the refusal having ended with the first
    // connection. The counts below go by this connection's number, which keeps the refused one's
    // texts out of them.
    auto listener = run(create_positions(exchanges::KucoinLinear));
    ASSERT_TRUE(listener) << listener.error().to_string();
    const auto connection = latest_connection();
    auto a = run((*listener)->unified_position_listener());
    // Both receivers come from one listener and so from one connection: a single push has to reach
    // the two of them, on a single subscription.
    auto b = run((*listener)->unified_position_listener());
    ASSERT_TRUE(a && b);
    const auto unsubscription = subscription("/contract/positionAll", "unsubscribe");
    ASSERT_TRUE(stream.push(*recorded));
    auto from_a = next(*a);
    auto from_b = next(*b);
    ASSERT_TRUE(from_a && from_b);
    EXPECT_EQ(*from_a, *from_b);
    EXPECT_EQ(count_texts(connection, subscription("/contract/positionAll", "subscribe")), 1u);

    { [[maybe_unused]] auto dropped = std::move(*a); }
    ASSERT_TRUE(stream.push(edited(*recorded, [](auto& push) {
        set_data(push, {{"currentTimestamp", json::Value(support::later_stamp())}});  // a change of its own
    })));
    // `a` was dropped before this push, so a list for `b` and a zero count of unsubscriptions mean
    // that the topic is kept as long as one receiver is left.
    ASSERT_TRUE(next(*b));
    EXPECT_EQ(count_texts(connection, unsubscription), 0u);
    { [[maybe_unused]] auto dropped = std::move(*b); }
    EXPECT_TRUE(stream.wait_until([&](const auto&) { return count_texts(connection, unsubscription) == 1; }));
}

TEST_F(KucoinListenerTest, AConnectionEndedForGoodEndsTheListenerAndClosesItsChannel) {
    // Built below the factory, because the test needs ws_client() to close the connection from the
    // client's side.
    auto client = run(kucoin_private::Client::create(
        kucoin_private::linear_private, {retry, reconnect(), std::nullopt, {}}, "kucoin-key", "kucoin-secret",
        "kucoin-passphrase", std::nullopt, Environment::Mainnet, cache));
    ASSERT_TRUE(client) << client.error().to_string();
    auto receiver = run(kucoin_private::start_position_stream(*client));
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    client->ws_client()->close();
    EXPECT_FALSE(next(*receiver));  // the end, not a hang
    // The end passes through two stages, the reader of raw positions and the one that converts
    // them. Each logs it once under its own target, so one line is expected here and one below.
    EXPECT_EQ(capture.sink().count({.level = Level::Error,
                                    .target = "ri_vevizidav::kucoin::linear::ws::private::position_listener",
                                    .contains = "]: Failed to receive position response from websocket stream"}),
              1u)
        << capture.sink().report();
    EXPECT_EQ(
        capture.sink().count({.level = Level::Error,
                              .target = "ri_vevizidav::kucoin::linear::ws::private::unified_position_listener",
                              .contains = "]: Failed to receive unified position response from websocket stream"}),
        1u)
        << capture.sink().report();
}

}  // namespace
}  // namespace kucoin_listener_test
