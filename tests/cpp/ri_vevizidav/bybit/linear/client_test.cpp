#include "ri_vevizidav/bybit/linear/rest/client.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/client_fixture.h"
#include "support/bybit_stand_in.h"
#include "support/fixtures.h"
#include "zq_core/domain/unified_order.h"

namespace linear_client_test {
namespace {

using namespace ri_vevizidav::bybit::linear::rest;
using namespace zq_core::domain;
using namespace std::chrono_literals;
using support::BybitFailure;

// Binds the shared fixture to the linear Client, found through the using-directive for
// linear::rest.
class LinearClientTest : public BybitClientTest<Client> {
protected:
    // A limit order that is valid for BTCUSDT when qty is within its bounds. The side is left at
    // the default, which goes out as "Buy"; tests that need a sell set it themselves.
    static OrderRequest limit_buy(double qty) {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USDT");
        r.order_type = OrderType::limit();
        r.quantity = qty;
        r.price = 25000.0;
        r.client_order_id = ClientOrderId("my-1");
        return r;
    }
};

// Counts requests to tell a load from the exchange apart from one out of the cache: the first
// build sends one, the second none.
TEST_F(LinearClientTest, LoadsInstrumentsOnceThroughTheCache) {
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "bybit-linear_v5");
    EXPECT_EQ(first->unified_symbol_info().size(), 2u);
    ASSERT_EQ(bybit.requests("/v5/market/instruments-info").size(), 1u);
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info")[0].target, "/v5/market/instruments-info?category=linear");
    EXPECT_EQ(bybit.refused_requests(), 0u);

    auto second = build();
    ASSERT_TRUE(second);
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), 1u);  // read from the cache
    // The second client never asked for this value, so it shows that lot sizes survive being
    // stored and read back.
    EXPECT_EQ(second->symbol_info().at("ETHUSDT").lot_size_filter.min_order_qty, 0.01);

    auto one = second->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->at("BTCUSDT").symbol, CurrencyPair("BTC", "USDT"));
    // A pair that is not listed gives an error with the joined symbol, not an empty result.
    auto none = second->find_symbol_info(CurrencyPair("XRP", "USDT"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "Unable to find symbol info for XRPUSDT");
}

// A cache entry that does not parse must not stop the build: the client asks the exchange instead
// and replaces the entry, so the next build finds a readable one.
TEST_F(LinearClientTest, UnreadableCachedListIsFetchedAgain) {
    // Has to be made of the same parts the client uses for its own key. With another environment
    // or endpoint kind the bad text would sit under a key nobody reads, and the request count
    // alone would not show it.
    auto key = ri_vevizidav::bybit::symbol_info_cache_key(ri_vevizidav::bybit::ApiType::LinearV5, Environment::Mainnet,
                                                          ri_vevizidav::bybit::EndpointKind::Rest, "symbol_info");
    ASSERT_TRUE(key);
    // Has to come before build(), as the cache is read during construction.
    ASSERT_TRUE(cache->set(*key, "{not json"));
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), 1u);
    auto stored = cache->get(*key);
    // Two separate conditions: the cache could be read, and it held something under the key. The
    // double dereference below unwraps them in the same order.
    ASSERT_TRUE(stored && *stored);
    EXPECT_TRUE(platform::json::from_str<ri_vevizidav::bybit::models::GetFuturesSymbolResult>(**stored));
}

// Loading the instruments is part of construction, so an HTTP 401 there surfaces as the build's
// own error, with its kind kept and not turned into a general failure.
TEST_F(LinearClientTest, ConstructionFailsWithTheExchangeError) {
    bybit.fail_next("/v5/market/instruments-info", BybitFailure{.status = 401});
    auto client = build();
    ASSERT_FALSE(client);
    const auto* error = client.error().get_if<ExchangeError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind(), ExchangeErrorKind::Authentication);
}

