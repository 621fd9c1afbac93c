#include "ri_vevizidav/okx/option/rest/client.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/okx/client_fixture.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/unified_order.h"

namespace option_client_test {
namespace {

using namespace ri_vevizidav::okx::option::rest;
using namespace zq_core::domain;
namespace json = platform::json;
using support::OkxFailure;

constexpr std::string_view instruments_path = "/api/v5/public/instruments";

// Adds to the shared client fixture what option tests need: a build for the mainnet, parameters
// naming one BTC call, and a ready limit order on it.
class OkxOptionClientTest : public OkxClientTest<Client> {
protected:
    // Has its own suffix: a swap list is kept under "aws.okx.com_symbol_info", and the two must
    // not be taken for each other in a shared cache.
    const std::string cache_key = "aws.okx.com_option_symbol_info";
    const std::string underlying_alone =
        "OkxOption orders name one option: BTC/USD names its underlying alone; name the option by "
        "option_delivery_date, option_price and option_type, or by the pair its position carries";

    // Hides the base fixture's build, so the inner call has to be qualified to reach that one.
    // Without an id the client takes its default, "okx-option".
    Result<Client> build(std::optional<std::string> client_id = std::nullopt) {
        return OkxClientTest::build(Environment::Mainnet, std::move(client_id));
    }

    // The date is in milliseconds since the epoch: 1719561600000 is 28 June 2024, 08:00 UTC, which
    // becomes "240628" in the instrument id, and "call" becomes "C".
    static ExtraParams call_params() {
        return ExtraParams{
            {"option_delivery_date", "1719561600000"}, {"option_price", "60000"}, {"option_type", "call"}};
    }

    // The quantity is in BTC, not in contracts: 0.03 is sent as 3. The three option parameters are
    // included, since the pair alone would be refused.
    static OrderRequest limit_buy(double qty, std::string client_id = "opt1") {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USD");
        r.order_type = OrderType::limit();
        r.quantity = qty;
        r.price = 0.05;
        r.client_order_id = ClientOrderId(std::move(client_id));
        r.extra_params = call_params();
        return r;
    }

    // Targets in the order they were received, repeats and requests answered with an error
    // included, so its size counts attempts and not successes.
    std::vector<std::string> instrument_targets() const {
        std::vector<std::string> out;
        for (const auto& r : okx.requests(instruments_path)) out.push_back(r.target);
        return out;
    }
};

// Takes one cache through three states, empty, filled and unreadable, and follows the count of
// instrument requests from 2 through 2 to 4.
TEST_F(OkxOptionClientTest, LoadsBothFamiliesInOrderAndKeepsTheMergedListInTheCache) {
    // Has to exist before the client is built, because the messages checked below are logged
    // during the build.
    platform::log::ScopedCapture capture;
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "okx-option");
    const std::vector<std::string> targets = {
        "/api/v5/public/instruments?instFamily=BTC-USD&instType=OPTION",
        "/api/v5/public/instruments?instFamily=ETH-USD&instType=OPTION",
    };
    EXPECT_EQ(instrument_targets(), targets);
    // Each request's full address is logged at INFO before it goes out.
    std::vector<std::string> logged;
    for (const auto& event : capture.sink().matching(
             {.level = platform::log::Level::Info, .target = "ri_vevizidav::okx::option::rest::client"})) {
        // Other INFO messages may share this target, so only the address lines are kept for the
        // exact comparison.
        if (event.message.starts_with("Base url: ")) logged.push_back(event.message);
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"Base url: " + okx.origin() + targets[0],
                                                "Base url: " + okx.origin() + targets[1]}));
    EXPECT_EQ(okx.refused_requests(), 0u);
    // Two BTC options and one ETH option, merged into one list.
    EXPECT_EQ(first->unified_symbol_info().size(), 3u);
    EXPECT_EQ(first->symbol_info().size(), 3u);
    auto cached = cache->get(cache_key);
    // Two questions in one: whether the cache could be read, and whether it holds anything under
    // the key.
    ASSERT_TRUE(cached && *cached);
    // The merged list is stored in the shape of a single exchange answer, so it reads with the
    // type used for one response. The BTC options come first and the ETH option last, following
    // the order of the requests.
    auto merged =
        json::from_str<ri_vevizidav::okx::models::Response<ri_vevizidav::okx::models::SymbolInfoResult>>(**cached);
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->result.size(), 3u);
    EXPECT_EQ(merged->result[0].instrument_id, "BTC-USD-240628-60000-C");
    EXPECT_EQ(merged->result[2].instrument_id, "ETH-USD-240628-3500-C");

    // A filled cache: nothing is asked.
    auto second = build("mine");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->client_id(), "mine");
    // Still the two requests of the first build.
    EXPECT_EQ(okx.requests(instruments_path).size(), 2u);
    EXPECT_EQ(second->unified_symbol_info().size(), 3u);

    // A cached text that does not read is fetched again and replaced.
    ASSERT_TRUE(cache->set(cache_key, "x"));
    ASSERT_TRUE(build());
    // Both families are asked again, 2 + 2 = 4, not just one.
    EXPECT_EQ(okx.requests(instruments_path).size(), 4u);
    EXPECT_NE(**cache->get(cache_key), "x");
}

