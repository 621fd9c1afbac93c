/*
 * Runs the spot and spot-margin clients against a mock exchange and compares the requests that
 * reach it, byte for byte in many places, with what Bybit documents. A test first queues any
 * special answer, then builds a client, which loads the instrument list unless the cache already
 * has it, then runs a call to its end and reads the recorded requests back. Answers meant for the
 * instrument list must be queued before the client is built. Refusals are checked from both sides:
 * the error's text, and the absence of any request.
 */
#include "ri_vevizidav/bybit/spot/rest/client.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/client_fixture.h"
#include "ri_vevizidav/bybit/spotmargin/rest/client.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

using namespace zq_core::domain;
using support::BybitFailure;
using SpotClient = ri_vevizidav::bybit::spot::rest::Client;
using MarginClient = ri_vevizidav::bybit::spotmargin::rest::Client;
namespace json = platform::json;

// The side and the time in force are not set, and the tests lean on their defaults: the expected
// bodies say "Buy" and, for limit orders, "GTC". The client order id "abc" comes back as
// orderLinkId.
OrderRequest limit_buy(double qty, double price = 30000.0) {
    OrderRequest r;
    r.currency_pair = CurrencyPair("BTC", "USDT");
    r.order_type = OrderType::limit();
    r.quantity = qty;
    r.price = price;
    r.client_order_id = ClientOrderId("abc");
    return r;
}

// Starts from a fresh order of 0.5 BTC at 30000 and applies the change at once, so a case states
// only what differs from it and no case can affect another. Because the change runs before this
// returns, lambdas that capture by reference are fine here.
template <class F>
OrderRequest with(F change) {
    OrderRequest r = limit_buy(0.5);
    change(r);
    return r;
}

class SpotClientTest : public BybitClientTest<SpotClient> {};

TEST_F(SpotClientTest, BuildsFromTheDocumentedInstrumentListAndSharesItWithSpotMargin) {
    KN_LOAD_FIXTURE(instruments, "bybit/v5/market/instruments-info.spot.response.json");
    // Despite its name, fail_next is used here to supply a good answer: the raw body is the
    // documented instrument list. It has to be queued before build(), which is what requests the
    // list.
    bybit.fail_next("/v5/market/instruments-info", BybitFailure{.raw_body = *instruments});
    auto spot = build();
    ASSERT_TRUE(spot) << spot.error().message();
    EXPECT_EQ(spot->client_id(), "bybit-spot_v5");
    const auto pages = bybit.requests("/v5/market/instruments-info");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].target, "/v5/market/instruments-info?category=spot");
    EXPECT_EQ(header_of(pages[0], "X-BAPI-RECV-WINDOW"), "5000");

    // The result exists only once create has been awaited inside the coroutine, so an empty
    // optional is declared outside and filled from within.
    std::optional<ri_vevizidav::bybit::rest::Result<MarginClient>> margin;
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        // The same cache object is passed on that the spot client was built with. That is what
        // lets the margin client find the list without asking for it; with a cache of its own the
        // request count below would be 2.
        margin.emplace(co_await MarginClient::create("test-key", "test-secret", Environment::Mainnet, std::nullopt,
                                                     std::nullopt, cache, settings()));
    });
    ASSERT_TRUE(*margin) << (*margin).error().message();
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), 1u);  // the cached list
    EXPECT_EQ(MarginClient::exchange(), exchanges::BybitSpotMargin);

    auto found = (*margin)->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(found) << found.error().message();
    const UnifiedSymbolInfo& info = found->at("BTCUSDT");
    EXPECT_EQ(info.exchange, exchanges::BybitSpot);  // the symbol records name spot in both markets
    EXPECT_EQ(info.min_qty, 0.000011);
    EXPECT_EQ(info.min_amount, 5.0);
    // The pair is joined without a separator to form the symbol that is looked up, and the message
    // shows that joined form.
    EXPECT_EQ(spot->find_symbol_info(CurrencyPair("ABC", "XYZ")).error().message(),
              "Unable to find symbol info for ABCXYZ");
}

