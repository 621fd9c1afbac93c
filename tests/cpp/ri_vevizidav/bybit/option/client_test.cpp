/*
 * Runs the Bybit option client against a simulated exchange, `bybit`, and checks both what the
 * client returns and the exact requests it sent. The path under test leads from a currency pair
 * and extra parameters to an option symbol such as BTC-30DEC22-20000-C, and from there to a query
 * or a JSON body. Building a client fetches the option list, so a test that needs another list has
 * to set it before build(). The exchange logs requests by path in the order they arrive, and
 * checks by position, such as the second cancel-all, depend on the order of the calls within a
 * test.
 */
#include "ri_vevizidav/bybit/option/rest/client.h"

#include <gtest/gtest.h>

#include "ri_vevizidav/bybit/client_fixture.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/unified_order.h"

namespace option_client_test {
namespace {

using namespace ri_vevizidav::bybit::option::rest;
using namespace zq_core::domain;
using support::BybitFailure;

// 30 December 2022 08:00 UTC, and 5 January 2024.
constexpr const char* dec30 = "1672387200000";
// Milliseconds since the Unix epoch as text, the form in which the extras and the instrument list
// give a delivery time. In a symbol the day has no leading zero: this one becomes 5JAN24, the one
// above 30DEC22.
constexpr const char* jan5 = "1704441600000";

// Together with the base BTC these three parts name BTC-30DEC22-20000-C. Each call returns a fresh
// map, so a test can change or extend its copy without touching another request.
ExtraParams call_20000() {
    return {{"option_price", "20000"}, {"option_delivery_date", dec30}, {"option_type", "call"}};
}

// Adds to the common Bybit client fixture what the option tests share: the refusal text for a pair
// without an option, and a plain limit order to start from.
class OptionClientTest : public BybitClientTest<Client> {
protected:
    // The refusal of an order of BTC/USDT that names no option.
    static constexpr const char* underlying_alone =
        "BybitOption orders name one option: BTC/USDT names its underlying alone; name the option by "
        "option_delivery_date, option_price and option_type, or by the pair its position carries";

    // Side, time in force and the flags are left at the request's defaults, which the expected
    // bodies show as Buy, GTC and reduceOnly false. Passing empty extras gives an order that names
    // its underlying alone. Being static, it can be called from lambdas that capture nothing.
    static OrderRequest limit_buy(double qty, ExtraParams extra = call_20000()) {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USDT");
        r.order_type = OrderType::limit();
        r.quantity = qty;
        r.price = 1500.0;
        r.client_order_id = ClientOrderId("opt-1");
        r.extra_params = std::move(extra);
        return r;
    }
};

// Covers the client's identity, the loading and caching of the option list, and the way the three
// option parts are turned into a symbol that is then looked up.
TEST_F(OptionClientTest, OptionNamesAndLookups) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_EQ(client->client_id(), "bybit-option_v5");
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info")[0].target, "/v5/market/instruments-info?category=option");
    // A second client made with the same cache must know both listed options, the call and the
    // put, without asking the exchange again.
    EXPECT_EQ(run([&] { return Client::create("k", "s", Environment::Mainnet, {}, {}, cache, settings()); })
                  ->unified_symbol_info()
                  .size(),
              2u);
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), 1u);  // the second came from the cache

    // One text serves both outcomes: it is compared with the symbol when the lookup succeeds and
    // with the error message when it fails.
    struct Case {
        ExtraParams extra;
        std::string result;  // the symbol found, or the error
    };
    // The type is taken as a word or a single letter in either case and becomes C or P. The strike
    // goes into the name exactly as written, so "20000.0" builds BTC-30DEC22-20000.0-C and is not
    // found, although the number is the same. The 5 January put is well formed but not listed, so
    // it fails at the lookup, whereas a bad date or type fails before a name exists.
    const std::vector<Case> cases = {
        {call_20000(), "BTC-30DEC22-20000-C"},
        {{{"option_price", "20000"}, {"option_delivery_date", dec30}, {"option_type", "P"}}, "BTC-30DEC22-20000-P"},
        {{{"option_price", "20000"}, {"option_delivery_date", dec30}, {"option_type", "CALL"}}, "BTC-30DEC22-20000-C"},
        {{{"option_price", "20000.0"}, {"option_delivery_date", dec30}, {"option_type", "c"}},
         "Unable to find symbol info for BTC-30DEC22-20000.0-C"},
        {{{"option_price", "40000"}, {"option_delivery_date", jan5}, {"option_type", "put"}},
         "Unable to find symbol info for BTC-5JAN24-40000-P"},
        // The underlying alone names no option: refused naming what it lacks, never looked up as BTC---.
        {{}, underlying_alone},
        {{{"option_price", "20000"}, {"option_type", "c"}},
         "Missing option_delivery_date: option_delivery_date, option_price and option_type name an option together"},
        {{{"option_price", "20000"}, {"option_delivery_date", "soon"}, {"option_type", "c"}},
         "invalid option delivery date: soon"},
        {{{"option_price", "20000"}, {"option_delivery_date", dec30}, {"option_type", "x"}}, "invalid option type: x"},
    };
    for (const auto& c : cases) {
        auto found = client->find_symbol_info(CurrencyPair("BTC", "USDT"), c.extra);
        if (found) {
            // Asserted first, because the lines below read the first entry of the map that was
            // found.
            ASSERT_EQ(found->size(), 1u);
            EXPECT_EQ(found->begin()->first, c.result);
            EXPECT_TRUE(found->begin()->second.option_info.has_value());
        } else {
            EXPECT_EQ(found.error().message(), c.result);
        }
    }
}