// Half a list must never reach the cache: the next build would take it for the whole and not know
// the ETH options.
TEST_F(OkxOptionClientTest, AFailingSecondFamilyCachesNothing) {
    // The filter on the target is needed because the BTC family is asked first and would otherwise
    // receive the failure.
    okx.fail_next(std::string(instruments_path),
                  OkxFailure{.code = 50026, .msg = "System error", .when_target_has = "ETH-USD"});
    auto failed = build();
    ASSERT_FALSE(failed);
    ASSERT_NE(exchange_error(failed.error()), nullptr);
    EXPECT_EQ(exchange_error(failed.error())->code, 50026);
    EXPECT_EQ(instrument_targets().size(), 2u);
    // The read itself succeeds and finds nothing; the inner optional is what is tested.
    EXPECT_FALSE(*cache->get(cache_key));
    // A swap list of a shared cache is not read as options.
    ASSERT_TRUE(cache->set("aws.okx.com_symbol_info", R"({"code":"0","msg":"","data":[]})"));
    ASSERT_TRUE(build());
    EXPECT_EQ(instrument_targets().size(), 4u);
}

TEST_F(OkxOptionClientTest, LooksOptionsUpByTheirParameters) {
    auto client = build();
    ASSERT_TRUE(client);
    auto all = client->find_symbol_info(std::nullopt);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
    auto one = client->find_symbol_info(CurrencyPair("BTC", "USD"), call_params());
    ASSERT_TRUE(one) << one.error().message();
    EXPECT_EQ(one->size(), 1u);
    // The result is keyed by instrument id, so the parameters must have been turned into exactly
    // this name.
    EXPECT_EQ(one->at("BTC-USD-240628-60000-C").option_info->option_type, OptionType::Call);
    // The underlying alone names no option: refused, naming what it lacks, never looked up under a name of empty
    // parts.
    EXPECT_EQ(client->find_symbol_info(CurrencyPair("BTC", "USD")).error().message(), underlying_alone);
    // A type that is not recognised leaves the last part of the id empty, so the lookup fails on a
    // name ending in a dash and the message shows which part went wrong.
    ExtraParams typo = call_params();
    typo["option_type"] = "cal";
    EXPECT_EQ(client->find_symbol_info(CurrencyPair("BTC", "USD"), typo).error().message(),
              "Unable to find symbol info for BTC-USD-240628-60000-");
}