TEST_F(SpotClientTest, OrderBodiesByKindAndExtraParameter) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    struct Case {
        OrderRequest request;
        std::string body;
    };
    // Bodies are compared as text, so the order of members matters: they are expected in
    // alphabetical order. Numbers such as price and qty are sent as JSON strings, while isLeverage
    // is a number.
    const std::vector<Case> cases = {
        // A market buy names the quote amount: 0.5 x 2000, no price, no time in force.
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.price = 2000;
         }),
         R"({"category":"spot","orderLinkId":"abc","orderType":"Market","qty":"1000",)"
         R"("side":"Buy","symbol":"BTCUSDT"})"},
        // A market sell names the base quantity, cut to the decimals of the minimum (0.000048: 6).
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.side = OrderSide::Sell;
             // The digits beyond the sixth decimal are dropped, not rounded: 0.0123456 goes out as
             // 0.012345, so the order never sells more than was asked.
             r.quantity = 0.0123456;
         }),
         R"({"category":"spot","orderLinkId":"abc","orderType":"Market","qty":"0.012345",)"
         R"("side":"Sell","symbol":"BTCUSDT"})"},
        // With "marketUnit" "baseCoin" a market buy names its base quantity too, and needs no price.
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.quantity = 0.0123456;
             // A price of 0 would be refused for a market buy sent as an amount; here no amount is
             // computed, so it passes.
             r.price = 0;
             r.extra_params = ExtraParams{{"marketUnit", "baseCoin"}};
         }),
         R"({"category":"spot","marketUnit":"baseCoin","orderLinkId":"abc","orderType":"Market",)"
         R"("qty":"0.012345","side":"Buy","symbol":"BTCUSDT"})"},
        {with([](OrderRequest& r) {
             r.post_only = true;
             // Post-only outranks the time in force: the body says "PostOnly" and the IOC is gone.
             r.time_in_force = TimeInForce::IOC;
             // Neither name reaches the body. auto_repay is turned into isLeverage, with "true"
             // giving 1, and Referer becomes a request header, checked after the loop.
             r.extra_params = ExtraParams{{"auto_repay", "true"}, {"Referer", "broker-7"}};
         }),
         R"({"category":"spot","isLeverage":1,"orderLinkId":"abc","orderType":"Limit",)"
         R"("price":"30000","qty":"0.5","side":"Buy","symbol":"BTCUSDT",)"
         R"("timeInForce":"PostOnly"})"},
        // Stop orders are Bybit's spot conditional orders.
        {with([](OrderRequest& r) {
             r.order_type = OrderType::stop_limit(Direction::Down, 29000);
             // Extra parameters are given as text but sent in the type of their member: "true"
             // becomes the boolean true for mmp, "2" the number 2 for triggerDirection, and
             // auto_borrow "false" the number 0 as isLeverage.
             r.extra_params = ExtraParams{{"auto_borrow", "false"}, {"triggerDirection", "2"}, {"mmp", "true"}};
         }),
         R"({"category":"spot","isLeverage":0,"mmp":true,"orderFilter":"StopOrder","orderLinkId":"abc",)"
         R"("orderType":"Limit","price":"30000","qty":"0.5","side":"Buy",)"
         R"("symbol":"BTCUSDT","timeInForce":"GTC","triggerDirection":2,"triggerPrice":"29000"})"},
        {with([](OrderRequest& r) {
             // No triggerDirection is given and none is sent: the order type's own direction does
             // not put one in the body.
             r.order_type = OrderType::stop_market(Direction::Up, 31000);
             r.quantity = 0.1;
             // An extra parameter named like a member the client computes replaces it. The qty is
             // "7", neither the 0.1 asked for nor its amount.
             r.extra_params = ExtraParams{{"closeOnTrigger", "false"}, {"qty", "7"}, {"smpType", "None"}};
         }),
         R"({"category":"spot","closeOnTrigger":false,"orderFilter":"StopOrder","orderLinkId":"abc",)"
         R"("orderType":"Market","qty":"7","side":"Buy","smpType":"None",)"
         R"("symbol":"BTCUSDT","triggerPrice":"31000"})"},
    };
    for (const auto& c : cases) {
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->symbol, "BTC/USDT");
        EXPECT_EQ(placed->exchange, exchanges::BybitSpot);
        EXPECT_EQ(placed->quantity, c.request.quantity);  // the request's, not the quote amount
        EXPECT_EQ(bybit.requests("/v5/order/create").back().body, c.body);
    }
    // Requests are picked by their position in the table above: 3 is the post-only case with the
    // Referer, 0 the first market buy without one, for which the header reads as empty. A case
    // inserted before them shifts both.
    EXPECT_EQ(header_of(bybit.requests("/v5/order/create")[3], "Referer"), "broker-7");
    EXPECT_EQ(header_of(bybit.requests("/v5/order/create")[0], "Referer"), "");
    // The mock counts the requests it turned down, so a zero says that it accepted all the bodies
    // above.
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// The documentation's spot bodies are what the client sends, each member in its documented JSON type.
TEST_F(SpotClientTest, TheDocumentedOrdersAreWhatTheClientSends) {
    auto client = build();
    ASSERT_TRUE(client);
    struct Case {
        const char* fixture;
        OrderRequest request;
    };
    const std::vector<Case> cases = {
        {"bybit/v5/order/create.spot-postonly.request.json", with([](OrderRequest& r) {
             r.quantity = 0.1;
             r.price = 15600;
             r.post_only = true;
             r.client_order_id = ClientOrderId("spot-test-01");
             // orderFilter is asked for explicitly because the client adds one by itself only for
             // stop orders. auto_repay "false" is the other way to state isLeverage 0.
             r.extra_params = ExtraParams{{"auto_repay", "false"}, {"orderFilter", "Order"}};
         })},
        // 0.01 at 20000: an amount of 200 USDT.
        {"bybit/v5/order/create.spot-market-buy.request.json", with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.quantity = 0.01;
             r.price = 20000;
             r.client_order_id = ClientOrderId("spot-test-04");
             // A market order carries no time in force of its own, so the documented IOC has to
             // come in as an extra parameter.
             r.extra_params = ExtraParams{{"isLeverage", "0"}, {"orderFilter", "Order"}, {"timeInForce", "IOC"}};
         })},
        {"bybit/v5/order/create.spot-margin.request.json", with([](OrderRequest& r) {
             r.quantity = 0.1;
             r.price = 15600;
             r.client_order_id = ClientOrderId("spot-test-limit");
             r.extra_params = ExtraParams{{"isLeverage", "1"}, {"orderFilter", "Order"}};
         })},
    };
    for (const Case& c : cases) {
        // Names the fixture in every failure of this round, including those raised inside the
        // helper.
        SCOPED_TRACE(c.fixture);
        const auto documented = support::read_fixture(c.fixture);
        ASSERT_TRUE(documented) << c.fixture;
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        expect_documented_members(bybit.requests("/v5/order/create").back().body, *documented);
    }
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