// Bybit's USDT-settled options carry their settlement coin after their name: the pair's quote names it, and the pair
// of its position (the rest of the name as quote) names it alone.
TEST_F(OptionClientTest, NamesTheDocumentedUsdtSettledOption) {
    // A recorded list replaces the simulated one here, to use a real symbol with a settlement
    // suffix.
    KN_LOAD_FIXTURE(instruments, "bybit/v5/market/instruments-info.option.response.json");
    // Used to swap in an answer rather than to cause an error: the next request for the
    // instruments gets the recorded body. It has to come before build(), which makes that request.
    bybit.fail_next("/v5/market/instruments-info", BybitFailure{.raw_body = *instruments});
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    const auto& info = client->unified_symbol_info().at("BTC-27MAR26-70000-P-USDT");
    ASSERT_TRUE(info.option_info);
    EXPECT_EQ(info.option_info->price, 70000.0);
    EXPECT_EQ(info.option_info->option_type, OptionType::Put);
    // Both maps use the full symbol as key. This one holds the exchange's own record, the one
    // above the unified form.
    EXPECT_EQ(client->symbol_info().at("BTC-27MAR26-70000-P-USDT").lot_size_filter.min_order_qty, 0.01);

    // The delivery time is 27 March 2026, 08:00 UTC, which gives the 27MAR26 of the symbol.
    const ExtraParams put{{"option_price", "70000"}, {"option_delivery_date", "1774598400000"}, {"option_type", "P"}};
    struct Case {
        CurrencyPair pair;
        std::optional<ExtraParams> extra;
        std::string result;  // the symbol found, or the error
    };
    // With USDT as quote the three parts give the name plus "-USDT". In the second row there are
    // no extras, and base and quote joined by a dash are already the whole symbol. USDC adds no
    // suffix, so the third name lacks the coin and is not listed.
    const std::vector<Case> cases = {
        {CurrencyPair("BTC", "USDT"), put, "BTC-27MAR26-70000-P-USDT"},
        {CurrencyPair("BTC", "27MAR26-70000-P-USDT"), std::nullopt, "BTC-27MAR26-70000-P-USDT"},
        // No USDC-settled twin is listed: the name without the coin finds none.
        {CurrencyPair("BTC", "USDC"), put, "Unable to find symbol info for BTC-27MAR26-70000-P"},
    };
    for (const auto& c : cases) {
        auto found = client->find_symbol_info(c.pair, c.extra);
        // The base is BTC in all rows, so the quote is what tells them apart when a row fails.
        EXPECT_EQ(found ? found->begin()->first : found.error().message(), c.result) << c.pair.quote;
    }
}

