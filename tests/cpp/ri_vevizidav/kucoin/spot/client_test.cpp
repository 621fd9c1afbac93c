// The KuCoin spot client against the stand-in: construction and lookups, what each order sends and what is refused
// before sending, cancellation by either id, open orders over several pages, balances, the book, batches, KuCoin's
// failures, and secrets kept out of every log line and text.

#include <gtest/gtest.h>

#include "../client_fixture.h"
#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

namespace json = platform::json;
using ri_vevizidav::kucoin::spot::rest::Client;
using namespace zq_core::domain;
using Margin = ri_vevizidav::kucoin::spotmargin::rest::Client;
using support::KucoinFailure;

// Runs the spot client, and the margin client where the two must differ, against a fake KuCoin
// that records each request. Tests judge a call both by its result and by what was recorded: the
// target, the body and how many requests went out. Failures are armed with fail_next, fault_next
// or answer_again_next before the call that is to meet them. Where nothing may be sent, the
// request count is taken after the client is built and compared again after the calls.
class KucoinSpotClientTest : public KucoinClientTest {};

// The default quantity has nine decimals, one more than the expected bodies carry. Cutting gives
// 0.12345678 while rounding would give 0.12345679, so each body built from it also shows which of
// the two the client does.
OrderRequest limit_buy(std::string client_id, double quantity = 0.123456789) {
    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.side = OrderSide::Buy;
    order.order_type = OrderType::limit();
    order.quantity = quantity;
    order.price = 30000;
    order.client_order_id = ClientOrderId(std::move(client_id));
    return order;
}

// Three clients are built but the symbol list is fetched twice, once for spot and once for margin.
// The margin client therefore does not take over the entry that the spot client left in the cache.
TEST_F(KucoinSpotClientTest, BuildsOnceFromTheSymbolListAndEachMarketKeepsItsOwnRules) {
    auto spot = build<Client>();
    ASSERT_TRUE(spot) << spot.error().message();
    auto margin = build<Margin>();
    ASSERT_TRUE(margin) << margin.error().message();
    auto again = build<Client>();
    ASSERT_TRUE(again);
    EXPECT_EQ(kucoin.requests("/api/v2/symbols").size(), 2u);  // the second spot client read the cache
    EXPECT_EQ(kucoin.refused_requests(), 0u);
    EXPECT_EQ(spot->client_id(), "kucoin-spot");
    // The outer value() is the outcome of the cache read and the inner has_value() tells whether
    // the entry exists, so both levels are needed to prove that the list was stored.
    EXPECT_TRUE(cache->get("api.kucoin.com_spot_symbol_info").value().has_value());

    auto found = spot->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->at("BTC-USDT").exchange, exchanges::KucoinSpot);
    // Both markets use the key BTC-USDT, so only the exchange on the entry tells whose rules these
    // are. Rules shared between the clients would show up here as KucoinSpot.
    EXPECT_EQ(margin->find_symbol_info(CurrencyPair("BTC", "USDT"))->at("BTC-USDT").exchange,
              exchanges::KucoinSpotMargin);
    // Without a pair the lookup returns all the rules held, two here. A pair that is not listed is
    // an error and not an empty map.
    EXPECT_EQ(spot->find_symbol_info(std::nullopt)->size(), 2u);
    EXPECT_EQ(spot->find_symbol_info(CurrencyPair("XRP", "USDT")).error().message(),
              "Unable to find symbol info for XRPUSDT");
}