// Checks the body as text, which fixes key order, number formatting and member types in one
// comparison.
TEST_F(LinearClientTest, PlaceOrderSendsTheSignedKeyOrderedBody) {
    auto client = build();
    ASSERT_TRUE(client);
    // Bybit takes quantities in steps, here 0.001, so 0.0123 is sent as "0.012".
    OrderRequest request = limit_buy(0.0123);
    // Three different treatments: Referer goes to the headers, "27000.50" loses its trailing zero,
    // and "partial" is written as "Partial".
    request.extra_params = ExtraParams{{"Referer", "broker-7"}, {"takeProfit", "27000.50"}, {"tpslMode", "partial"}};
    auto placed = run([&] { return client->place_order(request); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->client_order_id.value, "my-1");
    EXPECT_FALSE(placed->exchange_order_id.value.empty());
    EXPECT_EQ(placed->symbol, "BTC/USDT");

    auto sent = bybit.requests("/v5/order/create");
    ASSERT_EQ(sent.size(), 1u);
    // Keys are sorted by character, so timeInForce comes before tpslMode and takeProfit before
    // both.
    EXPECT_EQ(sent[0].body,
              R"({"category":"linear","orderLinkId":"my-1","orderType":"Limit","positionIdx":0,"price":"25000",)"
              R"("qty":"0.012","reduceOnly":false,"side":"Buy","symbol":"BTCUSDT","takeProfit":"27000.5",)"
              R"("timeInForce":"GTC","tpslMode":"Partial"})");
    // Looks at name and value together, so a Referer header with another value does not count.
    bool referer = false;
    for (const auto& [name, value] : sent[0].headers) referer |= (name == "Referer" && value == "broker-7");
    EXPECT_TRUE(referer);
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// The documentation's linear bodies are what the client sends, each member in its documented JSON type; a hedge-mode
// order names its position by number too.
TEST_F(LinearClientTest, TheDocumentedOrdersAreWhatTheClientSends) {
    auto client = build();
    ASSERT_TRUE(client);
    // The ids and prices repeat those of the recorded documentation bodies, because the request
    // sent is compared with them. Changing one here alone breaks the comparison.
    OrderRequest open_long = limit_buy(1);
    open_long.client_order_id = ClientOrderId("usdt-test-01");
    open_long.extra_params = ExtraParams{{"takeProfit", "28000"},  {"stopLoss", "20000"},    {"tpslMode", "Partial"},
                                         {"tpOrderType", "Limit"}, {"slOrderType", "Limit"}, {"tpLimitPrice", "27500"},
                                         {"slLimitPrice", "20500"}};
    // A long is closed by selling, with reduce_only set so that the order can only shrink the
    // position and not open a short one.
    OrderRequest close_long = limit_buy(1);
    close_long.side = OrderSide::Sell;
    close_long.price = 30000;
    close_long.reduce_only = true;
    close_long.client_order_id = ClientOrderId("usdt-test-02");
    for (const auto& [fixture, request] :
         {std::pair{"bybit/v5/order/create.linear-open-long.request.json", open_long},
          std::pair{"bybit/v5/order/create.linear-close-long.request.json", close_long}}) {
        // Names the fixture in each failure below, as both orders run through the same lines.
        SCOPED_TRACE(fixture);
        const auto documented = support::read_fixture(fixture);
        ASSERT_TRUE(documented);
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_TRUE(placed) << placed.error().message();
        expect_documented_members(bybit.requests("/v5/order/create").back().body, *documented);
    }
    // In hedge mode a symbol can hold a long and a short position at once, so the order has to say
    // which one it means. This sell reduces the long one, which Bybit numbers 1, although the
    // order's own side is Sell.
    close_long.hedge_mode = true;
    ASSERT_TRUE(run([&] { return client->place_order(close_long); }));
    EXPECT_NE(bybit.requests("/v5/order/create").back().body.find(R"("positionIdx":1,)"), std::string::npos);
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// Covers orders the client turns down before sending. The messages are compared in full, quotes
// included, and they are not worded like the inverse client's: here the pair and some values are
// printed in a quoted form.
TEST_F(LinearClientTest, RefusedOrdersSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    struct Case {
        OrderRequest request;
        std::string message;
    };
    OrderRequest maker = limit_buy(1);
    maker.order_type = OrderType::limit_maker();
    OrderRequest unknown = limit_buy(1);
    unknown.currency_pair = CurrencyPair("XRP", "USDT");
    OrderRequest bad_direction = limit_buy(1);
    bad_direction.extra_params = ExtraParams{{"triggerDirection", "3"}};
    OrderRequest bad_flag = limit_buy(1);
    bad_flag.extra_params = ExtraParams{{"closeOnTrigger", "True"}};
    OrderRequest bad_leverage = limit_buy(1);
    bad_leverage.extra_params = ExtraParams{{"isLeverage", "2"}};
    OrderRequest bad_position = limit_buy(1);
    bad_position.extra_params = ExtraParams{{"positionIdx", "one"}};
    // 37 characters, one more than the 36 that the message gives as the limit.
    OrderRequest long_id = limit_buy(1);
    long_id.client_order_id = ClientOrderId(std::string(37, 'x'));
    // The quantity 0.0005 is half the minimum of 0.001, so it is refused instead of being cut to
    // nothing. For extras, "3" and "2" read as numbers and fail their range, while "one" already
    // fails as a number.
    const std::vector<Case> cases = {
        {limit_buy(0.0005), "The quantity is invalid: 0.0005, quantity must be within: 0.001, and: 100.0"},
        {maker, "Invalid order type: LimitMaker"},
        {unknown, R"(This currency pair is invalid: CurrencyPair { base: "XRP", quote: "USDT" })"},
        {bad_direction, R"(Unable to parse triggerDirection value: 3, error: "value must be 1 or 2")"},
        {bad_flag, R"(Unable to parse closeOnTrigger value: "True", error: provided string was not `true` or `false`)"},
        {bad_leverage, R"(Unable to parse isLeverage value: 2, error: "value must be 0 or 1")"},
        {bad_position, R"(Unable to parse positionIdx value: "one", error: invalid digit found in string)"},
        {long_id,
         "The client order id is invalid: " + std::string(37, 'x') + " has 37 characters, Bybit takes at most 36"},
    };
    for (const auto& c : cases) {
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), c.message);
    }
    // The log covers the whole loop, so a single request from one of the cases would show here.
    EXPECT_TRUE(bybit.requests("/v5/order/create").empty());
}

// An error's kind is what a caller can act on, so each sort of failure has to arrive as its own:
// return codes in the body, an HTTP status without one, and a body whose result is empty.
TEST_F(LinearClientTest, ExchangeErrorsKeepTheirClass) {
    auto client = build();
    ASSERT_TRUE(client);
    struct Case {
        BybitFailure failure;
        ExchangeErrorKind kind;
    };
    // A code that is not known becomes Unknown and is not forced into a near kind. The last case
    // reports success with retCode 0 but names no order, so it ends as a parsing error. The reset
    // time "1" in the rate-limit case lies far in the past and must not upset the classification.
    const std::vector<Case> cases = {
        {{.ret_code = 110007, .ret_msg = "ab not enough for new order"}, ExchangeErrorKind::InsufficientFunds},
        {{.ret_code = 10003, .ret_msg = "API key is invalid."}, ExchangeErrorKind::Authentication},
        {{.ret_code = 110003, .ret_msg = "price out of range"}, ExchangeErrorKind::InvalidOrder},
        {{.ret_code = 10016, .ret_msg = "server error"}, ExchangeErrorKind::ServiceUnavailable},
        {{.ret_code = 110099, .ret_msg = "unlisted"}, ExchangeErrorKind::Unknown},
        {{.ret_code = 10006, .ret_msg = "Too many visits!", .headers = {{"X-Bapi-Limit-Reset-Timestamp", "1"}}},
         ExchangeErrorKind::RateLimit},
        {{.status = 503}, ExchangeErrorKind::MaybeSent},  // a server error does not say what became of the order
        {{.raw_body = std::string(R"({"retCode":0,"retMsg":"OK","result":{}})")}, ExchangeErrorKind::ParsingError},
    };
    for (const auto& c : cases) {
        // A queued answer serves one request, so it is queued anew for each case; the order after
        // it would otherwise be accepted.
        bybit.fail_next("/v5/order/create", c.failure);
        auto placed = run([&] { return client->place_order(limit_buy(1)); });
        ASSERT_FALSE(placed);
        const auto* error = placed.error().get_if<ExchangeError>();
        ASSERT_NE(error, nullptr) << placed.error().message();
        EXPECT_EQ(error->kind(), c.kind) << placed.error().message();
    }
    // A rate limit says how long until its reset, the time the answer names less the time it was read: none left
    // of one already past.
    for (const auto resets_in : {300ms, -300ms}) {
        bybit.fail_next("/v5/order/create",
                        {.ret_code = 10006, .ret_msg = "Too many visits!", .limit_resets_in = resets_in});
        auto placed = run([&] { return client->place_order(limit_buy(1)); });
        ASSERT_FALSE(placed);
        const auto* error = placed.error().get_if<ExchangeError>();
        ASSERT_NE(error, nullptr) << placed.error().message();
        // The wait is optional, so its presence is asserted before it is read.
        ASSERT_TRUE(error->error_type.retry_after().has_value()) << placed.error().message();
        const auto wait = *error->error_type.retry_after();
        // The positive case is checked within bounds, since the exact remainder is not fixed by
        // the test. In the other case 300 ms ago would give a negative wait, which has to come out
        // as exactly zero.
        if (resets_in > 0ms) {
            EXPECT_GT(wait, 0ms);
            EXPECT_LE(wait, resets_in);
        } else {
            EXPECT_EQ(wait, 0ns);
        }
    }
}

// Bybit names a rate limit's reset on its own clock: the wait is measured from its answer's own time, so a machine
// whose clock is 0.8 s ahead (or 3 s behind) waits the whole second, not 0.2 s (or 4 s).
TEST_F(LinearClientTest, ARateLimitsResetIsWaitedForByBybitsClock) {
    auto client = build();
    ASSERT_TRUE(client);
    // The offset is that of Bybit's clock against the machine's. Measured by the machine's clock,
    // a reset 1000 ms ahead would look like 1000 - 800 = 200 ms in the first case and 1000 + 3000
    // = 4000 ms in the second; both have to come out near 1000 ms.
    for (const auto offset : {-800ms, 3000ms}) {
        SCOPED_TRACE(offset.count());
        // Set before the order is placed, because the answer's own time and the reset time both
        // have to come from the shifted clock.
        bybit.set_clock_offset(offset);
        bybit.fail_next("/v5/order/create",
                        {.ret_code = 10006, .ret_msg = "Too many visits!", .limit_resets_in = 1000ms});
        auto placed = run([&] { return client->place_order(limit_buy(1)); });
        ASSERT_FALSE(placed);
        const auto* error = placed.error().get_if<ExchangeError>();
        ASSERT_NE(error, nullptr) << placed.error().message();
        ASSERT_TRUE(error->error_type.retry_after().has_value()) << placed.error().message();
        // Allows 10 ms of loss below the full second but nothing above it: a wait that ends early
        // would run into the limit again.
        EXPECT_GE(*error->error_type.retry_after(), 990ms);
        EXPECT_LE(*error->error_type.retry_after(), 1000ms);
    }
}

// A cancel-all whose answer says not every order was cancelled ("success" "0", none or only some listed) is an error
// naming what was asked and what was cancelled; Bybit's documented answer, and one without "success", are none.
TEST_F(LinearClientTest, ACancelAllBybitSaysFailedIsAnError) {
    KN_LOAD_FIXTURE(documented, "bybit/v5/order/cancel-all.response.json");
    auto client = build();
    ASSERT_TRUE(client);
    // The documented answer's envelope around `result`.
    const auto answer = [](const std::string& result) {
        return R"({"retCode":0,"retMsg":"OK","result":)" + result + R"(,"retExtInfo":{},"time":1707381118116})";
    };
    // A list with one cancelled order, used both with and without a "success" member, so the two
    // cases differ in that member alone.
    const std::string one = R"([{"orderId":"1616024329462743808","orderLinkId":"1616024329462743809"}])";
    struct Case {
        std::string body;
        std::string error;  // empty: none
    };
    // A non-empty list is not proof of success: with "success":"0" the same list that passes in
    // the second case becomes an error. That error names the orders that were cancelled, so a
    // caller can tell that the others are still open.
    const std::vector<Case> cases = {
        {*documented, ""},
        {answer(R"({"list":)" + one + "}"), ""},
        {answer(R"({"list":)" + one + R"(,"success":"0"})"),
         R"(Type: Unknown Message: Bybit did not cancel all orders of BTCUSDT ("success":"0"): it cancelled only )"
         R"(1616024329462743808; the others stay open Code None)"},
        {answer(R"({"list":[],"success":"0"})"),
         R"(Type: Unknown Message: Bybit did not cancel all orders of BTCUSDT ("success":"0"): it cancelled none )"
         R"(of them Code None)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        bybit.fail_next("/v5/order/cancel-all", BybitFailure{.raw_body = c.body});
        auto cancelled = run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
        if (c.error.empty()) {
            EXPECT_TRUE(cancelled) << cancelled.error().message();
        } else {
            ASSERT_FALSE(cancelled);
            EXPECT_EQ(cancelled.error().message(), c.error);
        }
    }
    // An answer that says nothing of what it cancelled is no success either.
    bybit.fail_next("/v5/order/cancel-all",
                    BybitFailure{.raw_body = std::string(R"({"retCode":0,"retMsg":"OK","result":{}})")});
    auto unread = run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_FALSE(unread);
    const auto* error = unread.error().get_if<ExchangeError>();
    ASSERT_NE(error, nullptr) << unread.error().message();
    EXPECT_EQ(error->kind(), ExchangeErrorKind::ParsingError);
}

TEST_F(LinearClientTest, AmendCancelAndQuery) {
    auto client = build();
    ASSERT_TRUE(client);
    auto placed = run([&] { return client->place_order(limit_buy(1)); });
    ASSERT_TRUE(placed);

    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USDT");
    // Sent as "0.012": the quantity is cut down to the 0.001 step, as rounding to the nearest
    // would give 0.013. The returned order still holds the 0.0129 that was asked for.
    amend.quantity = 0.0129;
    amend.price = 30000.5;
    amend.order_id = placed->exchange_order_id;
    auto amended = run([&] { return client->replace_order(amend); });
    ASSERT_TRUE(amended) << amended.error().message();
    EXPECT_EQ(amended->quantity, 0.0129);
    EXPECT_EQ(bybit.requests("/v5/order/amend")[0].body,
              R"({"category":"linear","orderId":")" + placed->exchange_order_id.value +
                  R"(","price":"30000.5","qty":"0.012","symbol":"BTCUSDT"})");

    // Asks by the client's id, while the amendment above used the exchange's. Both have to lead to
    // the same order, which the comparison of exchange ids checks.
    GetOrderRequest query;
    query.order_id = ClientOrderId("my-1");
    query.currency_pair = CurrencyPair("BTC", "USDT");
    auto found = run([&] { return client->get_order(query); });
    // There are two layers: the call can fail, or it can succeed and find no order. The message
    // picks between them, because error() may be read only when the call failed.
    ASSERT_TRUE(found && *found) << (found ? "none" : found.error().message());
    EXPECT_EQ((*found)->exchange_order_id, placed->exchange_order_id);
    // The amended price, not the 25000 the order was placed with, so the lookup shows the order's
    // current state.
    EXPECT_EQ((*found)->price, 30000.5);
    EXPECT_EQ((*found)->status, OrderStatus::Created);

    CancelOrderRequest cancel;
    cancel.currency_pair = CurrencyPair("BTC", "USDT");
    cancel.order_id = ClientOrderId("my-1");
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(bybit.open_order_count(), 0u);

    cancel.currency_pair.reset();
    auto refused = run([&] { return client->cancel_order(cancel); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Symbol is required!");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// An order that ended is asked by its id among the recent orders first, then in the order history; none once
// Bybit lists it in neither.
TEST_F(LinearClientTest, AnOrderThatEndedIsFoundByItsIdAmongTheRecentOrdersOrInTheHistory) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.report_orders([](std::string) {});  // a market order fills at once (at 27000)
    OrderRequest market = limit_buy(0.01);
    market.order_type = OrderType::market();
    market.client_order_id = ClientOrderId("ended-1");
    auto placed = run([&] { return client->place_order(market); });
    ASSERT_TRUE(placed) << placed.error().message();
    struct Case {
        std::string name;
        std::function<void()> before;
        OrderId id;
        bool found;
        std::vector<std::string> asked;  // the paths, in order
    };
    const std::vector<Case> cases = {
        {"recent, by the exchange's id", [] {}, placed->exchange_order_id, true, {"/v5/order/realtime"}},
        {"in the history, by the client's id",
         [&] { bybit.forget_ended_orders(); },
         ClientOrderId("ended-1"),
         true,
         {"/v5/order/realtime", "/v5/order/history"}},
        {"gone",
         [&] { bybit.forget_ended_orders(true); },
         placed->exchange_order_id,
         false,
         {"/v5/order/realtime", "/v5/order/history"}},
    };
    for (const auto& c : cases) {
        c.before();
        // Marks where this lookup's requests begin, since the log also holds the build, the
        // placement and the earlier cases.
        const std::size_t before = bybit.requests().size();
        auto answer = run([&] { return client->get_order({c.id, CurrencyPair("BTC", "USDT"), std::nullopt}); });
        ASSERT_TRUE(answer) << c.name << ": " << answer.error().message();
        ASSERT_EQ(answer->has_value(), c.found) << c.name;
        const auto requests = bybit.requests();
        std::vector<std::string> asked;
        for (std::size_t i = before; i < requests.size(); ++i) {
            // Keeps just the path, so the sequence can be compared without the query; the query's
            // category and id are checked on their own below.
            asked.push_back(requests[i].target.substr(0, requests[i].target.find('?')));
            // An exchange id and a client id go out under different parameter names. The history
            // request has to use the same one as the request before it, which is why this is
            // checked in the loop.
            const std::string id_key = c.id.is_exchange() ? "orderId=" : "orderLinkId=";
            EXPECT_NE(requests[i].target.find("category=linear"), std::string::npos) << requests[i].target;
            EXPECT_NE(requests[i].target.find(id_key + c.id.to_string()), std::string::npos) << requests[i].target;
        }
        EXPECT_EQ(asked, c.asked) << c.name;
        // For the order that is gone, success with an empty result is the expected outcome, and
        // there are no fields to compare.
        if (!c.found) continue;
        const auto& order = **answer;
        EXPECT_EQ(order.status, OrderStatus::Filled) << c.name;
        EXPECT_EQ(order.exchange_order_id, placed->exchange_order_id) << c.name;
        EXPECT_EQ(order.client_order_id.value, "ended-1") << c.name;
        EXPECT_EQ(order.filled_quantity, 0.01) << c.name;
        // 0.01 at the fill price of 27000 makes 270. The request's own price of 25000 plays no
        // part in a market order.
        EXPECT_EQ(order.filled_value, 270.0) << c.name;
        EXPECT_EQ(order.average_price, 27000.0) << c.name;
    }
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// What the account's orders did since a time: the open ones with what they filled, the ended ones of the span, and
// every fill of the span at its own price, newest first as Bybit lists them; each record read on its own.
TEST_F(LinearClientTest, OrderActivityTellsTheOpenOrdersTheHistoryAndEachFillOfTheSpan) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.report_orders([](std::string) {});  // a market order fills at once (at 27000)
    // Cut to whole milliseconds, the unit in which startTime is sent. With finer digits kept, an
    // order created in the same millisecond could seem older than `before`, and the check of
    // created_time would fail now and then.
    const auto before = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    OrderRequest resting = limit_buy(0.01);
    // A buy below 27000, so it stays open next to the market order, which fills at once.
    resting.price = 26000;
    resting.client_order_id = ClientOrderId("resting");
    OrderRequest market = limit_buy(0.01);
    market.order_type = OrderType::market();
    market.client_order_id = ClientOrderId("market");
    for (const OrderRequest& request : {resting, market}) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_TRUE(placed) << placed.error().message();
    }
    // Fills 0.004 of the 0.01, which leaves the order open and partly filled. The value filled is
    // 0.004 x 26000 = 104.
    ASSERT_TRUE(bybit.trade("test-key", "resting", "0.004", "26000"));

    auto activity = run([&] { return client->get_order_activity(CurrencyPair("BTC", "USDT"), before); });
    ASSERT_TRUE(activity) << activity.error().message();
    // The partly filled order belongs to the open ones alone: `changed` holds just the market
    // order, though both orders have a fill.
    ASSERT_EQ(activity->open.size(), 1u);
    const UnifiedOrderState& open = activity->open[0];
    EXPECT_EQ(open.order.client_order_id.value, "resting");
    EXPECT_EQ(open.status, OrderStatus::PartiallyFilled);
    EXPECT_EQ(open.order.filled_quantity, 0.004);
    EXPECT_EQ(open.order.filled_value, 104.0);
    ASSERT_TRUE(open.created_time && open.updated_time);
    EXPECT_GE(*open.created_time, before);
    ASSERT_EQ(activity->changed.size(), 1u);
    EXPECT_EQ(activity->changed[0].order.client_order_id.value, "market");
    EXPECT_EQ(activity->changed[0].status, OrderStatus::Filled);
    // One fill for each order: the market order's at 27000 and the later trade at 26000.
    ASSERT_EQ(activity->fills.size(), 2u);
    EXPECT_EQ(activity->fills[0].client_order_id.value, "resting");  // the newest first
    EXPECT_EQ(activity->fills[0].quantity, 0.004);
    EXPECT_EQ(activity->fills[0].price, 26000);
    EXPECT_EQ(activity->fills[0].value, 104.0);
    EXPECT_EQ(activity->fills[1].client_order_id.value, "market");
    EXPECT_EQ(activity->fills[1].price, 27000);
    EXPECT_LT(activity->fills[1].time, activity->fills[0].time);
    EXPECT_TRUE(activity->unread.empty());
    // The history and the executions are each asked once, as this span is far shorter than seven
    // days, and both carry the start time and the symbol.
    for (const char* path : {"/v5/order/history", "/v5/execution/list"}) {
        const auto asked = bybit.requests(path);
        ASSERT_EQ(asked.size(), 1u) << path;
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch());
        EXPECT_NE(asked[0].target.find("startTime=" + std::to_string(since.count())), std::string::npos)
            << asked[0].target;
        EXPECT_NE(asked[0].target.find("symbol=BTCUSDT"), std::string::npos) << asked[0].target;
    }

    // A record that does not read costs only itself; a span over seven days is asked seven days at a time.
    const std::string page =
        R"({"retCode":0,"retMsg":"OK","retExtInfo":{},"time":1,"result":{"category":"linear","nextPageCursor":"",)"
        R"("list":[{"orderId":"no-leverage","symbol":"BTCUSDT"}]}})";
    // Replaces the open orders with a single record that lacks most of its members. The call still
    // succeeds: the record is reported in `unread` with its id and the reason, and the history and
    // fills are read as usual.
    bybit.fail_next("/v5/order/realtime", BybitFailure{.raw_body = page});
    auto week_ago =
        run([&] { return client->get_order_activity(CurrencyPair("BTC", "USDT"), before - std::chrono::days(8)); });
    ASSERT_TRUE(week_ago) << week_ago.error().message();
    EXPECT_TRUE(week_ago->open.empty());
    ASSERT_EQ(week_ago->unread.size(), 1u);
    EXPECT_EQ(week_ago->unread[0].order_id, "no-leverage");
    EXPECT_NE(week_ago->unread[0].reason.find("missing field"), std::string::npos) << week_ago->unread[0].reason;
    EXPECT_EQ(week_ago->changed.size(), 1u);
    EXPECT_EQ(week_ago->fills.size(), 2u);
    // Eight days make two spans, 7 + 1, so each path is asked twice more on top of the one request
    // from before. The single ended order and the two fills must not be doubled by joining the
    // spans.
    EXPECT_EQ(bybit.requests("/v5/order/history").size(), 3u);
    EXPECT_EQ(bybit.requests("/v5/execution/list").size(), 3u);
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// 45 orders at 20 a page make three requests, of 20, 20 and 5. The caller's limit has to be
// repeated with each cursor, or later pages could be of another size.
TEST_F(LinearClientTest, OpenOrdersFollowEveryPage) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_open_orders("BTCUSDT", 45);
    auto orders = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "20"}}); });
    ASSERT_TRUE(orders) << orders.error().message();
    EXPECT_EQ(orders->size(), 45u);
    auto pages = bybit.requests("/v5/order/realtime");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].target, "/v5/order/realtime?category=linear&limit=20");
    EXPECT_EQ(pages[1].target, "/v5/order/realtime?category=linear&cursor=20&limit=20");

    auto bad_limit = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "300"}}); });
    ASSERT_FALSE(bad_limit);
    EXPECT_EQ(bad_limit.error().message(),
              R"(Unable to parse limit value: "300", error: number too large to fit in target type)");
}

