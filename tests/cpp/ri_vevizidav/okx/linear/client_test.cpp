/*
 * Drives the OKX linear swap client end to end against the fixture's fake exchange, okx, and
 * checks both sides of a call: the result the caller gets and the exact target or body that went
 * out. Each test builds a client, passes its calls through run, then reads the recorded requests
 * back by path. The recurring subject is units: callers give quantities in the base coin, the wire
 * carries contract counts, and open orders must be converted back. Failures are checked by kind,
 * code and message, and by whether a request was sent at all. Request counts accumulate within a
 * test, so the order of steps matters.
 */
#include "ri_vevizidav/okx/linear/rest/client.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/client_fixture.h"
#include "zq_core/domain/unified_order.h"

namespace linear_client_test {
namespace {

using namespace ri_vevizidav::okx::linear::rest;
using namespace zq_core::domain;
namespace json = platform::json;
using support::OkxFailure;

// Supplies the order shared by the tests; build, run, okx and cache come from the base fixture.
class OkxLinearClientTest : public OkxClientTest<Client> {
protected:
    // The side is never set here, yet the body expected in the placing test says "buy", so these
    // orders rely on the request's default side. The quantity is in the base coin, not in
    // contracts.
    static OrderRequest limit_buy(double qty, std::string pair_base = "BTC") {
        OrderRequest r;
        r.currency_pair = CurrencyPair(std::move(pair_base), "USDT");
        r.order_type = OrderType::limit();
        r.quantity = qty;
        r.price = 25000.0;
        // The id is the same for each order made here. A test that has to tell its orders apart
        // must overwrite it, as the time in force test does.
        r.client_order_id = ClientOrderId("my1");
        return r;
    }
};

TEST_F(OkxLinearClientTest, LoadsSwapInstrumentsOnceThroughTheCacheAndRefusesTestnet) {
    auto first = build();
    // ASSERT rather than EXPECT, because the next lines dereference the result and must not run
    // when the build failed.
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "okx-linear_contract");
    EXPECT_EQ(first->unified_symbol_info().size(), 2u);  // the linear swaps of the list, which holds the inverse too
    ASSERT_EQ(okx.requests("/api/v5/public/instruments").size(), 1u);
    EXPECT_EQ(okx.requests("/api/v5/public/instruments")[0].target, "/api/v5/public/instruments?instType=SWAP");
    EXPECT_EQ(okx.refused_requests(), 0u);

    // The second client shares the fixture's cache with the first, so the request count must stay
    // at 1.
    auto second = build();
    ASSERT_TRUE(second);
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), 1u);  // read from the cache
    auto one = second->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(one);
    // The lookup takes a currency pair but answers with entries keyed by instrument id, so
    // BTC/USDT is found under "BTC-USDT-SWAP".
    EXPECT_EQ(one->at("BTC-USDT-SWAP").symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(second->find_symbol_info(CurrencyPair("XRP", "USDT")).error().message(),
              "Unable to find symbol info for XRP-USDT-SWAP");

    // An unreadable cached list is fetched again and replaced.
    auto key =
        ri_vevizidav::okx::symbol_info_cache_key(ri_vevizidav::okx::ApiType::LinearContract, Environment::Mainnet,
                                                 ri_vevizidav::okx::EndpointKind::Rest, "symbol_info");
    // The key must be the very one the client uses, made of API type, environment, endpoint kind
    // and name. With another key the good entry would survive and the count below would stay at 1
    // instead of reaching 2.
    ASSERT_TRUE(cache->set(*key, "{not json"));
    ASSERT_TRUE(build());
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), 2u);

    // Testnet is refused before the instrument list is asked for: the count is still 2 afterwards.
    auto testnet = build(Environment::Testnet);
    ASSERT_FALSE(testnet);
    EXPECT_EQ(testnet.error().message(), "Testnet is not supported on OKX");
    EXPECT_EQ(okx.requests("/api/v5/public/instruments").size(), 2u);
}