// Each case places one order and compares the whole body as text, so a missing member, an
// additional one or a changed member order fails. The expected bodies list their members
// alphabetically.
TEST_F(KucoinSpotClientTest, EachOrderGoesOutOnItsRouteWithKucoinsMembers) {
    auto spot = build<Client>();
    auto margin = build<Margin>();
    ASSERT_TRUE(spot && margin);
    struct Case {
        const char* name;
        bool on_margin_client;
        OrderRequest order;
        std::string path;
        std::string body;
    };
    // The price of 30000 set by limit_buy stays on this order, yet the expected body has no price:
    // a market order must leave it out.
    OrderRequest market_sell = limit_buy("c2", 1);
    market_sell.side = OrderSide::Sell;
    market_sell.order_type = OrderType::market();
    market_sell.time_in_force = TimeInForce::IOC;
    // Post-only orders go out without timeInForce, unlike the plain limit order, which sends GTC
    // although the request sets none.
    OrderRequest post_only = limit_buy("c3");
    post_only.post_only = true;
    // The limit maker type must give the same body as a limit order with post_only set, apart from
    // the client id.
    OrderRequest maker = limit_buy("c4");
    maker.order_type = OrderType::limit_maker();
    OrderRequest extras = limit_buy("c5");
    // The leverage entry is missing from the expected body, so extras are picked by name and not
    // copied through wholesale. A tradeType of MARGIN_TRADE is passed on but does not change the
    // route, which stays /api/v1/orders.
    extras.extra_params = ExtraParams{{"remark", "a&b"},   {"tradeType", "MARGIN_TRADE"},
                                      {"iceberg", "true"}, {"visibleSize", "0.01"},
                                      {"stp", "CN"},       {"leverage", "3"}};
    // Giving auto_borrow moves a spot order to the margin route even when its value is "false". On
    // that route tradeType is left out of the body.
    OrderRequest borrowing = limit_buy("c6");
    borrowing.extra_params = ExtraParams{{"auto_borrow", "false"}, {"auto_repay", "true"}, {"tradeType", "TRADE"}};
    // No borrowing extra is given here, but the margin client is expected to send autoBorrow as
    // "true" and to drop the caller's tradeType.
    OrderRequest margin_order = limit_buy("m1");
    margin_order.extra_params = ExtraParams{{"tradeType", "TRADE"}};
    const Case cases[] = {
        {"limit, size cut to the base increment", false, limit_buy("c1"), "/api/v1/orders",
         R"({"clientOid":"c1","price":"30000","side":"buy","size":"0.12345678","symbol":"BTC-USDT",)"
         R"("timeInForce":"GTC","type":"limit"})"},
        {"market", false, market_sell, "/api/v1/orders",
         R"({"clientOid":"c2","side":"sell","size":"1","symbol":"BTC-USDT","timeInForce":"IOC","type":"market"})"},
        {"post-only", false, post_only, "/api/v1/orders",
         R"({"clientOid":"c3","postOnly":"true","price":"30000","side":"buy","size":"0.12345678",)"
         R"("symbol":"BTC-USDT","type":"limit"})"},
        {"limit maker", false, maker, "/api/v1/orders",
         R"({"clientOid":"c4","postOnly":"true","price":"30000","side":"buy","size":"0.12345678",)"
         R"("symbol":"BTC-USDT","type":"limit"})"},
        {"extras", false, extras, "/api/v1/orders",
         R"({"clientOid":"c5","iceberg":"true","price":"30000","remark":"a&b","side":"buy","size":"0.12345678",)"
         R"("stp":"CN","symbol":"BTC-USDT","timeInForce":"GTC","tradeType":"MARGIN_TRADE","type":"limit",)"
         R"("visibleSize":"0.01"})"},
        {"borrowing spot order", false, borrowing, "/api/v1/margin/order",
         R"({"autoBorrow":"false","autoRepay":"true","clientOid":"c6","price":"30000","side":"buy",)"
         R"("size":"0.12345678","symbol":"BTC-USDT","timeInForce":"GTC","type":"limit"})"},
        {"spot-margin order", true, margin_order, "/api/v1/margin/order",
         R"({"autoBorrow":"true","clientOid":"m1","price":"30000","side":"buy","size":"0.12345678",)"
         R"("symbol":"BTC-USDT","timeInForce":"GTC","type":"limit"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto placed = c.on_margin_client ? run([&] { return margin->place_order(c.order); })
                                         : run([&] { return spot->place_order(c.order); });
        ASSERT_TRUE(placed) << placed.error().message();
        // The last request on the path belongs to this case, because each turn of the loop places
        // a single order.
        EXPECT_EQ(kucoin.requests(c.path).back().body, c.body);
        EXPECT_EQ(placed->client_order_id, c.order.client_order_id);
        EXPECT_EQ(placed->exchange, c.on_margin_client ? exchanges::KucoinSpotMargin : exchanges::KucoinSpot);
        // The returned order keeps the quantity asked for, 0.123456789, although the body carried
        // the cut size 0.12345678. The symbol likewise comes back as BTC/USDT and not in KuCoin's
        // spelling BTC-USDT.
        EXPECT_EQ(placed->quantity, c.order.quantity);
        EXPECT_EQ(placed->symbol, "BTC/USDT");
    }
    EXPECT_EQ(kucoin.refused_requests(), 0u);
    // The last case asked for TRADE on the margin client; the order must still be held as a margin
    // trade.
    EXPECT_EQ(kucoin.orders().back().trade_type, "MARGIN_TRADE");

    // Without a client id a fresh UUID goes out and comes back as the order's id.
    OrderRequest anonymous = limit_buy("");
    // limit_buy("") sets an id with empty text, so the reset is needed to make the id truly
    // absent.
    anonymous.client_order_id.reset();
    auto placed = run([&] { return spot->place_order(anonymous); });
    ASSERT_TRUE(placed);
    // The id is read from the body that was sent, so comparing it with the returned order shows
    // that both sides hold the same generated value.
    const std::string sent =
        *json::from_str<json::Value>(kucoin.requests("/api/v1/orders").back().body)->find("clientOid")->if_string();
    // A UUID in its usual text form has 32 hex digits and four hyphens, 36 characters.
    EXPECT_EQ(sent.size(), 36u);
    EXPECT_EQ(placed->client_order_id.value, sent);
}

TEST_F(KucoinSpotClientTest, OrdersKucoinCannotTakeAsGivenAreRefusedBeforeSending) {
    auto spot = build<Client>();
    ASSERT_TRUE(spot);
    // The order is taken by value and returned after the change, so each row starts from its own
    // fresh order and no change leaks into another row.
    const auto with = [](OrderRequest order, auto change) {
        change(order);
        return order;
    };
    // The checks of the order's terms are marked as refusals before sending; an extra that does not read is not.
    struct Case {
        OrderRequest order;
        std::string message;
        // Rows about the order's terms rely on this default; the rows with an unreadable extra set
        // it to false.
        bool marked = true;
    };
    // Messages are compared in full, including how numbers are printed: 0.000001 appears as 1e-6
    // and 2e10 as 20000000000.0. The lower-case pair shows that names are not upper-cased on the
    // caller's behalf.
    const Case cases[] = {
        {with(limit_buy("r1"), [](OrderRequest& o) { o.order_type = OrderType::stop_limit(Direction::Up, 31000); }),
         "KucoinSpot does not support order type StopLimit"},
        {with(limit_buy("r2"), [](OrderRequest& o) { o.order_type = OrderType::stop_market(Direction::Down, 29000); }),
         "KucoinSpot does not support order type StopMarket"},
        {with(limit_buy("r4"), [](OrderRequest& o) { o.currency_pair = CurrencyPair("btc", "usdt"); }),
         "This currency pair is invalid: CurrencyPair { base: \"btc\", quote: \"usdt\" }"},
        {limit_buy("r5", 0.000001), "The quantity is invalid: 1e-6, quantity must be greater: 1e-5"},
        {limit_buy("r6", 2e10), "The quantity is invalid: 20000000000.0, quantity must be greater: 1e-5"},
        {with(limit_buy("r7"),
              [](OrderRequest& o) {
                  // Flags are read case-sensitively: "true" is accepted in the order test above,
                  // "TRUE" is not.
                  o.extra_params = ExtraParams{{"iceberg", "TRUE"}};
              }),
         "Unable to parse iceberg value: \"TRUE\", error: ParseBoolError", false},
        {with(limit_buy("r8"),
              [](OrderRequest& o) {
                  // A number is not taken for a flag either, so "1" fails instead of counting as
                  // true.
                  o.extra_params = ExtraParams{{"hidden", "1"}};
              }),
         "Unable to parse hidden value: \"1\", error: ParseBoolError", false},
        {with(limit_buy("r9"),
              [](OrderRequest& o) {
                  // The value must match one of the two names exactly; "MARGIN" is not completed
                  // to MARGIN_TRADE.
                  o.extra_params = ExtraParams{{"tradeType", "MARGIN"}};
              }),
         "Either TRADE OR MARGIN_TRADE, Default is TRADE.", false},
        {with(limit_buy("r10"),
              [](OrderRequest& o) {
                  // Only the case differs from the "CN" that the order test sends with success.
                  o.extra_params = ExtraParams{{"stp", "cn"}};
              }),
         "Invalid stp value: \"cn\", expected one of CN, CO, CB, DC", false},
    };
    // Building the client may itself fetch the symbol list, so the count is taken after it. An
    // equal count after the loop proves that none of the rows reached the network.
    const std::size_t sent = kucoin.requests().size();
    for (const Case& c : cases) {
        auto refused = run([&] { return spot->place_order(c.order); });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), c.message);
        EXPECT_EQ(is_refused_before_sending(refused.error()), c.marked) << c.message;
    }
    EXPECT_EQ(kucoin.requests().size(), sent);
}