// As many full pages as a list may take (100 of Bybit's 20 orders), then the empty page after them: the list is whole.
// A record beyond them is a list of more pages, which fails.
TEST_F(LinearClientTest, AHundredFullPagesAreWholeAndARecordBeyondThemFails) {
    auto client = build();
    ASSERT_TRUE(client);
    // 2000 orders at 20 a page fill exactly 100 pages. The hundredth still names a cursor, so a
    // 101st request is needed to learn that nothing follows.
    bybit.add_open_orders("BTCUSDT", 2000);
    auto whole = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_EQ(whole->size(), 2000u);
    EXPECT_EQ(bybit.requests("/v5/order/realtime").size(), 101u);

    // With 2001 orders the 101st page holds a record. The call then fails as a whole and does not
    // return the first 2000 as if they were the full list.
    bybit.add_open_orders("BTCUSDT", 1);
    auto beyond = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().message(), "Open orders not read whole: more than 100 pages");
}

// Following a cursor that leads back to itself would never end, so a repeat has to stop the read
// with an error.
TEST_F(LinearClientTest, ARepeatedCursorFailsThePaging) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::string page =
        R"({"retCode":0,"retMsg":"OK","retExtInfo":{},"time":1,"result":{"category":"linear","nextPageCursor":"same","list":[]}})";
    // Queued twice because the first page alone is no repeat: its cursor is followed once, and the
    // second page naming the same cursor ends the read. Hence exactly two requests below.
    bybit.fail_next("/v5/order/realtime", BybitFailure{.raw_body = page});
    bybit.fail_next("/v5/order/realtime", BybitFailure{.raw_body = page});
    auto orders = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "1"}}); });
    ASSERT_FALSE(orders);
    EXPECT_EQ(orders.error().message(), "Open orders not read whole: the cursor same repeats");
    EXPECT_EQ(bybit.requests("/v5/order/realtime").size(), 2u);
}