// Follows one order through its life, so each step relies on the one before: the amendment uses
// the exchange id from placing, and the cancellation finds the order by its client id.
TEST_F(OkxOptionClientTest, PlacesAmendsListsAndCancelsOneOrder) {
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    // Quantities are in the underlying, as the trading rules are: 0.03 BTC is 3 contracts of 0.01.
    OrderRequest request = limit_buy(0.03);
    auto placed = run([&] { return client->place_order(request); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->symbol, "BTC-USD-240628-60000-C");
    EXPECT_EQ(placed->client_order_id.value, "opt1");
    EXPECT_EQ(placed->quantity, 0.03);
    auto sent = okx.requests("/api/v5/trade/order");
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared: keys in alphabetical order, price and size as text, and "cross"
    // as the trade mode although the request sets none.
    EXPECT_EQ(sent[0].body,
              R"({"clOrdId":"opt1","instId":"BTC-USD-240628-60000-C","ordType":"limit","px":"0.05","side":"buy",)"
              R"("sz":"3","tdMode":"cross"})");

    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), call_params()); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ((*open)[0].symbol, "BTC-USD-240628-60000-C");
    EXPECT_EQ((*open)[0].quantity, 0.03);
    EXPECT_EQ(okx.requests("/api/v5/trade/orders-pending")[0].target,
              "/api/v5/trade/orders-pending?instId=BTC-USD-240628-60000-C&instType=OPTION");

    // The same quantity amended: the same contract count.
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USD");
    amend.order_id = placed->exchange_order_id;
    // With both ids given, the exchange id identifies the order and this one does not appear in
    // the body.
    amend.client_order_id = ClientOrderId("ignored");
    amend.quantity = 0.03;
    // Zero is a price like any other here: it is sent as "newPx":"0" and not dropped as if unset.
    amend.price = 0;
    amend.extra_params = call_params();
    auto amended = run([&] { return client->replace_order(amend); });
    ASSERT_TRUE(amended) << amended.error().message();
    // An amendment answers with the pair, whereas placing answers with the instrument id.
    EXPECT_EQ(amended->symbol, "BTC/USD");
    EXPECT_EQ(okx.requests("/api/v5/trade/amend-order")[0].body,
              R"({"instId":"BTC-USD-240628-60000-C","newPx":"0","newSz":"3","ordId":")" +
                  placed->exchange_order_id.value + "\"}");

    CancelOrderRequest cancel;
    cancel.currency_pair = CurrencyPair("BTC", "USD");
    // The order id holds either kind of id, and the kind decides the key that is sent: "clOrdId"
    // for this one, "ordId" for an exchange id.
    cancel.order_id = ClientOrderId("opt1");
    cancel.extra_params = call_params();
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    // Only the client id was sent, so the exchange id must come from the answer.
    EXPECT_EQ(cancelled->exchange_order_id, placed->exchange_order_id);
    EXPECT_FALSE(cancelled->symbol);
    EXPECT_EQ(okx.requests("/api/v5/trade/cancel-order")[0].body,
              R"({"clOrdId":"opt1","instId":"BTC-USD-240628-60000-C"})");
    EXPECT_EQ(okx.open_order_count(), 0u);

    // An option the client does not know is still cancelled by name; OKX's verdict on it is the call's error.
    cancel.extra_params =
        ExtraParams{{"option_delivery_date", "1719561600000"}, {"option_price", "1"}, {"option_type", "p"}};
    auto unknown = run([&] { return client->cancel_order(cancel); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(okx.requests("/api/v5/trade/cancel-order")[1].body,
              R"({"clOrdId":"opt1","instId":"BTC-USD-240628-1-P"})");
    ASSERT_NE(exchange_error(unknown.error()), nullptr);
    EXPECT_EQ(exchange_error(unknown.error())->code, 51400);
    EXPECT_EQ(okx.refused_requests(), 0u);
    EXPECT_TRUE(capture.sink().logged({.contains = "Raw response from [place_order]"}));
    EXPECT_FALSE(capture.sink().logged({.contains = "planted"}));
}

// A limit order is bounded by the option's maximum limit size ("maxLmtSz" 10000 contracts: 100 BTC), a market order by
// its maximum market size ("maxMktSz" 5000: 50 BTC); the trading rules' largest quantity is the limit order's.
TEST_F(OkxOptionClientTest, LimitOrdersAreBoundedByTheLimitSizeMarketOrdersByTheMarketSize) {
    auto client = build();
    ASSERT_TRUE(client);
    auto rules = client->find_symbol_info(CurrencyPair("BTC", "USD"), call_params());
    ASSERT_TRUE(rules) << rules.error().message();
    // The 10000 contracts at 0.01 BTC each.
    EXPECT_DOUBLE_EQ(rules->at("BTC-USD-240628-60000-C").max_qty, 100);

    // 60 BTC lies between the two bounds, 50 and 100, so the same quantity must pass as a limit
    // order and fail as a market order.
    auto placed = run([&] { return client->place_order(limit_buy(60, "opt-60")); });
    ASSERT_TRUE(placed) << placed.error().message();
    const auto sent = okx.requests("/api/v5/trade/order");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find(R"("sz":"6000")"), std::string::npos) << sent[0].body;

    OrderRequest market = limit_buy(60, "opt-m60");
    market.order_type = OrderType::market();
    auto refused = run([&] { return client->place_order(market); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "The quantity is invalid: 60, quantity must be within: 0.01, and: 50");
    // A single lot above the limit order's bound. The lower bound in both messages, 0.01, is one
    // contract.
    EXPECT_EQ(run([&] { return client->place_order(limit_buy(100.01, "opt-big")); }).error().message(),
              "The quantity is invalid: 100.01, quantity must be within: 0.01, and: 100");
    // Only the accepted order was sent; both bounds are checked before anything goes out.
    EXPECT_EQ(okx.requests("/api/v5/trade/order").size(), 1u);
}

// Open orders by a pair that names no option ask for its family ("instFamily"), never an instrument id of empty parts;
// extras that name an option badly are refused before sending.
TEST_F(OkxOptionClientTest, OpenOrdersOfAPairAloneAskForItsFamily) {
    auto client = build();
    ASSERT_TRUE(client);
    // Gives the family an open order to list, so that the answer below is not empty for the wrong
    // reason.
    ASSERT_TRUE(run([&] { return client->place_order(limit_buy(0.03)); }));
    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ((*open)[0].symbol, "BTC-USD-240628-60000-C");
    const auto asked = okx.requests("/api/v5/trade/orders-pending");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].target, "/api/v5/trade/orders-pending?instFamily=BTC-USD&instType=OPTION");
    // One of the three parameters is neither a full name nor none at all. It is refused instead of
    // being widened to the whole family, which would list orders the caller did not ask for.
    ExtraParams type_alone{{"option_type", "call"}};
    EXPECT_EQ(run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), type_alone); }).error().message(),
              "Missing option_delivery_date: option_delivery_date, option_price and option_type name an option "
              "together");
    EXPECT_EQ(okx.requests("/api/v5/trade/orders-pending").size(), 1u);
}