TEST_F(SpotClientTest, RefusalsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    // The tail shared by the quantity refusals. It shows both ranges whichever one was broken, and
    // the space at its end belongs to the text, as messages are compared whole. The limit range is
    // in BTC, the market range in USDT.
    const std::string bounds =
        ", limit quantity must be within: 4.8e-5, and: 71.73956243 or market quantity must be within: 1.0, and: "
        "2000000.0 ";
    // The checks of the order's terms are marked as refusals before sending; a parameter that does not read is not.
    struct Refusal {
        OrderRequest request;
        std::string message;
        // Rows leave this out when the order's terms are at fault; the two with an unreadable
        // parameter set it to false.
        bool marked = true;
    };
    const std::vector<Refusal> orders = {
        {with([](OrderRequest& r) { r.currency_pair = CurrencyPair("btc", "USDT"); }),
         R"(This currency pair is invalid: CurrencyPair { base: "btc", quote: "USDT" })"},
        {with([](OrderRequest& r) { r.quantity = 0.00001; }), "The quantity is invalid: 1e-5" + bounds},
        // A market buy's amount (0.00003 x 30000 = 0.9 USDT) is checked against the amount range.
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.quantity = 0.00003;
         }),
         "The quantity is invalid: 3e-5" + bounds},
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.price = 0;
         }),
         "A market buy goes out as an amount of USDT (quantity x price): its price must be a finite number above "
         "zero, got 0.0"},
        {with([](OrderRequest& r) { r.order_type = OrderType::limit_maker(); }), "Invalid order type: LimitMaker"},
        // Spot has no reduce-only orders: one asked for is refused, never sent as an ordinary order.
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.side = OrderSide::Sell;
             r.reduce_only = true;
         }),
         "BybitSpot has no reduce-only orders: a spot order buys or sells outright"},
        {with([](OrderRequest& r) {
             // The flag is caught in its extra-parameter form as well. Otherwise it would be a way
             // around the check on the request's own reduce_only field.
             r.extra_params = ExtraParams{{"reduceOnly", "true"}};
         }),
         "BybitSpot has no reduce-only orders: a spot order buys or sells outright"},
        // Any other unit than the base coin would mean what the amount sent in its place means.
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.extra_params = ExtraParams{{"marketUnit", "quoteCoin"}};
         }),
         R"(The extra marketUnit "quoteCoin" is not taken: "baseCoin" sends a market buy's quantity in the base )"
         R"(coin; without it, the quantity goes out as an amount of USDT (quantity x price))"},
        {with([](OrderRequest& r) { r.order_type = OrderType::block_trade(); }), "Invalid order type: BlockTrade"},
        {with([](OrderRequest& r) {
             // Only lower-case true and false are read. The message speaks of isLeverage because
             // that is the member auto_repay is turned into.
             r.extra_params = ExtraParams{{"auto_repay", "TRUE"}};
         }),
         R"(Unable to parse isLeverage value: TRUE, error: provided string was not `true` or `false`)", false},
        {with([](OrderRequest& r) {
             r.extra_params = ExtraParams{{"triggerDirection", "3"}};
         }),
         R"(Unable to parse triggerDirection value: 3, error: value must be 1 or 2)", false},
    };
    for (const auto& [request, message, marked] : orders) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
        // The mark is tested apart from the message. Every row fails without sending, but a caller
        // who relies on the mark learns that only from the marked ones.
        EXPECT_EQ(zq_core::domain::is_refused_before_sending(placed.error()), marked) << message;
    }
    // A replacement checks the new order before it cancels the old one.
    bybit.add_open_orders("BTCUSDT", 1, "spot");
    // The new client order id has no field here and travels among the extra parameters, which is
    // why leaving it out is a case of its own. "order-1" is the id the mock gives the first open
    // order added.
    auto replace = [](ExtraParams extra, double qty) {
        ReplaceOrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USDT");
        r.order_id = ExchangeOrderId("order-1");
        r.quantity = qty;
        r.price = 30000;
        r.extra_params = std::move(extra);
        return r;
    };
    // One row for each stage that can stop a replacement: the missing id, a quantity of 500 above
    // the limit maximum of 71.73956243, and a parameter that does not read. An order already
    // cancelled at any of these stages would be lost without a successor.
    const std::vector<std::pair<ReplaceOrderRequest, std::string>> replacements = {
        {replace({}, 0.5), "new_client_order_id is required!"},
        {replace({{"new_client_order_id", "n1"}}, 500), "The quantity is invalid: 500.0" + bounds},
        {replace({{"new_client_order_id", "n1"}, {"mmp", "yes"}}, 0.5),
         R"(Unable to parse mmp value: yes, error: provided string was not `true` or `false`)"},
    };
    for (const auto& [request, message] : replacements) {
        auto replaced = run([&] { return client->replace_order(request); });
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error().message(), message);
    }
    // These calls end in the client with a fixed message. The arguments do not matter: even an
    // empty batch or a missing pair gets the same answer, as no request is formed from them.
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "Rest API does not support get open positions!");
    EXPECT_EQ(run([&] { return client->get_order_book_snapshot(std::nullopt, std::nullopt); }).error().message(),
              "BybitSpot does not support get_order_book_snapshot");
    EXPECT_EQ(run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USDT")); }).error().message(),
              "BybitSpot has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return client->cancel_batch_order({}); }).error().message(),
              "BybitSpot has yet to implement cancel_batch_order");
    // The client reads account_type, in its own spelling. The exchange's accountType is not taken
    // for it, so the type counts as missing.
    auto balance = run([&] { return client->get_account_balance(std::nullopt, ExtraParams{{"accountType", "SPOT"}}); });
    EXPECT_EQ(balance.error().message(), "Account type is required!");
    // The value is compared with its case: "spot" is refused, while a later test has "SPOT"
    // accepted.
    balance = run([&] { return client->get_account_balance(std::nullopt, ExtraParams{{"account_type", "spot"}}); });
    EXPECT_EQ(balance.error().message(), "Invalid account type, only UNIFIED or CONTRACT are valid!");

    EXPECT_TRUE(bybit.requests("/v5/order/create").empty());
    EXPECT_TRUE(bybit.requests("/v5/order/cancel").empty());
    EXPECT_TRUE(bybit.requests("/v5/account/wallet-balance").empty());
    // Had a refused replacement cancelled first, this count would be 0.
    EXPECT_EQ(bybit.open_order_count(), 1u);
}