// In a batch the call and its entries succeed or fail separately. One refused entry leaves the
// call a success, and the outcomes keep the order of the requests, so each can be matched by its
// index.
TEST_F(LinearClientTest, BatchEntryRefusedByBybitIsThatEntrysError) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.refuse_batch_symbol("ETHUSDT");
    OrderRequest eth = limit_buy(1);
    eth.currency_pair = CurrencyPair("ETH", "USDT");
    eth.client_order_id = ClientOrderId("my-2");
    auto outcomes = run([&] { return client->place_batch_order({limit_buy(1), eth}); });
    ASSERT_TRUE(outcomes) << outcomes.error().message();
    ASSERT_EQ(outcomes->size(), 2u);
    ASSERT_TRUE((*outcomes)[0]);
    // The symbol is in the exchange's form here, "BTCUSDT", while a single placement returns
    // "BTC/USDT".
    EXPECT_EQ((*outcomes)[0]->symbol, "BTCUSDT");
    ASSERT_FALSE((*outcomes)[1]);
    EXPECT_EQ((*outcomes)[1].error().code, 10001);
    EXPECT_EQ(bybit.open_order_count(), 1u);

    // The first 36 characters reach just into the first key of the first entry. That this key
    // starts with "or" shows that the category stands once, outside the list, and is not repeated
    // in the entry.
    const auto body = bybit.requests("/v5/order/create-batch")[0].body;
    EXPECT_EQ(body.substr(0, 36), R"({"category":"linear","request":[{"or)");
}

