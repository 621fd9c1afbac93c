#include "ri_vevizidav/bybit/inverse/rest/client.h"

#include <gtest/gtest.h>

#include "ri_vevizidav/bybit/client_fixture.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/unified_order.h"

namespace inverse_client_test {
namespace {

using namespace ri_vevizidav::bybit::inverse::rest;
using namespace zq_core::domain;
using support::BybitFailure;

// Binds the shared fixture to the inverse Client, which the using-directive for inverse::rest
// brings into scope. The linear tests do the same with their own Client, so the two suites differ
// in type and in sample order, not in how they are run.
class InverseClientTest : public BybitClientTest<Client> {
protected:
    // A limit order the client accepts when qty lies within the instrument's bounds; tests copy it
    // and change what they are about. Side and time in force are not set here, yet the expected
    // bodies hold "Buy" and "GTC", so they rest on the defaults of OrderRequest.
    static OrderRequest limit_buy(double qty) {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USD");
        r.order_type = OrderType::limit();
        r.quantity = qty;
        r.price = 30000.0;
        // The expected bodies spell this id out as "orderLinkId":"abc", so a change here has to be
        // made there too.
        r.client_order_id = ClientOrderId("abc");
        return r;
    }
};

// The instrument list is loaded while the client is built, so the number of logged requests tells
// whether a build went to the exchange or was served from the cache.
TEST_F(InverseClientTest, LoadsEveryInstrumentPageOnceThroughTheCache) {
    // Three instruments at two a page make two pages, 2 + 1. The second request therefore carries
    // cursor=2, and the size of 3 below shows that the pages were joined and not replaced.
    bybit.set_instruments({{"BTCUSD", "BTC", "USD", "1", "1000000", "0.50", "inverse"},
                           {"ETHUSD", "ETH", "USD", "1", "1000000", "0.05", "inverse"},
                           {"XRPUSD", "XRP", "USD", "1", "1000000", "0.0001", "inverse"}},
                          2);
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "bybit-inverse_v5");
    EXPECT_EQ(first->unified_symbol_info().size(), 3u);
    // The map is keyed by the exchange's own symbol, "XRPUSD", and not by a currency pair. XRPUSD
    // is the instrument on the second page, so finding it also proves that page was kept.
    EXPECT_EQ(first->unified_symbol_info().at("XRPUSD").exchange, exchanges::BybitInverse);
    auto pages = bybit.requests("/v5/market/instruments-info");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].target, "/v5/market/instruments-info?category=inverse");
    EXPECT_EQ(pages[1].target, "/v5/market/instruments-info?category=inverse&cursor=2");

    // The log still holds the first build's two requests, and a count that stays at 2 means this
    // build sent none. The lookups that follow then work on data that came through the cache.
    auto second = build();
    ASSERT_TRUE(second);
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), 2u);
    auto one = second->find_symbol_info(CurrencyPair("BTC", "USD"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->size(), 1u);
    EXPECT_TRUE(one->contains("BTCUSD"));
    // A pair outside the list is an error that names the joined symbol, "DOTUSD", not an empty
    // map.
    EXPECT_EQ(second->find_symbol_info(CurrencyPair("DOT", "USD")).error().message(),
              "Unable to find symbol info for DOTUSD");

    // The Demo environment already fails the build, so no client exists whose calls could go
    // astray. Just a part of the message is compared, which leaves its other words free to change.
    auto demo = build(Environment::Demo);
    ASSERT_FALSE(demo);
    EXPECT_NE(demo.error().message().find("Demo environment is not supported on Bybit"), std::string::npos);
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// Compares whole bodies as text, so key order, number formatting and the JSON type of each member
// are checked together. The keys are expected in alphabetical order, whatever the order in which
// the request was filled.
TEST_F(InverseClientTest, OrderBodiesByKindAndExtraParameter) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // Gives each case its own copy of the basic order with one change applied, so cases cannot
    // affect each other and show just what differs.
    auto with = [](auto change) {
        OrderRequest r = limit_buy(100);
        change(r);
        return r;
    };
    struct Case {
        OrderRequest request;
        std::string body;
    };
    // The shared end of the first two bodies. The other two cannot use it: the trigger members
    // sort after timeInForce, and takeProfit falls between symbol and timeInForce.
    const std::string tail = R"("side":"Buy","symbol":"BTCUSD","timeInForce":"GTC"})";
    const std::vector<Case> cases = {
        {limit_buy(100),
         R"({"category":"inverse","orderLinkId":"abc","orderType":"Limit","positionIdx":0,"price":"30000",)"
         R"("qty":"100","reduceOnly":false,)" +
             tail},
        {with([](OrderRequest& r) {
             // The price is still 30000 in this request, but a market order's body leaves it out.
             // hedge_mode does not move positionIdx from 0 here, unlike in the linear client,
             // where a hedge-mode order names its position.
             r.order_type = OrderType::market();
             r.hedge_mode = true;
             r.reduce_only = true;
         }),
         R"({"category":"inverse","orderLinkId":"abc","orderType":"Market","positionIdx":0,"qty":"100",)"
         R"("reduceOnly":true,)" +
             tail},
        {with([](OrderRequest& r) {
             // Direction::Down becomes triggerDirection 2 and the stop price becomes triggerPrice.
             // post_only wins over the time in force: IOC is set as well, yet "PostOnly" is what
             // is sent.
             r.order_type = OrderType::stop_limit(Direction::Down, 29000);
             r.post_only = true;
             r.time_in_force = TimeInForce::IOC;
         }),
         R"({"category":"inverse","orderLinkId":"abc","orderType":"Limit","positionIdx":0,"price":"30000",)"
         R"("qty":"100","reduceOnly":false,"side":"Buy","symbol":"BTCUSD","timeInForce":"PostOnly",)"
         R"("triggerDirection":2,"triggerPrice":"29000"})"},
        {with([](OrderRequest& r) {
             // Extra parameters take the JSON type of their member: triggerDirection becomes the
             // number 1, the two flags become booleans, and "31000.50" is sent as "31000.5". An
             // extra with the name of a regular member replaces it, so qty is "5" and not "100".
             // Referer is not a body member at all; it travels as a header.
             r.extra_params = ExtraParams{{"triggerDirection", "1"},
                                          {"takeProfit", "31000.50"},
                                          {"closeOnTrigger", "true"},
                                          {"mmp", "false"},
                                          {"qty", "5"},
                                          {"Referer", "broker-7"}};
         }),
         R"({"category":"inverse","closeOnTrigger":true,"mmp":false,"orderLinkId":"abc","orderType":"Limit",)"
         R"("positionIdx":0,"price":"30000","qty":"5","reduceOnly":false,"side":"Buy","symbol":"BTCUSD",)"
         R"("takeProfit":"31000.5","timeInForce":"GTC","triggerDirection":1})"},
    };
    // The log gains one request per case, so back() is the one just sent. Stopping at a failed
    // placement matters, as back() would otherwise still show the body of the case before.
    for (const auto& c : cases) {
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->symbol, "BTC/USD");
        EXPECT_EQ(placed->exchange, exchanges::BybitInverse);
        EXPECT_EQ(bybit.requests("/v5/order/create").back().body, c.body);
    }
    // Index 3 is the fourth case, the one with the Referer. Adding or moving cases above it shifts
    // this index.
    EXPECT_EQ(header_of(bybit.requests("/v5/order/create")[3], "Referer"), "broker-7");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// Covers requests the client turns down by itself. The error texts are checked first, and at the