// The documented instrument's bounds (a market order at most 41.5 BTC, an order worth at least 5 USDT) and Bybit's
// 36 characters of a client order id are checked before anything is sent; what lies on a bound goes out.
TEST_F(SpotClientTest, TheInstrumentsBoundsAreCheckedBeforeSending) {
    KN_LOAD_FIXTURE(instruments, "bybit/v5/market/instruments-info.spot.response.json");
    // The bounds tested below, such as 41.5 and 5 USDT, are those of the documented list. The
    // mock's own instrument has different ones, so this answer must be in place before the client
    // is built.
    bybit.fail_next("/v5/market/instruments-info", BybitFailure{.raw_body = *instruments});
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    const std::string id_36(36, 'a');
    // An empty refusal marks an order that must go out.
    struct Case {
        OrderRequest request;
        std::string refusal;  // empty: sent
    };
    const std::vector<Case> cases = {
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.side = OrderSide::Sell;
             r.quantity = 50;
         }),
         "The quantity is invalid: 50.0, a market order's quantity must be at most: 41.5"},
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.quantity = 42;
             // With the base coin as unit, the 42 is a BTC quantity and falls under the same
             // maximum as a market sell.
             r.extra_params = ExtraParams{{"marketUnit", "baseCoin"}};
         }),
         "The quantity is invalid: 42.0, a market order's quantity must be at most: 41.5"},
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.side = OrderSide::Sell;
             // Exactly the maximum, so the comparison must let equality through.
             r.quantity = 41.5;
         }),
         ""},
        // 0.00015 x 26000: 3.9 USDT.
        {with([](OrderRequest& r) {
             r.quantity = 0.00015;
             r.price = 26000;
         }),
         "The order amount is invalid: 3.9 USDT (quantity x price), it must be within: 5.0, and: 8000000.0"},
        {with([](OrderRequest& r) {
             // The amount is taken from the limit price, not the trigger: 0.00015 x 26000 = 3.9,
             // where the trigger price would have given 3.75.
             r.order_type = OrderType::stop_limit(Direction::Down, 25000);
             r.quantity = 0.00015;
             r.price = 26000;
         }),
         "The order amount is invalid: 3.9 USDT (quantity x price), it must be within: 5.0, and: 8000000.0"},
        {with([](OrderRequest& r) {
             // 0.0002 x 25000 = 5 USDT, exactly the minimum amount, and it is sent.
             r.quantity = 0.0002;
             r.price = 25000;
         }),
         ""},
        {with([&](OrderRequest& r) { r.client_order_id = ClientOrderId(id_36 + "b"); }),
         "The client order id is invalid: " + id_36 + "b has 37 characters, Bybit takes at most 36"},
        {with([&](OrderRequest& r) { r.client_order_id = ClientOrderId(id_36); }), ""},
    };
    // Counts the accepted orders as the table is walked, so that adding a case needs no number
    // changed below.
    std::size_t sent = 0;
    for (const auto& [request, refusal] : cases) {
        SCOPED_TRACE(refusal);
        auto placed = run([&] { return client->place_order(request); });
        if (refusal.empty()) {
            ASSERT_TRUE(placed) << placed.error().message();
            ++sent;
            continue;
        }
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), refusal);
        EXPECT_TRUE(zq_core::domain::is_refused_before_sending(placed.error()));
    }
    // Covers both directions at once: a refused order that slipped out would make the count too
    // high, an accepted one that was never sent too low.
    EXPECT_EQ(bybit.requests("/v5/order/create").size(), sent);
}