// In a batch the outer result tells whether the call went through and the inner ones tell how each
// entry fared, in the order of the requests. The amendments and cancellations use the ids of the
// orders placed first.
TEST_F(OkxOptionClientTest, BatchesReportEachEntry) {
    auto client = build();
    ASSERT_TRUE(client);
    // The refused entry is put in the middle, so the test shows that a failure neither stops the
    // entries after it nor shifts their places.
    okx.refuse_instrument("ETH-USD-240628-3500-C");
    OrderRequest eth = limit_buy(0.2, "opt2");  // 2 contracts of 0.1 ETH
    // Pair and parameters have to change together: the copied order still names the BTC call.
    eth.currency_pair = CurrencyPair("ETH", "USD");
    eth.extra_params =
        ExtraParams{{"option_delivery_date", "1719561600000"}, {"option_price", "3500"}, {"option_type", "C"}};
    std::vector<OrderRequest> requests{limit_buy(0.01), eth, limit_buy(0.02, "opt3")};
    auto outcomes = run([&] { return client->place_batch_order(requests); });
    ASSERT_TRUE(outcomes) << outcomes.error().message();
    ASSERT_EQ(outcomes->size(), 3u);
    EXPECT_TRUE((*outcomes)[0]);
    ASSERT_FALSE((*outcomes)[1]);
    EXPECT_EQ((*outcomes)[1].error().kind(), ExchangeErrorKind::InsufficientFunds);
    ASSERT_TRUE((*outcomes)[2]);
    EXPECT_EQ((*outcomes)[2]->client_order_id.value, "opt3");
    // Batch entries come back without a symbol, unlike a single placement.
    EXPECT_FALSE((*outcomes)[2]->symbol);

    std::vector<ReplaceOrderRequest> amends(1);
    amends[0].currency_pair = CurrencyPair("BTC", "USD");
    amends[0].order_id = ClientOrderId("opt3");
    amends[0].quantity = 0.04;
    amends[0].price = 0.06;
    amends[0].extra_params = call_params();
    auto amended = run([&] { return client->replace_batch_order(amends); });
    ASSERT_TRUE(amended) << amended.error().message();
    ASSERT_EQ(amended->size(), 1u);
    EXPECT_TRUE((*amended)[0]);
    // A single amendment still goes out as an array, with 0.04 BTC turned into "4" contracts.
    EXPECT_EQ(okx.requests("/api/v5/trade/amend-batch-orders")[0].body,
              R"([{"clOrdId":"opt3","instId":"BTC-USD-240628-60000-C","newPx":"0.06","newSz":"4"}])");

    std::vector<CancelOrderRequest> cancels(2);
    cancels[0].currency_pair = CurrencyPair("BTC", "USD");
    // One entry by exchange id and one by a client id that was never placed, so a success and a
    // failure stand in one answer.
    cancels[0].order_id = (*outcomes)[0]->exchange_order_id;
    cancels[0].extra_params = call_params();
    cancels[1].currency_pair = CurrencyPair("BTC", "USD");
    cancels[1].order_id = ClientOrderId("abc");
    cancels[1].extra_params = call_params();
    auto cancelled = run([&] { return client->cancel_batch_order(cancels); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    ASSERT_EQ(cancelled->size(), 2u);
    EXPECT_TRUE((*cancelled)[0]);
    EXPECT_FALSE((*cancelled)[1]);
    EXPECT_EQ(okx.requests("/api/v5/trade/cancel-batch-orders")[0].body,
              R"([{"instId":"BTC-USD-240628-60000-C","ordId":")" + (*outcomes)[0]->exchange_order_id.value +
                  R"("},{"clOrdId":"abc","instId":"BTC-USD-240628-60000-C"}])");
    // Three were sent, one was refused and one cancelled, which leaves "opt3".
    EXPECT_EQ(okx.open_order_count(), 1u);
    EXPECT_EQ(okx.refused_requests(), 0u);
}