// The type of the id in the request picks the route: a ClientOrderId goes to the client-order path
// and an ExchangeOrderId to /api/v1/orders/ followed by the id. Two orders are placed first so
// that each way has its own order to cancel.
TEST_F(KucoinSpotClientTest, CancelsByEitherIdAndEncodesTheIdAsOneSegment) {
    auto spot = build<Client>();
    ASSERT_TRUE(spot);
    auto first = run([&] { return spot->place_order(limit_buy("c1")); });
    auto second = run([&] { return spot->place_order(limit_buy("c2")); });
    ASSERT_TRUE(first && second);

    auto by_client = run([&] { return spot->cancel_order(CancelOrderRequest{std::nullopt, ClientOrderId("c1")}); });
    ASSERT_TRUE(by_client) << by_client.error().message();
    // Cancelling by client id yields both ids, the exchange's one being that of the order placed
    // as c1.
    EXPECT_EQ(by_client->exchange_order_id, first->exchange_order_id);
    EXPECT_EQ(by_client->client_order_id.value, "c1");
    EXPECT_EQ(json::to_string(by_client->orig),
              R"({"order_id":")" + first->exchange_order_id.value + R"(","client_order_id":"c1"})");
    auto by_exchange = run([&] {
        return spot->cancel_order(CancelOrderRequest{std::nullopt, second->exchange_order_id});
    });
    ASSERT_TRUE(by_exchange);
    EXPECT_EQ(by_exchange->exchange_order_id, second->exchange_order_id);
    // Cancelling by exchange id leaves the client id empty; the client does not fill in c2 from
    // the earlier placement.
    EXPECT_EQ(by_exchange->client_order_id.value, "");
    EXPECT_EQ(by_exchange->exchange, exchanges::KucoinSpot);

    // Caller text stays one path segment, signed as sent; an empty or dot id is refused before sending.
    auto odd = run([&] { return spot->cancel_order(CancelOrderRequest{std::nullopt, ClientOrderId("a&b=c/d é")}); });
    EXPECT_FALSE(odd);
    EXPECT_EQ(kucoin.requests().back().target, "/api/v1/order/client-order/a%26b%3Dc%2Fd%20%C3%A9");
    // Counted only now, because the cancel just above did send a request while the ".." below must
    // not. Left as it is, a ".." segment could be resolved to the parent path and so name another
    // route.
    const std::size_t sent = kucoin.requests().size();
    EXPECT_EQ(run([&] {
                  return spot->cancel_order(CancelOrderRequest{std::nullopt, ExchangeOrderId("..")});
              })
                  .error()
                  .message(),
              "Invalid order id: \"..\"");
    EXPECT_EQ(kucoin.requests().size(), sent);

    // An answer naming no cancelled order is a reading failure, never a cancelled order.
    kucoin.fail_next("/api/v1/orders/x1",
                     KucoinFailure{.body = R"({"code":"200000","data":{"cancelledOrderIds":[]}})"});
    // The answer is a 200 with KuCoin's success code, so the status and code cannot reveal the
    // problem; only the empty id list does.
    auto none = run([&] { return spot->cancel_order(CancelOrderRequest{std::nullopt, ExchangeOrderId("x1")}); });
    ASSERT_FALSE(none);
    EXPECT_EQ(exchange_error(none.error())->kind(), ExchangeErrorKind::ParsingError);
    EXPECT_EQ(exchange_error(none.error())->message,
              "Unable to parse cancel order: the list of cancelled order ids is empty");

    // The target expected below holds nothing but the symbol, so the unknown tradeType "X" is
    // dropped and does not fail the call.
    ASSERT_TRUE(run([&] {
        return spot->cancel_all_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"tradeType", "X"}});
    }));
    const auto all = kucoin.requests().back();
    EXPECT_EQ(all.method, "DELETE");
    EXPECT_EQ(all.target, "/api/v1/orders?symbol=BTC-USDT");
    EXPECT_TRUE(all.body.empty());
    // This covers the whole test, so the target with the encoded id was accepted too, even though
    // no order matched it.
    EXPECT_EQ(kucoin.refused_requests(), 0u);
}