// A replacement is two separate requests, a cancel by the old order's id and then a create under
// the new client id. The order between them matters: placing first would leave both orders open
// for a moment.
TEST_F(SpotClientTest, ReplacementCancelsThenPlacesWithTheNewId) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_open_orders("BTCUSDT", 1, "spot");
    ReplaceOrderRequest r;
    r.currency_pair = CurrencyPair("BTC", "USDT");
    r.order_id = ExchangeOrderId("order-1");
    r.quantity = 0.5;
    r.price = 2000;
    // The kind of the new order also comes as an extra parameter. As a market buy it goes out as
    // an amount, 0.5 x 2000 = 1000, without price or time in force.
    r.extra_params = ExtraParams{{"new_client_order_id", "n1"}, {"order_type", "MARKET"}};
    auto replaced = run([&] { return client->replace_order(r); });
    ASSERT_TRUE(replaced) << replaced.error().message();
    EXPECT_EQ(replaced->client_order_id, ClientOrderId("n1"));
    const auto all = bybit.requests();
    // The instrument list, the cancel and the create make three. The check also keeps the index
    // size() - 2 below from running out of range.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[all.size() - 2].target, "/v5/order/cancel");
    EXPECT_EQ(all[all.size() - 2].body, R"({"category":"spot","orderId":"order-1","symbol":"BTCUSDT"})");
    EXPECT_EQ(all.back().target, "/v5/order/create");
    EXPECT_EQ(all.back().body, R"({"category":"spot","orderLinkId":"n1","orderType":"Market","qty":"1000",)"
                               R"("side":"Buy","symbol":"BTCUSDT"})");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