TEST_F(OkxLinearClientTest, PlacesAmendsListsAndCancelsOrders) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest request = limit_buy(0.3, "ETH");
    // One take profit price fills two fields of the body, tpOrdPx and tpTriggerPx, both "26000".
    request.extra_params = ExtraParams{{"takeProfitPrice", "26000"}};
    auto placed = run([&] { return client->place_order(request); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->client_order_id.value, "my1");
    // The placed order names the pair as "ETH/USDT", while the same order read from the open list
    // below carries the instrument id. Code comparing the two symbols must allow for that.
    EXPECT_EQ(placed->symbol, "ETH/USDT");
    EXPECT_EQ(placed->quantity, 0.3);
    auto sent = okx.requests("/api/v5/trade/order");
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared, so key order counts: the keys are in alphabetical order. 0.3 ETH
    // goes out as sz "3", a contract being 0.1 ETH, the price 25000.0 is written without a
    // fraction, and tdMode is "cross" although the request names no margin mode.
    EXPECT_EQ(sent[0].body,
              R"({"clOrdId":"my1","instId":"ETH-USDT-SWAP","ordType":"limit","px":"25000","side":"buy","sz":"3",)"
              R"("tdMode":"cross","tpOrdPx":"26000","tpTriggerPx":"26000"})");

    // Open orders come back in the unit they were placed in.
    auto open = run([&] { return client->get_open_orders(CurrencyPair("ETH", "USDT"), std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    // The exchange holds 3 contracts; 3 x 0.1 gives 0.3 ETH again. The comparison allows for
    // rounding because the value went through a division and a multiplication.
    EXPECT_DOUBLE_EQ(*(*open)[0].quantity, 0.3);
    EXPECT_EQ((*open)[0].symbol, "ETH-USDT-SWAP");
    EXPECT_EQ(okx.requests("/api/v5/trade/orders-pending")[0].target,
              "/api/v5/trade/orders-pending?instId=ETH-USDT-SWAP&instType=SWAP");

    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("ETH", "USDT");
    // The order is amended by its exchange id, so the body has ordId and no clOrdId. The new size
    // is converted like a placed one: 0.5 ETH becomes newSz "5".
    amend.order_id = placed->exchange_order_id;
    amend.quantity = 0.5;
    amend.price = 24000;
    auto amended = run([&] { return client->replace_order(amend); });
    ASSERT_TRUE(amended) << amended.error().message();
    EXPECT_EQ(
        okx.requests("/api/v5/trade/amend-order")[0].body,
        R"({"instId":"ETH-USDT-SWAP","newPx":"24000","newSz":"5","ordId":")" + placed->exchange_order_id.value + "\"}");

    CancelOrderRequest cancel;
    cancel.currency_pair = CurrencyPair("ETH", "USDT");
    // order_id takes either kind of id, and its type picks the field sent: a ClientOrderId goes
    // out as clOrdId. The answer still has to yield the exchange id, which is compared with the
    // one from placing.
    cancel.order_id = ClientOrderId("my1");
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange_order_id, placed->exchange_order_id);
    EXPECT_EQ(okx.requests("/api/v5/trade/cancel-order")[0].body, R"({"clOrdId":"my1","instId":"ETH-USDT-SWAP"})");
    EXPECT_EQ(okx.open_order_count(), 0u);

    // Cancelling it again: OKX refuses that order alone (code 1, the item's sCode), which is the call's error.
    auto again = run([&] { return client->cancel_order(cancel); });
    ASSERT_FALSE(again);
    // exchange_error gives a null pointer when the error is not an exchange error, so this check
    // must come before the dereferences below.
    ASSERT_NE(exchange_error(again.error()), nullptr);
    EXPECT_EQ(exchange_error(again.error())->kind(), ExchangeErrorKind::OrderNotFound);
    EXPECT_EQ(exchange_error(again.error())->code, 51400);
    EXPECT_EQ(exchange_error(again.error())->message,
              "Order cancellation failed as the order has been filled, canceled or does not exist");
    // Still 0 after the refused second cancel: this counter does not include orders the exchange
    // turns down for their own sake.
    EXPECT_EQ(okx.refused_requests(), 0u);
}

// OKX names a limit order's time in force by its order type; the stand-in refuses the types OKX does not document.
// Each order reads back as the limit order it was placed as, a post-only one among them.
// BTC-USDT-SWAP: a contract of 0.01 BTC, traded in lots of 0.01 contract ("lotSz"): sizes are cut to the lot, not
// to whole contracts.
TEST_F(OkxLinearClientTest, ContractCountsAreCutToTheInstrumentsLot) {
    auto client = build();
    ASSERT_TRUE(client);
    // Quantity in BTC beside the size expected on the wire, which is quantity / 0.01 cut down to
    // two decimals. 0.053799 gives 5.3799 and must become 5.37; rounding to the nearest lot would
    // give 5.38 and buy more than was asked. 0.005 gives half a contract, which a cut to whole
    // contracts would turn into 0.
    for (const auto& [quantity, sent] : std::vector<std::pair<double, std::string>>{
             {0.0537, "5.37"}, {0.005, "0.5"}, {0.053799, "5.37"}, {0.05, "5"}}) {
        auto placed = run([&] { return client->place_order(limit_buy(quantity)); });
        ASSERT_TRUE(placed) << quantity << ": " << placed.error().message();
        const auto body = okx.requests("/api/v5/trade/order").back().body;
        // The closing quote is part of the search text, so "5" cannot match the start of "5.37".
        EXPECT_NE(body.find(R"("sz":")" + sent + "\""), std::string::npos) << quantity << ": " << body;
    }
}