// Compares complete JSON bodies as text, with their keys in alphabetical order, so an extra
// member, a missing one or a change of number format is caught.
TEST_F(OptionClientTest, OrderBodiesByKindAndExtraParameter) {
    auto client = build();
    ASSERT_TRUE(client);
    // Gives each case its own copy of the basic order and lets it change only what it is about.
    auto with = [](auto change) {
        OrderRequest r = limit_buy(1.27);
        change(r);
        return r;
    };
    // The option's parts named the symbol: Bybit's body carries only Bybit's members.
    const std::string extras;
    struct Case {
        OrderRequest request;
        std::string body;
    };
    // Quantities are cut down to the step of 0.01, not rounded: 1.239 is sent as 1.23. The market
    // order drops its price and goes out as IOC even though post_only is set. In hedge mode an
    // opening sell and a reducing buy both get positionIdx 2, since both act on the short side.
    // Extras are converted to their JSON types: "true" becomes a boolean, "+2" the number 2, and
    // 30000.50 loses its trailing zero.
    const std::vector<Case> cases = {
        {limit_buy(1.27),
         R"({"category":"option",)" + extras +
             R"("orderLinkId":"opt-1","orderType":"Limit","positionIdx":0,"price":"1500","qty":"1.27",)"
             R"("reduceOnly":false,"side":"Buy","symbol":"BTC-30DEC22-20000-C","timeInForce":"GTC"})"},
        {with([](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.post_only = true;
             r.hedge_mode = true;
             r.side = OrderSide::Sell;
             r.quantity = 1.239;
         }),
         R"({"category":"option",)" + extras +
             R"("orderLinkId":"opt-1","orderType":"Market","positionIdx":2,"qty":"1.23","reduceOnly":false,)"
             R"("side":"Sell","symbol":"BTC-30DEC22-20000-C","timeInForce":"IOC"})"},
        {with([](OrderRequest& r) {
             r.post_only = true;
             r.hedge_mode = true;
             r.reduce_only = true;
             // Inserting keeps the three option parts that are already in the map, so the order
             // still names its option. Referer is among the extras but missing from the expected
             // body, because it travels as a header.
             r.extra_params->insert({{"closeOnTrigger", "true"},
                                     {"mmp", "true"},
                                     {"takeProfit", "30000.50"},
                                     {"triggerDirection", "+2"},
                                     {"orderIv", "0.6"},
                                     {"Referer", "b-1"}});
         }),
         R"({"category":"option","closeOnTrigger":true,"mmp":true,)" + extras +
             R"("orderIv":"0.6","orderLinkId":"opt-1","orderType":"Limit","positionIdx":2,"price":"1500",)"
             R"("qty":"1.27","reduceOnly":true,"side":"Buy","symbol":"BTC-30DEC22-20000-C","takeProfit":"30000.5",)"
             R"("timeInForce":"PostOnly","triggerDirection":2})"},
    };
    for (const auto& c : cases) {
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->symbol, "BTC-30DEC22-20000-C");
        // The request just logged is the last one on this path, so the check fits whichever case
        // is running.
        EXPECT_EQ(bybit.requests("/v5/order/create").back().body, c.body);
    }
    // Position 2 is the third case of the table, the only one that sets a Referer. Moving the
    // cases means changing this number.
    EXPECT_EQ(header_of(bybit.requests("/v5/order/create")[2], "Referer"), "b-1");

    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USDT");
    amend.order_id = ClientOrderId("opt-1");
    // Cut to the step of 0.01 this is 5.00, and the body writes it as "5" without trailing zeros.
    amend.quantity = 5.009;
    amend.price = 1600;
    amend.extra_params = call_20000();
    // orderFilter is a member of an amendment and is passed on. limit belongs to list queries, so
    // it is left out of the body without an error.
    amend.extra_params->insert({{"orderFilter", "Order"}, {"limit", "3"}});
    auto amended = run([&] { return client->replace_order(amend); });
    ASSERT_TRUE(amended) << amended.error().message();
    EXPECT_EQ(bybit.requests("/v5/order/amend")[0].body,
              R"({"category":"option","orderFilter":"Order","orderLinkId":"opt-1","price":"1600","qty":"5",)"
              R"("symbol":"BTC-30DEC22-20000-C"})");
    // Confirms that the simulated exchange turned down none of the requests above, so the bodies
    // were acceptable as well as equal to the expected text.
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// Sends each faulty order on its own and then in a batch, and checks at the end that no create,
// batch or amend request went out.
TEST_F(OptionClientTest, RefusedRequestsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    auto with = [](auto change) {
        OrderRequest r = limit_buy(1);
        change(r);
        return r;
    };
    // The cases cover a missing option, a quantity below the minimum of 0.01, order types that
    // options do not take, and extras that do not convert. 256 is one more than an 8-bit unsigned
    // number holds, and mmp accepts only the words true and false.
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {limit_buy(1, {}), underlying_alone},
        {limit_buy(0.009), "The quantity is invalid: 0.009, quantity must be within: 0.01, and: 100"},
        {with([](OrderRequest& r) { r.order_type = OrderType::stop_market(Direction::Up, 2000); }),
         "Invalid order type: StopMarket"},
        {with([](OrderRequest& r) { r.order_type = OrderType::limit_maker(); }), "Invalid order type: LimitMaker"},
        {with([](OrderRequest& r) { (*r.extra_params)["option_type"] = "straddle"; }), "invalid option type: straddle"},
        {with([](OrderRequest& r) { (*r.extra_params)["triggerDirection"] = "256"; }),
         R"(Unable to parse triggerDirection value: 256, error: number too large to fit in target type)"},
        {with([](OrderRequest& r) { (*r.extra_params)["mmp"] = "yes"; }),
         R"(Unable to parse mmp value: yes, error: provided string was not `true` or `false`)"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
        // A valid order comes first and the faulty one second. The batch fails as a whole with the
        // faulty order's message, so the good order is not placed on its own.
        auto batch = run([&] { return client->place_batch_order({limit_buy(1), request}); });
        ASSERT_FALSE(batch);
        EXPECT_EQ(batch.error().message(), message);
    }
    // No extras are set, so the amendment names only the underlying and gets the same refusal as a
    // new order.
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USDT");
    amend.quantity = 1;
    auto amended = run([&] { return client->replace_order(amend); });
    EXPECT_EQ(amended.error().message(), underlying_alone);
    // The two wordings differ on purpose of meaning: the funding rate is reported as yet to be
    // implemented, the order book snapshot as not supported. Callers that match on the text must
    // keep them apart.
    EXPECT_EQ(run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USDT")); }).error().message(),
              "BybitOption has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return client->get_order_book_snapshot(CurrencyPair("BTC", "USDT"), {}); }).error().message(),
              "BybitOption does not support get_order_book_snapshot");
    // The log covers the whole test, so these three checks hold for all the cases above at once,
    // the batches included.
    EXPECT_TRUE(bybit.requests("/v5/order/create").empty());
    EXPECT_TRUE(bybit.requests("/v5/order/create-batch").empty());
    EXPECT_TRUE(bybit.requests("/v5/order/amend").empty());
}