TEST_F(SpotClientTest, CancellationOpenOrdersAndBalance) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_open_orders("BTCUSDT", 2, "spot");
    // This third order belongs to another category under the same symbol. It must neither be
    // listed by the spot client nor be touched by its cancel-all.
    bybit.add_open_orders("BTCUSDT", 1);  // linear
    auto orders = run([&] {
        // The caller's category "x" is not passed on: the client's own "spot" stands in the query.
        // The limit is.
        return client->get_open_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"limit", "5"}, {"category", "x"}});
    });
    ASSERT_TRUE(orders) << orders.error().message();
    ASSERT_EQ(orders->size(), 2u);
    EXPECT_EQ((*orders)[0].exchange, exchanges::BybitSpot);
    EXPECT_EQ(bybit.requests("/v5/order/realtime").back().target,
              "/v5/order/realtime?category=spot&limit=5&symbol=BTCUSDT");

    // Names the order by client id, so the body holds orderLinkId and no orderId. baseCoin is not
    // among the members sent, while orderFilter is.
    CancelOrderRequest cancel{CurrencyPair("BTC", "USDT"), ClientOrderId("abc"),
                              ExtraParams{{"orderFilter", "Order"}, {"baseCoin", "BTC"}}};
    // A retCode of 0 makes this a success. The answer names an order id the request did not know,
    // and the test checks that it is handed back to the caller.
    bybit.fail_next("/v5/order/cancel", BybitFailure{.raw_body = R"({"retCode":0,"retMsg":"OK","result":)"
                                                                 R"({"orderId":"123","orderLinkId":""},)"
                                                                 R"("retExtInfo":{},"time":1})"});
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange_order_id, ExchangeOrderId("123"));
    EXPECT_EQ(bybit.requests("/v5/order/cancel")[0].body,
              R"({"category":"spot","orderFilter":"Order","orderLinkId":"abc","symbol":"BTCUSDT"})");

    // settleCoin goes into the body, while limit, which the open-orders query did take, is left
    // out here.
    auto all = run([&] {
        return client->cancel_all_orders(CurrencyPair("BTC", "USDT"),
                                         ExtraParams{{"settleCoin", "USDT"}, {"limit", "5"}});
    });
    ASSERT_TRUE(all) << all.error().message();
    EXPECT_EQ(bybit.requests("/v5/order/cancel-all")[0].body,
              R"({"category":"spot","settleCoin":"USDT","symbol":"BTCUSDT"})");
    EXPECT_EQ(bybit.open_order_count(), 1u);  // the linear order stays

    auto balances = run([&] {
        // The coins become one query value joined by a comma, which is percent-encoded in the
        // target: BTC%2CETH.
        return client->get_account_balance(std::vector<std::string>{"BTC", "ETH"},
                                           ExtraParams{{"account_type", "SPOT"}});
    });
    ASSERT_TRUE(balances) << balances.error().message();
    EXPECT_EQ(bybit.requests("/v5/account/wallet-balance")[0].target,
              "/v5/account/wallet-balance?accountType=SPOT&coin=BTC%2CETH");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// The margin client is the spot client with its own value and margin trading.