// An open order of an option listed since the client was built: the option list is asked again once and the order
// reported, in the option's unit, where it was left out as no instrument of the market.
TEST_F(OkxOptionClientTest, AnOpenOrderOfAnOptionListedSinceIsReported) {
    KN_LOAD_FIXTURE(btc_text, "okx/v5/public/instruments.option-btc-usd.response.json");
    auto listed = json::from_str<json::Value>(*btc_text);
    ASSERT_TRUE(listed && listed->if_object());
    auto* data = (*listed->if_object())["data"].if_array();
    // The count is checked because erasing the first entry is meant to leave exactly the put.
    ASSERT_TRUE(data && data->size() == 2);
    data->erase(data->begin());  // the call, listed only after the client was built
    // Despite its name, the hook delivers a successful answer here, just a shorter one. It serves
    // a single BTC request, so the later refresh gets the full list with the call in it.
    okx.fail_next(std::string(instruments_path),
                  OkxFailure{.raw_body = json::to_string(*listed), .when_target_has = "BTC-USD"});
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_FALSE(client->symbol_info().contains("BTC-USD-240628-60000-C"));
    okx.clear_orders();
    okx.add_open_orders("BTC-USD-240628-60000-C", 1);
    // Taken after the build, so the difference counts the refresh alone.
    const auto before = instrument_targets().size();
    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), call_params()); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ((*open)[0].quantity, 0.01);                // one contract of 0.01 BTC
    EXPECT_EQ(instrument_targets().size(), before + 2);  // both families, once
    okx.clear_orders();
}