// The number of requests matters as much as the orders: reading must go on after a full page and
// stop after a short one.
TEST_F(OptionClientTest, OpenOrdersPageUntilAShortPage) {
    auto client = build();
    ASSERT_TRUE(client);
    // With 23 orders the first page brings 20 and the second the remaining 3. The second is short,
    // so no third request is made.
    bybit.add_open_orders("BTC-30DEC22-20000-C", 23, "option");
    auto orders = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USDT"), call_20000()); });
    ASSERT_TRUE(orders) << orders.error().message();
    EXPECT_EQ(orders->size(), 23u);
    EXPECT_EQ((*orders)[0].exchange, exchanges::BybitOption);
    auto pages = bybit.requests("/v5/order/realtime");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].target, "/v5/order/realtime?category=option&symbol=BTC-30DEC22-20000-C");
    // The cursor of the first answer is added to the same query, which otherwise stays as it was,
    // including the symbol.
    EXPECT_EQ(pages[1].target, "/v5/order/realtime?category=option&cursor=20&symbol=BTC-30DEC22-20000-C");

    // A limit outside 1 to 50 is refused before anything is sent: the count of list requests stays
    // at 2.
    auto refused = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "0"}}); });
    EXPECT_EQ(refused.error().message(), "Invalid limit request params input, must within 1 to 50!");
    EXPECT_EQ(bybit.requests("/v5/order/realtime").size(), 2u);
}