class SpotMarginClientTest : public BybitClientTest<MarginClient> {};

// A spot-margin order carries the members of Bybit's documented spot-margin body, no position index nor reduce-only
// flag (spot holds no positions).
TEST_F(SpotMarginClientTest, BodiesCarryOnlyTheDocumentedSpotMarginMembers) {
    // The documented body is used as the list of allowed member names; its values play no part in
    // the comparison.
    KN_LOAD_FIXTURE(documented_text, "bybit/v5/order/create.spot-margin.request.json");
    const auto documented = platform::json::from_str<platform::json::Value>(*documented_text);
    ASSERT_TRUE(documented && documented->if_object());
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // Both kinds are tried because they build different bodies: a limit order has a price and a
    // time in force, a market buy has neither.
    for (const OrderType type : {OrderType::limit(), OrderType::market()}) {
        ASSERT_TRUE(run([&] { return client->place_order(with([&](OrderRequest& r) { r.order_type = type; })); }));
        const auto sent =
            platform::json::from_str<platform::json::Value>(bybit.requests("/v5/order/create").back().body);
        ASSERT_TRUE(sent && sent->if_object());
        // This works in one direction only. A member the documentation lacks fails the test, but
        // one the client leaves out does not, as is natural for a market order.
        for (const auto& [key, value] : *sent->if_object()) {
            EXPECT_TRUE(documented->if_object()->contains(key)) << key << " is no member of the documented body";
        }
    }
}

TEST_F(SpotMarginClientTest, EveryOrderBorrowsAndAnswersNameTheMarginMarket) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    auto placed = run([&] {
        return client->place_order(with([](OrderRequest& r) {
            // Neither auto_borrow nor isLeverage is asked for, yet the body below has isLeverage
            // 1. On this client borrowing is the default, where the plain spot client sends no
            // such member for the same order.
            r.extra_params = ExtraParams{{"Referer", "broker-7"}};
        }));
    });
    ASSERT_TRUE(placed) << placed.error().message();
    // The request itself says category "spot", so the answer can't tell the two markets apart; the
    // client puts its own exchange on the result.
    EXPECT_EQ(placed->exchange, exchanges::BybitSpotMargin);
    const auto sent = bybit.requests("/v5/order/create").back();
    EXPECT_EQ(sent.body, R"({"category":"spot","isLeverage":1,"orderLinkId":"abc","orderType":"Limit",)"
                         R"("price":"30000","qty":"0.5","side":"Buy",)"
                         R"("symbol":"BTCUSDT","timeInForce":"GTC"})");
    EXPECT_EQ(header_of(sent, "Referer"), "broker-7");

    auto balances = run([&] {
        return client->get_account_balance(std::nullopt, ExtraParams{{"account_type", "UNIFIED"}});
    });
    ASSERT_TRUE(balances) << balances.error().message();
    EXPECT_EQ(balances->front().exchange, exchanges::BybitSpotMargin);
    // The refusal names this client's market too, although the message is otherwise worded as the
    // spot client's.
    EXPECT_EQ(run([&] { return client->place_batch_order({}); }).error().message(),
              "BybitSpotMargin has yet to implement place_batch_order");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

}  // namespace
}  // namespace spot_client_test