TEST_F(OkxLinearClientTest, LimitOrdersGoOutAsOkxsOrderTypeOfTheirTimeInForceAndReadBack) {
    auto client = build();
    ASSERT_TRUE(client);
    // post_only is a flag separate from the time in force: the last two cases reach the same order
    // type by either route.
    struct Case {
        TimeInForce time_in_force;
        bool post_only;
        std::string ord_type;
    };
    const std::vector<Case> cases = {{TimeInForce::GTC, false, "limit"},
                                     {TimeInForce::IOC, false, "ioc"},
                                     {TimeInForce::FOK, false, "fok"},
                                     {TimeInForce::GTC, true, "post_only"},
                                     {TimeInForce::PostOnly, false, "post_only"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        OrderRequest request = limit_buy(0.3);
        request.time_in_force = cases[i].time_in_force;
        request.post_only = cases[i].post_only;
        // The case index is put into the client order id so that the orders read back can be
        // matched to their cases whatever order they are listed in.
        request.client_order_id = ClientOrderId("tif" + std::to_string(i));
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_TRUE(placed) << placed.error().message() << " " << cases[i].ord_type;
        const std::string body = okx.requests("/api/v5/trade/order").back().body;
        // Looks for ordType directly followed by px, which works because the body's keys are
        // sorted. It also proves that the price is sent with each of these types.
        EXPECT_NE(body.find(R"("ordType":")" + cases[i].ord_type + R"(","px":"25000")"), std::string::npos) << body;
    }
    auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), cases.size());
    for (const auto& order : *open) {
        // Drops the three letters of "tif": "tif4" gives 4, the index of the case. The bound is
        // checked before the index is used.
        const std::size_t i = std::stoul(order.client_order_id.value.substr(3));  // OKX lists the newest first
        ASSERT_LT(i, cases.size());
        // The wire has one name, "post_only", for both ways of asking, so a GTC order with the
        // flag set reads back as PostOnly and not as GTC.
        const TimeInForce read_back = cases[i].post_only ? TimeInForce::PostOnly : cases[i].time_in_force;
        EXPECT_EQ(order.order_type, OrderType::limit()) << cases[i].ord_type;
        EXPECT_EQ(order.time_in_force, read_back) << cases[i].ord_type;
    }
    EXPECT_EQ(okx.refused_requests(), 0u);
}