// A pair that names no option asks for every option of its base ("baseCoin", as Bybit takes it for options), open
// orders and positions as cancel-all: never a symbol of empty parts; extras that name an option badly send nothing.
TEST_F(OptionClientTest, APairAloneAsksForItsBaseCoin) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_open_orders("BTC-30DEC22-20000-C", 2, "option");
    auto orders = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(orders) << orders.error().message();
    EXPECT_EQ(orders->size(), 2u);
    EXPECT_EQ(bybit.requests("/v5/order/realtime").back().target, "/v5/order/realtime?baseCoin=BTC&category=option");
    // The positions are empty on purpose, since only the query matters here: it must carry
    // baseCoin and no symbol.
    bybit.set_result("/v5/position/list", R"({"category":"option","nextPageCursor":"","list":[]})");
    auto positions = run([&] { return client->get_open_positions(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    EXPECT_EQ(bybit.requests("/v5/position/list").back().target, "/v5/position/list?baseCoin=BTC&category=option");

    // Counts the requests on all paths so far, the building of the client included, so that the
    // last line can show that the three refusals added none.
    const auto sent = bybit.requests().size();
    // Two of the three parts are given. That must be an error and not a fallback to the base coin:
    // with cancel_all_orders such a fallback would cancel the orders of all BTC options when one
    // was meant.
    const ExtraParams no_strike{{"option_delivery_date", dec30}, {"option_type", "C"}};
    const std::string missing =
        "Missing option_price: option_delivery_date, option_price and option_type name an option together";
    EXPECT_EQ(run([&] { return client->get_open_orders(CurrencyPair("BTC", "USDT"), no_strike); }).error().message(),
              missing);
    EXPECT_EQ(run([&] { return client->get_open_positions(CurrencyPair("BTC", "USDT"), no_strike); }).error().message(),
              missing);
    EXPECT_EQ(run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), no_strike); }).error().message(),
              missing);
    EXPECT_EQ(bybit.requests().size(), sent);
}