// Every call here must fail inside the client. The request total is taken once, after the build
// has sent its own requests, and compared at the end, so a single stray request in any step breaks
// it.
TEST_F(OkxOptionClientTest, RefusedRequestsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::size_t before = okx.requests().size();
    OrderRequest no_option = limit_buy(1);
    no_option.extra_params.reset();
    EXPECT_EQ(run([&] { return client->place_order(no_option); }).error().message(), underlying_alone);
    // Half a contract is no quantity an option takes: refused, never cut to another figure.
    std::vector<OrderRequest> batch{limit_buy(0.01), limit_buy(0.005)};
    EXPECT_EQ(run([&] { return client->place_batch_order(batch); }).error().message(),
              "The quantity is invalid: 0.005, it must be a whole multiple of the option's lot, 0.01");
    // Entries are checked in order. The first fails for want of option parameters, and once it has
    // them the second, left without a pair, fails in its turn.
    std::vector<CancelOrderRequest> cancels(2);
    cancels[0].currency_pair = CurrencyPair("BTC", "USD");
    EXPECT_EQ(run([&] { return client->cancel_batch_order(cancels); }).error().message(), underlying_alone);
    cancels[0].extra_params = call_params();
    EXPECT_EQ(run([&] { return client->cancel_batch_order(cancels); }).error().message(), "Currency pair is required");
    ReplaceOrderRequest bad_date;
    bad_date.currency_pair = CurrencyPair("BTC", "USD");
    bad_date.quantity = 1;
    // Dates must be given as a timestamp. Amending and listing both refuse this text, each with
    // its own wording, so the two messages are checked separately.
    bad_date.extra_params = ExtraParams{{"option_delivery_date", "28/06/2024"}};
    EXPECT_EQ(run([&] { return client->replace_order(bad_date); }).error().message(),
              "Invalid delivery date timestamp: 28/06/2024");
    EXPECT_EQ(run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), bad_date.extra_params); })
                  .error()
                  .message(),
              R"(Invalid option_delivery_date: "28/06/2024")");
    EXPECT_EQ(run([&] {
                  // The first value above the allowed range of 1 to 100.
                  return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "101"}});
              })
                  .error()
                  .message(),
              "Invalid limit request params input, must within 1 to 100!");

    // Started only now, so that the count of one covers the call below and nothing earlier.
    platform::log::ScopedCapture capture;
    EXPECT_EQ(
        run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USD"), std::nullopt); }).error().message(),
        "OKX has no [cancel_all_orders]");
    EXPECT_EQ(capture.sink().count({.level = platform::log::Level::Warn,
                                    .target = std::string(log_target),
                                    .message = "OKX has no [cancel_all_orders]"}),
              1u);
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "okx_option API does not support get open positions yet!");
    EXPECT_EQ(run([&] { return client->get_order_book_snapshot(std::nullopt, std::nullopt); }).error().message(),
              "OkxOption does not support get_order_book_snapshot");
    EXPECT_EQ(run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); }).error().message(),
              "OkxOption has yet to implement get_funding_rate");
    EXPECT_EQ(okx.requests().size(), before);
    EXPECT_EQ(platform::text::debug(*client).find("planted"), std::string::npos);
}

TEST_F(OkxOptionClientTest, OpenOrdersFiltersAndBalanceFromRecordedBodies) {
    auto client = build();
    ASSERT_TRUE(client);
    auto listed = run([&] {
        // Keys are matched exactly, case included: "uly" is sent and "Uly" is dropped. The limit
        // passes the range check as 7 but is sent as it was typed, with the plus written as %2B
        // because a bare plus in a query may be read as a space.
        return client->get_open_orders(std::nullopt, ExtraParams{{"uly", "BTC-USD"}, {"Uly", "x"}, {"limit", "+7"}});
    });
    ASSERT_TRUE(listed) << listed.error().message();
    EXPECT_TRUE(listed->empty());
    EXPECT_EQ(okx.requests("/api/v5/trade/orders-pending")[0].target,
              "/api/v5/trade/orders-pending?instType=OPTION&limit=%2B7&uly=BTC-USD");

    auto balances = run([&] {
        return client->get_account_balance(std::vector<std::string>{"BTC", "ETH"}, std::nullopt);
    });
    ASSERT_TRUE(balances) << balances.error().message();
    ASSERT_FALSE(balances->empty());
    EXPECT_EQ((*balances)[0].exchange, exchanges::OkxOption);
    EXPECT_FALSE((*balances)[0].initial_margin);
    // Several currencies go into one parameter, and the comma between them is left unescaped.
    EXPECT_EQ(okx.requests("/api/v5/account/balance")[0].target, "/api/v5/account/balance?ccy=BTC,ETH");

    // The code says success but "details" is a text, so the failure comes from reading the data.
    // It must still surface as an exchange error, of the parsing kind.
    okx.fail_next("/api/v5/account/balance", OkxFailure{.code = 0, .data_json = R"([{"details":"no"}])"});
    auto unreadable = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(unreadable);
    ASSERT_NE(exchange_error(unreadable.error()), nullptr);
    EXPECT_EQ(exchange_error(unreadable.error())->kind(), ExchangeErrorKind::ParsingError);
    EXPECT_TRUE(exchange_error(unreadable.error())->message.starts_with("Unable to parse balance: "))
        << unreadable.error().message();
}

}  // namespace
}  // namespace option_client_test