// OKX answers at most 100 pending orders a page, the newest first: 105 come back whole, the second page asked for
// the orders "after" the first page's last; the caller's own paging gets its one page.
TEST_F(OkxLinearClientTest, OpenOrdersAreReadWholePageAfterPage) {
    auto client = build();
    ASSERT_TRUE(client);
    // The orders are put straight into the fake exchange, so no placing requests are involved.
    okx.add_open_orders("BTC-USDT-SWAP", 105);
    auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 105u);
    std::set<std::string> ids;
    for (const auto& order : *open) ids.insert(order.exchange_order_id.value);
    // A set of 105 ids shows that no order was repeated where the two pages meet; the size check
    // above could not tell.
    EXPECT_EQ(ids.size(), 105u);
    const auto pages = okx.requests("/api/v5/trade/orders-pending");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].target, "/api/v5/trade/orders-pending?instType=SWAP");
    // Index 99 is the last of the first 100 orders, and its id is the cursor for the second page.
    // That page holds the remaining 5.
    EXPECT_EQ(pages[1].target,
              "/api/v5/trade/orders-pending?after=" + (*open)[99].exchange_order_id.value + "&instType=SWAP");

    // A cursor from the caller switches off the reading of further pages. The total goes from the
    // 2 requests above to 3.
    auto callers = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"after", "1100"}}); });
    ASSERT_TRUE(callers) << callers.error().message();
    EXPECT_EQ(callers->size(), 99u);  // the orders older than 1100, one request
    EXPECT_EQ(okx.requests("/api/v5/trade/orders-pending").size(), 3u);
}

TEST_F(OkxLinearClientTest, BatchesReportRefusedEntriesBesideThePlacedOnes) {
    auto client = build();
    ASSERT_TRUE(client);
    // Makes the exchange turn down the middle entry alone, which shows whether outcomes keep the
    // order of the requests.
    okx.refuse_instrument("ETH-USDT-SWAP");
    std::vector<OrderRequest> requests{limit_buy(0.05), limit_buy(0.3, "ETH"), limit_buy(0.02)};
    auto outcomes = run([&] { return client->place_batch_order(requests); });
    // Two layers of result: the outer one says the batch call itself worked, the inner ones tell
    // what became of each order. A caller who checks just the outer one would miss the refused ETH
    // order.
    ASSERT_TRUE(outcomes) << outcomes.error().message();
    ASSERT_EQ(outcomes->size(), 3u);
    EXPECT_TRUE((*outcomes)[0]);
    ASSERT_FALSE((*outcomes)[1]);
    EXPECT_EQ((*outcomes)[1].error().kind(), ExchangeErrorKind::InsufficientFunds);
    EXPECT_EQ((*outcomes)[1].error().code, 51008);
    EXPECT_TRUE((*outcomes)[2]);
    EXPECT_EQ(okx.open_order_count(), 2u);

    std::vector<CancelOrderRequest> cancels(2);
    cancels[0].currency_pair = CurrencyPair("BTC", "USDT");
    cancels[0].order_id = (*outcomes)[0]->exchange_order_id;
    cancels[1].currency_pair = CurrencyPair("BTC", "USDT");
    // An id the exchange does not know, so the second cancel fails beside the first one, which
    // succeeds.
    cancels[1].order_id = ExchangeOrderId("404");
    auto cancelled = run([&] { return client->cancel_batch_order(cancels); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    ASSERT_EQ(cancelled->size(), 2u);
    EXPECT_TRUE((*cancelled)[0]);
    EXPECT_FALSE((*cancelled)[1]);
    EXPECT_EQ(okx.refused_requests(), 0u);
}

TEST_F(OkxLinearClientTest, RefusedRequestsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    // Taken after the build, which may itself fetch the instrument list. The comparison further
    // down then covers just the calls in between.
    const std::size_t before = okx.requests().size();
    OrderRequest unknown = limit_buy(1, "XRP");
    EXPECT_EQ(run([&] { return client->place_order(unknown); }).error().message(),
              "This currency pair is invalid: CurrencyPair { base: \"XRP\", quote: \"USDT\" }");
    // Below the smallest lot: 0.00001 BTC is 0.001 contract, under the lot and minimum of 0.01.
    std::vector<OrderRequest> batch{limit_buy(0.05), limit_buy(0.00001)};
    // One bad entry fails the whole batch before anything is sent, so the valid 0.05 order is not
    // placed either. This differs from a refusal by the exchange, which is reported per entry.
    EXPECT_EQ(run([&] { return client->place_batch_order(batch); }).error().message(),
              "The quantity is invalid: 1e-5, one contract value is: 0.01, so quantity must be greater than: 0.01");
    CancelOrderRequest no_pair;
    EXPECT_EQ(run([&] { return client->cancel_order(no_pair); }).error().message(), "Currency pair is required");
    // This call and the two after it are answered by the client itself with a fixed message,
    // without a request.
    EXPECT_EQ(
        run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }).error().message(),
        "OKX has no [cancel_all_orders]");
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "okx_linear API does not support get open positions yet!");
    EXPECT_EQ(run([&] { return client->get_order_book_snapshot(std::nullopt, std::nullopt); }).error().message(),
              "OkxLinear does not support get_order_book_snapshot");
    struct Limit {
        std::string value, message;
    };
    // The text is parsed first and range checked second: "101" parses and then breaks the range of
    // 1 to 100, while "256" already fails to parse as too large. The messages are compared by
    // their beginning.
    for (const Limit& l : std::vector<Limit>{{"0", "Invalid limit request params input, must within 1 to 100!"},
                                             {"101", "Invalid limit request params input, must within 1 to 100!"},
                                             {"256", "Unable to parse limit value: \"256\", error: number too large"},
                                             {" 5", "Unable to parse limit value: \" 5\", error: invalid digit"},
                                             {"", "Unable to parse limit value: \"\", error: cannot parse"}}) {
        auto refused = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", l.value}}); });
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().message().starts_with(l.message)) << refused.error().message();
    }
    EXPECT_EQ(okx.requests().size(), before);
    // Accepted limits are sent as written, and caller text cannot add parameters.
    auto listed = run([&] {
        // "+05" parses as 5 and is accepted, but goes out as typed with the plus sign escaped to
        // %2B. In the cursor, & becomes %26 and = becomes %3D, so the text stays one value and
        // cannot become a second instType.
        return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "+05"}, {"after", "1&instType=SPOT"}});
    });
    ASSERT_TRUE(listed) << listed.error().message();
    EXPECT_EQ(okx.requests("/api/v5/trade/orders-pending").back().target,
              "/api/v5/trade/orders-pending?after=1%26instType%3DSPOT&instType=SWAP&limit=%2B05");
}