// Cancels with a narrowing and then a widening scope: one order by id, all orders of one option,
// then all options of the base.
TEST_F(OptionClientTest, CancellationNamesTheOptionOrItsBase) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_open_orders("BTC-30DEC22-20000-C", 2, "option");
    bybit.add_open_orders("BTC-30DEC22-20000-P", 1, "option");
    // The baseCoin added to the extras below must not reach the body, because a single
    // cancellation is already fixed by its symbol and order id.
    CancelOrderRequest cancel{CurrencyPair("BTC", "USDT"), ExchangeOrderId("order-1"), call_20000()};
    (*cancel.extra_params)["baseCoin"] = "BTC";
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange, exchanges::BybitOption);
    EXPECT_EQ(bybit.requests("/v5/order/cancel")[0].body,
              R"({"category":"option","orderId":"order-1","symbol":"BTC-30DEC22-20000-C"})");

    auto one = run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), call_20000()); });
    ASSERT_TRUE(one) << one.error().message();
    // What is left is the order on the put: cancelling by the call's symbol takes the calls and
    // leaves other options of the same base alone.
    EXPECT_EQ(bybit.open_order_count(), 1u);
    auto all = run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(all) << all.error().message();
    // The second request on this path. Without extras it carries the base coin in place of a
    // symbol, and so also reaches the put.
    EXPECT_EQ(bybit.requests("/v5/order/cancel-all")[1].body, R"({"baseCoin":"BTC","category":"option"})");
    EXPECT_EQ(bybit.open_order_count(), 0u);
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// Contrasts with a fault the client finds itself, which fails the whole batch: here the exchange
// refuses one entry, and the other is placed.
TEST_F(OptionClientTest, BatchEntryRefusedByBybitIsThatEntrysError) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.refuse_batch_symbol("BTC-30DEC22-20000-P");
    // A copy of the call's parts with only the type changed, so both entries share expiry and
    // strike and differ in the last letter of the symbol.
    ExtraParams put = call_20000();
    put["option_type"] = "p";
    auto placed = run([&] { return client->place_batch_order({limit_buy(1), limit_buy(2, put)}); });
    // The call succeeds even though an entry failed, so callers have to look at each entry.
    // Results come in the order of the requests: the call first, the refused put second.
    ASSERT_TRUE(placed) << placed.error().message();
    ASSERT_EQ(placed->size(), 2u);
    ASSERT_TRUE((*placed)[0]);
    EXPECT_EQ((*placed)[0]->symbol, "BTC-30DEC22-20000-C");
    ASSERT_FALSE((*placed)[1]);
    // The exchange's numeric code is kept in the entry's error, so a caller can act on it without
    // parsing the message.
    EXPECT_EQ((*placed)[1].error().code, 10001);
    // Only the first 32 characters are compared, which is exactly the text up to and including the
    // opening bracket: the category stands once, outside the list of orders.
    EXPECT_EQ(bybit.requests("/v5/order/create-batch")[0].body.substr(0, 32), R"({"category":"option","request":[)");

    // Uses the order id that the exchange gave to the accepted entry, which ties the cancellation
    // to the batch above.
    CancelOrderRequest cancel{CurrencyPair("BTC", "USDT"), (*placed)[0]->exchange_order_id, call_20000()};
    auto cancelled = run([&] { return client->cancel_batch_order({cancel}); });
    ASSERT_TRUE(cancelled && cancelled->size() == 1 && (*cancelled)[0]);
    // Just one order was ever open, since the put was refused, so cancelling it leaves none.
    EXPECT_EQ(bybit.open_order_count(), 0u);
}