// Five spot orders at two a page need three requests, with pages of two, two and one. The later
// parts reuse this list, so the order count and page size set here also decide their expected
// numbers.
TEST_F(KucoinSpotClientTest, OpenOrdersReadEveryPageAndFailOnRepeatsAndBeyondTheCap) {
    for (int i = 0; i < 5; ++i) {
        kucoin.add_order(
            {"id" + std::to_string(i), "c" + std::to_string(i), "BTC-USDT", "buy", "limit", "30000", "0.1", "TRADE"});
    }
    // This order differs from the others in its trade type and must not appear in the spot result,
    // which stays at five.
    kucoin.add_order({"m0", "m0", "BTC-USDT", "buy", "limit", "30000", "0.1", "MARGIN_TRADE"});
    kucoin.set_page_size(2);
    auto spot = build<Client>();
    ASSERT_TRUE(spot);
    auto orders = run([&] {
        // The caller's side is passed on, but currentPage is not: the client does its own paging.
        // The first request names no page and the third names page 3, so the 9 never goes out.
        return spot->get_open_orders(CurrencyPair("BTC", "USDT"), ExtraParams{{"side", "buy"}, {"currentPage", "9"}});
    });
    ASSERT_TRUE(orders) << orders.error().message();
    ASSERT_EQ(orders->size(), 5u);
    // The fifth order comes from the last page, so pages are joined in the order they were read.
    EXPECT_EQ((*orders)[4].exchange_order_id.value, "id4");
    EXPECT_EQ((*orders)[0].client_order_id.value, "c0");
    const auto pages = kucoin.requests("/api/v1/orders");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].target, "/api/v1/orders?side=buy&status=active&symbol=BTC-USDT");
    EXPECT_EQ(support::query_of(pages[2].target).at("currentPage"), "3");
    // Caller text stays one query value, signed as sent.
    ASSERT_TRUE(run([&] { return spot->get_open_orders(std::nullopt, ExtraParams{{"startAt", "1&status=done é"}}); }));
    const auto query = support::query_of(kucoin.requests("/api/v1/orders").back().target);
    EXPECT_EQ(query.at("startAt"), "1%26status%3Ddone%20%C3%A9");
    EXPECT_EQ(query.at("status"), "active");
    EXPECT_EQ(kucoin.refused_requests(), 0u);

    // An empty page ends the list; a page answered twice, and a list beyond the cap, fail saying so.
    const std::string empty =
        R"({"code":"200000","data":{"currentPage":2,"pageSize":2,"totalNum":9,"totalPage":5,"items":[]}})";
    // With after set to 1 the first request gets its normal answer and the second gets this body.
    // The two orders of page one are then the whole result.
    kucoin.fail_next("/api/v1/orders", KucoinFailure{.body = empty, .after = 1});
    EXPECT_EQ(run([&] { return spot->get_open_orders(std::nullopt, std::nullopt); })->size(), 2u);
    // The first page answered again for the second: its orders, whatever page number it names.
    kucoin.answer_again_next("/api/v1/orders");
    // The difference of two below is the first page and its repeat. The client must stop there,
    // with an error and without the orders already read, since a repeated page means that others
    // may be missing.
    const auto asked = kucoin.requests("/api/v1/orders").size();
    auto after_repeat = run([&] { return spot->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(after_repeat);
    EXPECT_EQ(after_repeat.error().message(), "Open orders not read whole: a page repeats one read before");
    EXPECT_EQ(kucoin.requests("/api/v1/orders").size(), asked + 2);

    auto settings_capped = settings();
    // Two pages hold four of the five orders. The call must fail and not hand back those four,
    // because a caller could take a shortened list for the complete one.
    settings_capped.max_open_order_pages = 2;
    auto capped = build<Client>(settings_capped);
    ASSERT_TRUE(capped);
    auto cut = run([&] { return capped->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message(), "Open orders not read whole: more than 2 pages");
}

// Balances are asked for in three ways, which must stay distinct: no list means one request for
// all accounts, a list means one request for each currency, and an empty list means no request.
TEST_F(KucoinSpotClientTest, BalancesPerCurrencyAndTheOrderBook) {
    auto spot = build<Client>();
    ASSERT_TRUE(spot);
    auto all = run([&] { return spot->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(all) << all.error().message();
    ASSERT_EQ(all->size(), 1u);
    EXPECT_EQ((*all)[0].coin, "USDT");
    EXPECT_DOUBLE_EQ((*all)[0].available_balance, 26.66759503);
    // BTC has no account here, so its answer adds nothing and is no error; the single entry is the
    // one for USDT.
    auto named = run([&] { return spot->get_account_balance(std::vector<std::string>{"BTC", "USDT"}, std::nullopt); });
    ASSERT_TRUE(named);
    EXPECT_EQ(named->size(), 1u);
    const auto asked = kucoin.requests("/api/v1/accounts");
    // One request came from the call without names and two from the call with BTC and USDT. The
    // size is asserted before the three elements are indexed.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].target, "/api/v1/accounts?type=trade");
    EXPECT_EQ(asked[1].target, "/api/v1/accounts?currency=BTC&type=trade");
    EXPECT_EQ(asked[2].target, "/api/v1/accounts?currency=USDT&type=trade");
    // An empty list asks for nothing and gets an empty result. Treating it like nullopt would
    // return all balances and raise the count above three.
    EXPECT_TRUE(run([&] { return spot->get_account_balance(std::vector<std::string>{}, std::nullopt); })->empty());
    EXPECT_EQ(kucoin.requests("/api/v1/accounts").size(), 3u);

    auto book = run([&] { return spot->get_order_book_snapshot(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(book) << book.error().message();
    // The book is asked for by KuCoin's symbol, while the snapshot returned carries the pair the
    // caller gave.
    EXPECT_EQ(kucoin.requests().back().target, "/api/v3/market/orderbook/level2?symbol=BTC-USDT");
    EXPECT_EQ(book->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(book->bids.size(), 2u);
    EXPECT_EQ(book->exchange, exchanges::KucoinSpot);
}

// The batch has two levels of outcome: the call as a whole and each entry. One refused order
// leaves the call successful, and entries keep the position of their order, so b2 is found at
// index 1.
TEST_F(KucoinSpotClientTest, ABatchReturnsThePlacedOrdersBesideEachRefusedEntry) {
    auto spot = build<Client>();
    ASSERT_TRUE(spot);
    kucoin.refuse_client_oid("b2");
    auto batch = run([&] { return spot->place_batch_order({limit_buy("b1"), limit_buy("b2"), limit_buy("b3")}); });
    ASSERT_TRUE(batch) << batch.error().message();
    ASSERT_EQ(batch->size(), 3u);
    // Both entries are asserted before they are dereferenced below.
    ASSERT_TRUE((*batch)[0] && (*batch)[2]);
    EXPECT_EQ((*batch)[0]->client_order_id.value, "b1");
    EXPECT_FALSE((*batch)[0]->exchange_order_id.value.empty());
    ASSERT_FALSE((*batch)[1]);
    EXPECT_EQ((*batch)[1].error().message, "Balance insufficient!");
    // The symbol stands once beside the list, and the entry checked below has none of its own.
    // That is why a batch can serve a single pair only.
    const auto body = *json::from_str<json::Value>(kucoin.requests("/api/v1/orders/multi").back().body);
    EXPECT_EQ(*body.find("symbol")->if_string(), "BTC-USDT");
    ASSERT_NE(body.find("orderList")->if_array(), nullptr);  // an array, as KuCoin documents it
    EXPECT_EQ(
        json::to_string(body.find("orderList")->if_array()->front()),
        R"({"clientOid":"b1","price":"30000","side":"buy","size":"0.12345678","timeInForce":"GTC","type":"limit"})");

    const std::size_t sent = kucoin.requests().size();
    OrderRequest eth = limit_buy("b4", 1);
    // The second order breaks the rule of one pair. The message counts from one, so index 1 is
    // reported as order 2.
    eth.currency_pair = CurrencyPair("ETH", "USDT");
    EXPECT_EQ(run([&] {
                  return spot->place_batch_order({limit_buy("b5"), eth});
              })
                  .error()
                  .message(),
              "KucoinSpot places a batch on one pair: order 2 is for CurrencyPair { base: \"ETH\", quote: \"USDT\" }, "
              "the first for CurrencyPair { base: \"BTC\", quote: \"USDT\" }");
    // An empty batch is a success with no entries. The count that follows covers this call and the
    // mixed batch, neither of which may send anything.
    EXPECT_TRUE(run([&] { return spot->place_batch_order({}); })->empty());
    EXPECT_EQ(kucoin.requests().size(), sent);
}

// Faulty answers are fed to each kind of call, and the client must turn them into typed errors.
// Most go to place_order, where the table sets status and body against the kind and the start of
// the message.
TEST_F(KucoinSpotClientTest, KucoinsFailuresBecomeTheirErrors) {
    auto quick = settings();
    // The short limit is for the stalled answer at the end of the test, which runs until this time
    // is up.
    quick.rest.request_timeout = std::chrono::seconds(1);
    auto spot = build<Client>(quick);
    ASSERT_TRUE(spot);
    KN_LOAD_FIXTURE(invalid_sign, "kucoin/common/error.invalid-sign.response.json");
    struct Case {
        KucoinFailure failure;
        ExchangeErrorKind kind;
        // Compared as a prefix, so an empty string accepts whatever text comes and leaves the kind
        // as the check that counts.
        std::string message_start;
    };
    // The same invalid-sign body comes under 400 and 401 and must be Authentication both times. A
    // 403 with HTML and a 429 with no body have no code to read, so there the status alone gives
    // RateLimit.
    const Case cases[] = {
        {{.status = 200, .body = R"({"code":"200001","msg":"Order size below the minimum"})"},
         ExchangeErrorKind::InvalidOrder,
         "Order size below the minimum"},
        {{.status = 400, .body = *invalid_sign}, ExchangeErrorKind::Authentication, "Invalid KC-API-SIGN"},
        {{.status = 401, .body = *invalid_sign}, ExchangeErrorKind::Authentication, ""},
        {{.status = 403, .body = "<html>Forbidden</html>"}, ExchangeErrorKind::RateLimit, ""},
        {{.status = 429, .body = ""}, ExchangeErrorKind::RateLimit, ""},
        {{.status = 200, .body = ""}, ExchangeErrorKind::ParsingError, "Unable to parse order: "},
        {{.status = 200, .body = R"({"code":"200000","data":{"borrowSize":"1"}})"},
         ExchangeErrorKind::ParsingError,
         "Unable to parse order: missing field `order_id`"},
        // An empty id names no order; KuCoin's refusal in a 200 is one, code as text or number, "msg" or none.
        {{.status = 200, .body = R"({"code":"200000","data":{"orderId":"","clientOid":"f1"}})"},
         ExchangeErrorKind::ParsingError,
         "Unable to parse order: empty field `orderId`"},
        {{.status = 200, .body = R"({"code":"400100","data":{"orderId":"1"}})"},
         ExchangeErrorKind::Unknown,
         R"({"code":"400100","data":{"orderId":"1"}})"},
        {{.status = 200, .body = R"({"code":300000,"msg":"Order placement is not allowed"})"},
         ExchangeErrorKind::Unknown,
         "Order placement is not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.body);
        // Armed anew in each turn, just before the order that is to meet it.
        kucoin.fail_next("/api/v1/orders", c.failure);
        auto placed = run([&] { return spot->place_order(limit_buy("f1")); });
        ASSERT_FALSE(placed);
        // The pointer is checked before use because an error need not be an exchange error. The
        // result it was taken from stays in scope while it is read.
        const ExchangeError* error = exchange_error(placed.error());
        ASSERT_NE(error, nullptr) << placed.error().message();
        EXPECT_EQ(error->kind(), c.kind) << error->message;
        EXPECT_TRUE(error->message.starts_with(c.message_start)) << error->message;
    }
    // An HTML 500 is no success, on a cancel-all neither, nor a 200 that is not KuCoin's envelope.
    for (const KucoinFailure& failure :
         {KucoinFailure{.status = 500, .body = "<html>oops</html>"},
          KucoinFailure{.status = 200, .body = "<html>oops</html>"}, KucoinFailure{.status = 200, .body = "{}"}}) {
        // Cancel-all uses the same path as placing an order but with DELETE, and fail_next is
        // keyed by path alone, so the armed answer reaches it as well.
        kucoin.fail_next("/api/v1/orders", failure);
        EXPECT_FALSE(run([&] { return spot->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }))
            << failure.body;
    }
    // An open-order page without its orders is no empty list.
    kucoin.fail_next("/api/v1/orders",
                     KucoinFailure{.body = R"({"code":"200000","data":{"currentPage":1,"pageSize":50,"totalNum":1,)"
                                           R"("totalPage":1}})"});
    // A missing items member differs from an empty one: the paging test takes an empty list as the
    // end, while here the call must fail.
    auto no_items = run([&] { return spot->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(no_items);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(exchange_error(no_items.error())->message.rfind("Unable to parse order: missing field `items`", 0), 0u)
        << no_items.error().message();
    kucoin.fail_next("/api/v1/accounts", KucoinFailure{.status = 500, .body = "<html>oops</html>"});
    auto html = run([&] { return spot->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(html);
    EXPECT_EQ(exchange_error(html.error())->kind(), ExchangeErrorKind::Unknown);
    // With no KuCoin message to quote, the text is built from the status and the raw body.
    EXPECT_EQ(exchange_error(html.error())->message, "status 500, content: <html>oops</html>");
    // A stalled answer ends with the client's time limit.
    kucoin.fail_next("/api/v1/accounts", KucoinFailure{.stall = true});
    auto stalled = run([&] { return spot->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(stalled);
    EXPECT_EQ(exchange_error(stalled.error())->kind(), ExchangeErrorKind::Timeout);
}

TEST_F(KucoinSpotClientTest, ARetryIsSignedAfreshAndSecretsAppearNowhere) {
    // The capture starts before the client is built, so lines logged during construction are
    // searched too.
    platform::log::ScopedCapture capture;
    auto spot = build<Client>();
    ASSERT_TRUE(spot);
    // The dropped answer makes the client try again by itself, so one call leaves two recorded
    // requests.
    kucoin.fault_next("/api/v1/accounts", support::AnswerFault::Drop);
    ASSERT_TRUE(run([&] { return spot->get_account_balance(std::nullopt, std::nullopt); }));
    const auto attempts = kucoin.requests("/api/v1/accounts");
    ASSERT_EQ(attempts.size(), 2u);
    // Equality is allowed because both attempts may fall within the same clock tick. What must not
    // happen is a second attempt with an older time than the first.
    EXPECT_LE(std::stoll(support::header_of(attempts[0], "KC-API-TIMESTAMP")),
              std::stoll(support::header_of(attempts[1], "KC-API-TIMESTAMP")));
    EXPECT_EQ(kucoin.refused_requests(), 0u);

    // One failed and one successful order follow, so that the log lines of both outcomes are in
    // the capture when it is searched.
    kucoin.fail_next("/api/v1/orders", KucoinFailure{.status = 401, .body = R"({"code":"400005","msg":"x"})"});
    EXPECT_FALSE(run([&] { return spot->place_order(limit_buy("s1")); }));
    ASSERT_TRUE(run([&] { return spot->place_order(limit_buy("s2")); }));
    EXPECT_EQ(platform::text::debug(*spot).find("planted"), std::string::npos);
    for (const auto& request : kucoin.requests()) {
        EXPECT_EQ(request.target.find("planted"), std::string::npos);
        EXPECT_EQ(request.body.find("planted"), std::string::npos);
        // Only header values are searched; the name is printed on failure to show which header
        // held the text.
        for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find("planted"), std::string::npos) << name;
    }
    // Without this the search below would also pass on a capture that had recorded nothing.
    EXPECT_GT(capture->count(), 0u);
    EXPECT_EQ(capture->count({.contains = "planted"}), 0u) << capture->report();
}

// Each unsupported operation must return its own error without contacting the exchange. Callers
// may see these texts, so their differing wording, "does not support" against "has yet to
// implement", is pinned as it is.
TEST_F(KucoinSpotClientTest, OperationsKucoinSpotDoesNotOfferFailAtOnce) {
    auto spot = build<Client>();
    ASSERT_TRUE(spot);
    const std::size_t sent = kucoin.requests().size();
    // A default-built request is enough, as the expected error does not depend on its content.
    EXPECT_EQ(run([&] { return spot->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "KucoinSpot does not support replace_order");
    EXPECT_EQ(run([&] { return spot->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "Rest API does not support get open positions!");
    EXPECT_EQ(run([&] { return spot->get_funding_rate(CurrencyPair("BTC", "USDT")); }).error().message(),
              "KucoinSpot has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return spot->replace_batch_order({}); }).error().message(),
              "KucoinSpot has yet to implement replace_batch_order");
    EXPECT_EQ(run([&] { return spot->cancel_batch_order({}); }).error().message(),
              "KucoinSpot has yet to implement cancel_batch_order");
    // One comparison at the end covers all the calls above, since any request from one of them
    // would raise the count.
    EXPECT_EQ(kucoin.requests().size(), sent);
}

}  // namespace
}  // namespace spot_client_test