// A position of a symbol listed since the client was built (ETHUSDT): the instrument list is asked again once and
// the position read, where it failed every position ("cannot find symbol info for symbol: ETHUSDT"); a symbol no
// list holds still fails, naming it, and asks nothing more within the minute.
TEST_F(LinearClientTest, APositionOfASymbolListedSinceIsRead) {
    // Just BTCUSDT is listed while the client is built; ETHUSDT is added afterwards, which leaves
    // the client with an outdated list.
    bybit.set_instruments({{.symbol = "BTCUSDT", .base = "BTC", .quote = "USDT"}});
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    bybit.set_instruments(
        {{.symbol = "BTCUSDT", .base = "BTC", .quote = "USDT"}, {.symbol = "ETHUSDT", .base = "ETH", .quote = "USDT"}});
    // One position record with the given symbol. Several members are empty strings, as Bybit sends
    // them when there is no value, so reading it also needs those to be accepted.
    const auto position = [](std::string_view symbol) {
        return R"({"positionIdx":0,"tradeMode":0,"riskId":1,"riskLimitValue":"","symbol":")" + std::string(symbol) +
               R"(","side":"Buy","size":"2","avgPrice":"1500","positionValue":"3000","autoAddMargin":0,)"
               R"("positionStatus":"Normal","leverage":"10","markPrice":"1600","liqPrice":"","bustPrice":"",)"
               R"("positionIM":"","positionMM":"","tpslMode":"","takeProfit":"","stopLoss":"","trailingStop":"",)"
               R"("unrealisedPnl":"200","cumRealisedPnl":"0","createdTime":"1","updatedTime":"2"})";
    };
    // Wraps such records into the result of a single page: the empty nextPageCursor ends the
    // paging, so the extra requests counted below are for instruments alone.
    const auto listing = [&](std::initializer_list<std::string_view> symbols) {
        std::string list;
        for (const auto symbol : symbols) list += (list.empty() ? "" : ",") + position(symbol);
        return R"({"category":"linear","nextPageCursor":"","list":[)" + list + "]}";
    };
    // Taken after the build, so the checks below count just the requests caused by reading
    // positions.
    const auto instruments_before = bybit.requests("/v5/market/instruments-info").size();
    bybit.set_result("/v5/position/list", listing({"BTCUSDT", "ETHUSDT"}));
    auto positions = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 2u);
    EXPECT_EQ((*positions)[1].symbol, CurrencyPair("ETH", "USDT"));
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), instruments_before + 1);

    bybit.set_result("/v5/position/list", listing({"BTCUSDT", "XRPUSDT"}));
    auto unknown = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "cannot find symbol info for symbol: XRPUSDT");
    // Still one more than at the start: the missing XRPUSDT comes right after the refresh for
    // ETHUSDT, too soon for another one.
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), instruments_before + 1);
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// Goes through the account endpoints one after the other, each checked for the values returned,
// and most also for the exact target.
TEST_F(LinearClientTest, AccountQueries) {
    auto client = build();
    ASSERT_TRUE(client);
    auto positions = run([&] { return client->get_open_positions(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ(bybit.requests("/v5/position/list")[0].target, "/v5/position/list?category=linear&symbol=BTCUSDT");

    // The account type has no default: without it the call is refused before anything is sent, so
    // index 0 of the balance log below belongs to the call that names it.
    auto missing_type = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(missing_type);
    EXPECT_EQ(missing_type.error().message(), "Account type is required!");
    auto balances = run([&] {
        return client->get_account_balance(std::vector<std::string>{"BTC", "USDT"},
                                           ExtraParams{{"account_type", "UNIFIED"}});
    });
    ASSERT_TRUE(balances) << balances.error().message();
    // Each coin asked, as the account holds it.
    ASSERT_EQ(balances->size(), 2u);
    EXPECT_EQ((*balances)[0].coin, "BTC");
    EXPECT_EQ((*balances)[0].available_balance, 0.9);
    EXPECT_EQ((*balances)[1].coin, "USDT");
    EXPECT_EQ((*balances)[1].available_balance, 90.0);
    EXPECT_EQ(bybit.requests("/v5/account/wallet-balance")[0].target,
              "/v5/account/wallet-balance?accountType=UNIFIED&coin=BTC%2CUSDT");

    auto fees = run([&] { return client->get_fee_rate(CurrencyPair("BTC", "USDT")); });
    ASSERT_TRUE(fees) << fees.error().message();
    EXPECT_EQ((*fees)[0].taker_fee_rate, 0.0006);
    auto info = run([&] { return client->get_account_info(); });
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->margin_mode, "REGULAR_MARGIN");
    // Account information does not depend on a kind of contract, so the target carries no category
    // and no query at all.
    EXPECT_EQ(bybit.requests("/v5/account/info")[0].target, "/v5/account/info");

    auto rate = run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USDT")); });
    ASSERT_TRUE(rate) << rate.error().message();
    EXPECT_EQ(rate->funding_rate, 0.0001);
    EXPECT_EQ(rate->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

}  // namespace
}  // namespace linear_client_test