// A position of an option listed since the client was built (a new expiry): the option list is asked again once and
// the position read under the pair its orders take.
TEST_F(OptionClientTest, APositionOfAnOptionListedSinceIsRead) {
    auto client = build();
    ASSERT_TRUE(client);
    // The put that the built client does not know yet. Its type and delivery time are given
    // because an option's record needs both.
    const support::BybitInstrument listed{.symbol = "BTC-5JAN24-40000-P",
                                          .base = "BTC",
                                          .quote = "USDC",
                                          .min_qty = "0.01",
                                          .category = "option",
                                          .options_type = "Put",
                                          .delivery_time = jan5};
    // Must come after build(): the client then still holds the old list, and only a second request
    // can bring in the new expiry.
    bybit.set_instruments(
        {{.symbol = "BTC-30DEC22-20000-C", .base = "BTC", .quote = "USDC", .category = "option"}, listed});
    bybit.set_result("/v5/position/list",
                     R"({"category":"option","nextPageCursor":"","list":[{"positionIdx":0,"tradeMode":0,)"
                     R"("riskId":1,"riskLimitValue":"","symbol":"BTC-5JAN24-40000-P","side":"Sell","size":"1",)"
                     R"("avgPrice":"900","positionValue":"900","autoAddMargin":0,"positionStatus":"Normal",)"
                     R"("leverage":"","markPrice":"950","liqPrice":"","bustPrice":"","positionIM":"",)"
                     R"("positionMM":"","tpslMode":"","takeProfit":"","stopLoss":"","trailingStop":"",)"
                     R"("unrealisedPnl":"-50","cumRealisedPnl":"0","createdTime":"1","updatedTime":"2"}]})");
    // Taken after the client was built, so the first fetch of the list is not counted as the one
    // under test.
    const auto before = bybit.requests("/v5/market/instruments-info").size();
    auto positions = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    // The pair carries the option itself: BTC as base and the rest of the symbol as quote. It can
    // be given back as it is when placing an order, with no extras needed.
    EXPECT_EQ(positions->front().symbol, CurrencyPair("BTC", "5JAN24-40000-P"));
    // positionIdx 0 stands for one-way mode, and the side Sell makes the position short.
    EXPECT_EQ(positions->front().position_side, PositionSide::OneWayShort);
    // Exactly one more request: the list is fetched again for the unknown symbol, but not
    // repeatedly.
    EXPECT_EQ(bybit.requests("/v5/market/instruments-info").size(), before + 1);
}

// Checks how the extras of the two account queries are sorted into parameters that are sent and
// ones that are left out.
TEST_F(OptionClientTest, PositionsAndBalance) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.set_result("/v5/position/list",
                     R"({"category":"option","nextPageCursor":"","list":[{"positionIdx":0,"tradeMode":0,)"
                     R"("riskId":1,"riskLimitValue":"","symbol":"BTC-30DEC22-20000-C","side":"Buy","size":"2",)"
                     R"("avgPrice":"1500","positionValue":"3000","autoAddMargin":0,"positionStatus":"Normal",)"
                     R"("leverage":"","markPrice":"1600","liqPrice":"","bustPrice":"","positionIM":"",)"
                     R"("positionMM":"","tpslMode":"","takeProfit":"","stopLoss":"","trailingStop":"",)"
                     R"("unrealisedPnl":"200","cumRealisedPnl":"0","createdTime":"1","updatedTime":"2"}]})");
    // The three option parts are folded into the symbol and not sent themselves. limit is passed
    // on, and 500 is accepted here although open orders stop at 50. openOnly does not appear in
    // the query.
    auto positions = run([&] {
        return client->get_open_positions(CurrencyPair("BTC", "USDT"), ExtraParams{{"option_price", "20000"},
                                                                                   {"option_delivery_date", dec30},
                                                                                   {"option_type", "C"},
                                                                                   {"limit", "500"},
                                                                                   {"openOnly", "1"}});
    });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ(bybit.requests("/v5/position/list")[0].target,
              "/v5/position/list?category=option&limit=500&symbol=BTC-30DEC22-20000-C");
    auto balances = run([&] {
        return client->get_account_balance(std::vector<std::string>{"BTC", "USDC"},
                                           ExtraParams{{"account_type", "UNIFIED"}});
    });
    ASSERT_TRUE(balances) << balances.error().message();
    // The coins are joined by a comma, which is encoded as %2C in the query, and account_type is
    // sent under Bybit's spelling accountType.
    EXPECT_EQ(bybit.requests("/v5/account/wallet-balance")[0].target,
              "/v5/account/wallet-balance?accountType=UNIFIED&coin=BTC%2CUSDC");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

}  // namespace
}  // namespace option_client_test