TEST_F(OkxLinearClientTest, BalanceAndFundingFromRecordedBodies) {
    auto client = build();
    ASSERT_TRUE(client);
    std::vector<std::string> coins{"BTC", "ETH"};
    auto balances = run([&] { return client->get_account_balance(coins, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    EXPECT_FALSE(balances->empty());
    // The coins are joined by a plain comma, which is not escaped here. Without a coin list the
    // parameter is left out altogether, as the second request shows.
    EXPECT_EQ(okx.requests("/api/v5/account/balance")[0].target, "/api/v5/account/balance?ccy=BTC,ETH");
    auto all = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(all);
    EXPECT_EQ(okx.requests("/api/v5/account/balance")[1].target, "/api/v5/account/balance");

    // One call makes two requests: the rate comes from funding-rate and the mark price from
    // mark-price. No index price is filled in, so that field must stay empty instead of holding a
    // zero.
    auto rate = run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USDT")); });
    ASSERT_TRUE(rate) << rate.error().message();
    EXPECT_EQ(rate->mark_price, 84230.5);
    EXPECT_FALSE(rate->index_price);
    EXPECT_DOUBLE_EQ(rate->funding_rate, 0.0000182221218054);
    EXPECT_EQ(okx.requests("/api/v5/public/funding-rate")[0].target,
              "/api/v5/public/funding-rate?instId=BTC-USDT-SWAP");
    EXPECT_EQ(okx.requests("/api/v5/public/mark-price")[0].target,
              "/api/v5/public/mark-price?instId=BTC-USDT-SWAP&instType=SWAP");
    EXPECT_EQ(okx.refused_requests(), 0u);
}

TEST_F(OkxLinearClientTest, ScriptedFailuresBecomeErrorsNeverCrashesOrHangs) {
    auto client = build();
    ASSERT_TRUE(client);
    // A scripted answer, the error kind it must turn into, and the text the message must begin
    // with.
    struct Case {
        OkxFailure failure;
        ExchangeErrorKind kind;
        std::string message_start;
    };
    // What decides the kind differs by case. With code 1 the item's sCode wins when there is one:
    // 51008 gives InsufficientFunds, while code 1 without items stays Unknown and keeps the outer
    // message. A 503, an HTML page or a stalled connection gives MaybeSent, since the order may
    // exist all the same; a caller must look it up before placing again. A code 0 answer without a
    // usable order is a ParsingError.
    const std::vector<Case> cases = {
        {{.code = 50011, .msg = "Too Many Requests"}, ExchangeErrorKind::RateLimit, ""},
        {{.code = 1,
          .msg = "All operations failed",
          .data_json = R"([{"ordId":"","clOrdId":"my1","tag":"",)"
                       R"("sCode":"51008","sMsg":"Insufficient"}])"},
         ExchangeErrorKind::InsufficientFunds,
         "Insufficient"},
        {{.code = 1, .msg = "All operations failed"}, ExchangeErrorKind::Unknown, "All operations failed"},
        {{.status = 401, .raw_body = R"({"code":"50113","msg":"Invalid Sign"})"},
         ExchangeErrorKind::Authentication,
         ""},
        {{.status = 429, .raw_body = ""}, ExchangeErrorKind::RateLimit, ""},
        // Answers that do not say what became of the order.
        {{.status = 503, .raw_body = "busy"}, ExchangeErrorKind::MaybeSent, "POST request, request_id: "},
        {{.raw_body = "<html>gateway</html>"}, ExchangeErrorKind::MaybeSent, "POST request, request_id: "},
        {{.raw_body = ""}, ExchangeErrorKind::MaybeSent, "POST request, request_id: "},
        {{.code = 0, .data_json = "[]"}, ExchangeErrorKind::ParsingError, "Unable to parse order: "},
        {{.code = 0, .data_json = "{}"}, ExchangeErrorKind::ParsingError, R"(Unable to parse order: Error(")"},
        {{.stall = true}, ExchangeErrorKind::MaybeSent, "POST request, request_id: "},
    };
    for (const auto& c : cases) {
        // A scripted failure is used up by the next request to that path, so it has to be set anew
        // for each case.
        okx.fail_next("/api/v5/trade/order", c.failure);
        auto placed = run([&] { return client->place_order(limit_buy(0.05)); });
        ASSERT_FALSE(placed);
        const ExchangeError* error = exchange_error(placed.error());
        ASSERT_NE(error, nullptr) << placed.error().message();
        EXPECT_EQ(error->kind(), c.kind) << error->debug();
        EXPECT_TRUE(error->message.starts_with(c.message_start)) << error->message;
    }
    // A list answer whose data is empty is an empty list, not an error.
    okx.fail_next("/api/v5/trade/orders-pending", OkxFailure{});
    // The same empty data that is a parsing error when placing is a valid answer here, because
    // having no open orders is normal.
    auto none = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(OkxLinearClientTest, SecretsAppearInNoLogDebugFormOrRequestText) {
    // Must be created before the client, so that what is logged while building is captured too.
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    // The refused order comes first so that logging on the failure path is searched as well; the
    // later order covers the path that succeeds.
    okx.fail_next("/api/v5/trade/order", OkxFailure{.status = 401, .raw_body = R"({"code":"50113","msg":"x"})"});
    EXPECT_FALSE(run([&] { return client->place_order(limit_buy(0.05)); }));
    const std::string shown = platform::text::debug(*client);
    EXPECT_EQ(shown.find("planted"), std::string::npos);
    ASSERT_TRUE(run([&] { return client->place_order(limit_buy(0.05)); }));
    for (const auto& request : okx.requests()) {
        EXPECT_EQ(request.target.find("planted"), std::string::npos);
        EXPECT_EQ(request.body.find("planted"), std::string::npos);
        for (const auto& [name, value] : request.headers) {
            // OKX requires the passphrase itself in this header, so it is the one place where the
            // marker text may appear. The other headers, the targets and the bodies must not
            // contain it.
            if (name != "OK-ACCESS-PASSPHRASE") {
                EXPECT_EQ(value.find("planted"), std::string::npos) << name;
            }
        }
    }
    // Without this check the next one would also pass if nothing had been captured.
    EXPECT_GT(capture->count(), 0u);
    EXPECT_EQ(capture->count({.contains = "planted"}), 0u) << capture->report();
}

}  // namespace
}  // namespace linear_client_test