// end the log proves that none of these calls reached the exchange.
TEST_F(InverseClientTest, RefusedRequestsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    auto with_extra = [](ExtraParams extra) {
        OrderRequest r = limit_buy(100);
        r.extra_params = std::move(extra);
        return r;
    };
    // DOT/USD is not among the instruments loaded by the build, so the pair fails the lookup
    // before a body is made.
    OrderRequest unknown = limit_buy(100);
    unknown.currency_pair = CurrencyPair("DOT", "USD");
    OrderRequest maker = limit_buy(100);
    maker.order_type = OrderType::limit_maker();
    // Two stages of checking show in the messages: "3" reads as a number and then fails the range
    // of 1 or 2, while "-1" already fails as text because the minus sign is no digit. Flags must
    // be spelled in lower case, so "True" is refused. The quantity 0.5 lies below the instrument's
    // minimum of 1.
    const std::vector<std::pair<OrderRequest, std::string>> orders = {
        {unknown, "This currency pair is invalid: DOT/USD"},
        {limit_buy(0.5), "The quantity is invalid: 0.5, quantity must be within: 1, and: 1000000"},
        {maker, "Invalid order type: LimitMaker"},
        {with_extra({{"triggerDirection", "3"}}),
         R"(Unable to parse triggerDirection value: 3, error: value must be 1 or 2)"},
        {with_extra({{"triggerDirection", "-1"}}),
         R"(Unable to parse triggerDirection value: -1, error: invalid digit found in string)"},
        {with_extra({{"closeOnTrigger", "True"}}),
         R"(Unable to parse closeOnTrigger value: True, error: provided string was not `true` or `false`)"},
    };
    for (const auto& [request, message] : orders) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
    }
    // "51" reads as a number and fails the range of 1 to 50; "300" does not fit the number type,
    // so it gets the parse error and never comes to the range check.
    const std::vector<std::pair<ExtraParams, std::string>> queries = {
        {{{"limit", "51"}}, "Invalid limit request params input, must within 1 to 50!"},
        {{{"openOnly", "3"}}, "Invalid openOnly request params input, only 0,1,2 are valid!"},
        {{{"limit", "300"}}, R"(Unable to parse limit value: 300, error: number too large to fit in target type)"},
    };
    for (const auto& [extra, message] : queries) {
        auto orders = run([&] { return client->get_open_orders(std::nullopt, extra); });
        ASSERT_FALSE(orders);
        EXPECT_EQ(orders.error().message(), message);
    }
    // Account types are compared with their case: "contract" is refused here, while "CONTRACT" is
    // accepted in the balance test further down.
    auto balance = run([&] {
        return client->get_account_balance(std::nullopt, ExtraParams{{"account_type", "contract"}});
    });
    EXPECT_EQ(balance.error().message(), "Invalid account type, only UNIFIED or CONTRACT are valid!");
    // The order id is given and the pair is not, which shows that an id alone is not enough to
    // cancel.
    CancelOrderRequest no_pair{std::nullopt, ClientOrderId("abc"), std::nullopt};
    EXPECT_EQ(run([&] { return client->cancel_order(no_pair); }).error().message(), "Symbol is required!");
    // Both requests are empty, yet the answer is about the operation and not about a missing
    // field, so this refusal comes ahead of any check of the contents.
    EXPECT_EQ(run([&] { return client->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "BybitInverse does not support replace_order");
    EXPECT_EQ(run([&] { return client->place_batch_order({}); }).error().message(),
              "BybitInverse has yet to implement place_batch_order");

    // One look at the end is enough, since the log keeps what earlier calls sent: a request from
    // any case above would still be in it.
    EXPECT_TRUE(bybit.requests("/v5/order/create").empty());
    EXPECT_TRUE(bybit.requests("/v5/order/realtime").empty());
    EXPECT_TRUE(bybit.requests("/v5/account/wallet-balance").empty());
    EXPECT_TRUE(bybit.requests("/v5/order/cancel").empty());
}

// Calls the free function get_symbol_info over the client's connection. It asks the exchange each
// time and does not answer from the list the client loaded when it was built.
TEST_F(InverseClientTest, SymbolInfoRequestParameters) {
    auto client = build();
    ASSERT_TRUE(client);
    struct Case {
        ExtraParams extra;
        std::optional<std::string> target;  // none: refused
    };
    // The limit is checked as a number but sent as it was written, so "050" passes as 50 and
    // appears as limit=050. The status parameter is dropped from the target. 0 and 51 are the
    // nearest values outside the range of 1 to 50.
    const std::vector<Case> cases = {
        {{{"limit", "050"}, {"status", "Trading"}},
         "/v5/market/instruments-info?category=inverse&limit=050&symbol=BTCUSD"},
        {{{"limit", "0"}}, std::nullopt},
        {{{"limit", "51"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The build has already asked this path, so "nothing sent" means an unchanged count here,
        // not an empty log.
        const auto before = bybit.requests("/v5/market/instruments-info").size();
        auto page = run([&] { return get_symbol_info(client->connection(), CurrencyPair("BTC", "USD"), c.extra); });
        ASSERT_EQ(page.has_value(), c.target.has_value());
        if (c.target) {
            EXPECT_EQ(page->list.size(), 1u);
            EXPECT_EQ(bybit.requests("/v5/market/instruments-info").back().target, *c.target);
        } else {
            EXPECT_EQ(page.error().message(), "Invalid limit request params input, must within 1 to 50!");
            EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), before);
        }
    }
}

TEST_F(InverseClientTest, CancellationAndEveryOpenOrderPage) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_open_orders("BTCUSD", 25, "inverse");
    // Orders of the other category, there to be left alone: they must not show up in the inverse
    // list, nor be touched by the cancel-all.
    bybit.add_open_orders("BTCUSDT", 3);
    auto orders = run([&] {
        return client->get_open_orders(CurrencyPair("BTC", "USD"), ExtraParams{{"openOnly", "0"}});
    });
    ASSERT_TRUE(orders) << orders.error().message();
    EXPECT_EQ(orders->size(), 25u);  // Bybit's pages of 20, followed by "nextPageCursor"
    EXPECT_EQ((*orders)[0].exchange, exchanges::BybitInverse);
    const auto pages = bybit.requests("/v5/order/realtime");
    ASSERT_EQ(pages.size(), 2u);
    // Query parameters are in alphabetical order, so on the next page the cursor goes between
    // category and openOnly instead of at the end.
    EXPECT_EQ(pages[0].target, "/v5/order/realtime?category=inverse&openOnly=0&symbol=BTCUSD");
    EXPECT_EQ(pages[1].target, "/v5/order/realtime?category=inverse&cursor=20&openOnly=0&symbol=BTCUSD");
    // The caller's cursor: that page alone.
    auto callers = run([&] {
        return client->get_open_orders(CurrencyPair("BTC", "USD"), ExtraParams{{"cursor", "20"}});
    });
    ASSERT_TRUE(callers) << callers.error().message();
    // Of 25 orders the cursor skips 20, which leaves 5. The log then holds two requests from the
    // first read and one from this read.
    EXPECT_EQ(callers->size(), 5u);
    EXPECT_EQ(bybit.requests("/v5/order/realtime").size(), 3u);

    // The id came from the exchange, so the body names it as orderId; a client's id would go out
    // under another key.
    CancelOrderRequest cancel{CurrencyPair("BTC", "USD"), (*orders)[0].exchange_order_id, std::nullopt};
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(
        bybit.requests("/v5/order/cancel")[0].body,
        R"({"category":"inverse","orderId":")" + (*orders)[0].exchange_order_id.value + R"(","symbol":"BTCUSD"})");

    // Of the extra parameters settleCoin is passed on, while the unknown "foo" is dropped without
    // an error.
    auto all = run([&] {
        return client->cancel_all_orders(CurrencyPair("BTC", "USD"), ExtraParams{{"settleCoin", "BTC"}, {"foo", "x"}});
    });
    ASSERT_TRUE(all) << all.error().message();
    EXPECT_EQ(bybit.requests("/v5/order/cancel-all")[0].body,
              R"({"category":"inverse","settleCoin":"BTC","symbol":"BTCUSD"})");
    // 25 + 3 orders at the start, one cancelled by id and 24 by the cancel-all, leave 3.
    EXPECT_EQ(bybit.open_order_count(), 3u);  // the linear orders stay
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

TEST_F(InverseClientTest, PositionsBalanceAndFundingFromRecordedAnswers) {
    KN_LOAD_FIXTURE(positions_body, "bybit/v5/position/list.inverse.response.json");
    KN_LOAD_FIXTURE(tickers_body, "bybit/v5/market/tickers.inverse.response.json");
    auto client = build();
    ASSERT_TRUE(client);
    bybit.fail_next("/v5/position/list", BybitFailure{.raw_body = *positions_body});
    auto positions = run([&] {
        return client->get_open_positions(CurrencyPair("BTC", "USD"), ExtraParams{{"limit", "50"}, {"foo", "x"}});
    });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ((*positions)[0].symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(bybit.requests("/v5/position/list")[0].target,
              "/v5/position/list?category=inverse&limit=50&symbol=BTCUSD");
    // A first page naming a next one: that page is asked by its cursor, and its positions follow the first's.
    std::string first_page = *positions_body;
    // Must match the recorded text to the character, the space after the colon included. The
    // assertion below guards the edit: if the text were absent, find would give npos and replace
    // would throw instead of reporting a failed check.
    const std::string no_cursor = R"("nextPageCursor": "")";
    ASSERT_NE(first_page.find(no_cursor), std::string::npos);
    first_page.replace(first_page.find(no_cursor), no_cursor.size(), R"("nextPageCursor": "page-2")");
    // The second page holds another position (a page that held the first's again would be the first answered twice).
    std::string second_page = *positions_body;
    // 18 is the length of the text searched for, "symbol": "BTCUSD" with its quotes and space: 8 +
    // 2 + 8. The new text has the same length.
    second_page.replace(second_page.find(R"("symbol": "BTCUSD")"), 18, R"("symbol": "ETHUSD")");
    // Queued answers are handed out in the order they were added, so the first page has to be
    // queued first.
    bybit.fail_next("/v5/position/list", BybitFailure{.raw_body = first_page});
    bybit.fail_next("/v5/position/list", BybitFailure{.raw_body = second_page});
    auto both = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(both) << both.error().message();
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[1].symbol, CurrencyPair("ETH", "USD"));
    const auto asked = bybit.requests("/v5/position/list");
    // One request from the single-position read above plus two pages here, so index 2 is the
    // request that carries the cursor.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].target, "/v5/position/list?category=inverse&cursor=page-2");

    // The account_type parameter is sent as accountType, and the coins go as one value whose comma
    // is escaped as %2C.
    auto balances = run([&] {
        return client->get_account_balance(std::vector<std::string>{"BTC", "ETH"},
                                           ExtraParams{{"account_type", "CONTRACT"}});
    });
    ASSERT_TRUE(balances) << balances.error().message();
    // Each coin asked: the BTC the account holds, and ETH, which it holds none of, at zero.
    ASSERT_EQ(balances->size(), 2u);
    EXPECT_EQ((*balances)[0].coin, "BTC");
    EXPECT_EQ((*balances)[0].wallet_balance, 1.0);
    EXPECT_EQ((*balances)[0].available_balance, 0.9);
    EXPECT_EQ((*balances)[1].coin, "ETH");
    EXPECT_EQ((*balances)[1].wallet_balance, 0.0);
    EXPECT_EQ(bybit.requests("/v5/account/wallet-balance")[0].target,
              "/v5/account/wallet-balance?accountType=CONTRACT&coin=BTC%2CETH");

    bybit.fail_next("/v5/market/tickers", BybitFailure{.raw_body = *tickers_body});
    auto rate = run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); });
    ASSERT_TRUE(rate) << rate.error().message();
    EXPECT_EQ(rate->funding_rate, 0.0001);
    EXPECT_EQ(bybit.requests("/v5/market/tickers")[0].target, "/v5/market/tickers?category=inverse&symbol=BTCUSD");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// A lost connection leaves open whether the exchange took the order, and sending it again could
// place it twice. The call therefore has to end in an error, with a single request in the log.
TEST_F(InverseClientTest, DroppedOrderPostIsAnErrorAndSentOnce) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.fail_next("/v5/order/create", BybitFailure{.drop_connection = true});
    auto placed = run([&] { return client->place_order(limit_buy(100)); });
    ASSERT_FALSE(placed);
    const auto* error = placed.error().get_if<ExchangeError>();
    ASSERT_NE(error, nullptr) << placed.error().message();
    EXPECT_EQ(bybit.requests("/v5/order/create").size(), 1u);
    EXPECT_EQ(bybit.open_order_count(), 0u);
}

}  // namespace
}  // namespace inverse_client_test
