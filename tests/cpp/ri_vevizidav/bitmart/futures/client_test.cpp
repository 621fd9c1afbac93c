// The Bitmart futures clients, linear and inverse in one table where they agree, against the Bitmart stand-in.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bitmart/client_fixture.h"
#include "ri_vevizidav/bitmart/inverse/rest/client.h"
#include "ri_vevizidav/bitmart/linear/rest/client.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/unified_order.h"

namespace futures_client_test {
namespace {

using namespace zq_core::domain;
using Linear = ri_vevizidav::bitmart::linear::rest::Client;
using Inverse = ri_vevizidav::bitmart::inverse::rest::Client;
using support::names_of;
using support::params_of;
using support::query_map;
using Params = std::map<std::string, std::string>;

class BitmartFuturesClientTest : public support::BitmartClientFixture<Linear> {
protected:
    // A failed assertion here is fatal, and gtest then skips the test body, so no test goes on
    // without the recorded answers.
    void SetUp() override { ASSERT_TRUE(bitmart.serve_recorded_futures_bodies()); }

    // The order is taken by value, so the caller's order stays as it was. Both flags are
    // overwritten, hedge mode first and reduce-only second; swapping the two bare booleans would
    // still compile.
    static OrderRequest with(OrderRequest r, bool hedge, bool reduce_only) {
        r.hedge_mode = hedge;
        r.reduce_only = reduce_only;
        return r;
    }
};

// Nothing is checked before sending: every order kind carries the quantity asked, in the core's texts.
TEST_F(BitmartFuturesClientTest, PlacementRequestToQueryTable) {
    // Both clients stay alive for the whole table and their requests land in the same recorded
    // list, which is why the loop below looks at the newest entry after each placement.
    auto linear = build<Linear>();
    auto inverse = build<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // Used in the first two rows, one per market, to show that the same order gives the same
    // parameters on both.
    OrderRequest with_id = order(OrderType::limit(), OrderSide::Buy, 2, 100);
    // Sent raw, the text would split into newClientOrderId=c1 and a second parameter x=y. The rows
    // expect the whole text back as one value and no key "x".
    with_id.client_order_id = ClientOrderId("c1&x=y");  // caller text adds no parameter
    // The flag on a plain limit order turns "timeInForce" from "GTC" into "PostOnly", the same
    // text a limit_maker order gives by its type.
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Sell, 0.001, 30000);
    post_only.post_only = true;
    // Nine decimals and a lower-case pair show that the quantity is neither rounded to a step nor
    // cut, and that the symbol is the pair's two parts joined as given: "eth" and "usdt" make
    // "ethusdt".
    OrderRequest unlisted = order(OrderType::market(), OrderSide::Buy, 0.123456789, 0);
    unlisted.currency_pair = CurrencyPair("eth", "usdt");
    OrderRequest coin = order(OrderType::limit(), OrderSide::Sell, 3.7, 30000.5);
    coin.currency_pair = CurrencyPair("BTC", "USD");
    const auto stop_up = OrderType::stop_market(Direction::Up, 31000);
    // What a one-way order on BTCUSDT carries in either market. Rows in hedge mode or on another
    // pair spell out their full map instead.
    const Params base{{"positionSide", "BOTH"}, {"symbol", "BTCUSDT"}};
    // Inserting into a map keeps a key that is already there, so an entry in the row's own part
    // would win over the same key in the shared part.
    const auto plus = [&](Params extra, const Params& from) {
        extra.insert(from.begin(), from.end());
        return extra;
    };
    // The map is compared for equality, so a parameter too many fails a row just as a missing or
    // wrong one does.
    struct Case {
        bool inverse;
        OrderRequest request;
        Params sent;
    };
    // A market order is given the price 30000 and sends neither "price" nor "timeInForce"; a
    // stop-limit sends its price but no "timeInForce". In hedge mode the position side comes from
    // the order side and reduce_only together: a buy that opens and a sell that reduces both give
    // LONG, a sell that opens and a buy that reduces both give SHORT.
    const std::vector<Case> cases = {
        {false, with_id,
         plus({{"newClientOrderId", "c1&x=y"},
               {"price", "100"},
               {"quantity", "2"},
               {"side", "Buy"},
               {"timeInForce", "GTC"},
               {"type", "Limit"}},
              base)},
        {true, with_id,
         plus({{"newClientOrderId", "c1&x=y"},
               {"price", "100"},
               {"quantity", "2"},
               {"side", "Buy"},
               {"timeInForce", "GTC"},
               {"type", "Limit"}},
              base)},
        {false, order(OrderType::market(), OrderSide::Sell, 0.00456, 30000),
         plus({{"quantity", "0.00456"}, {"side", "Sell"}, {"type", "Market"}}, base)},
        {true, post_only,
         plus({{"price", "30000"},
               {"quantity", "0.001"},
               {"side", "Sell"},
               {"timeInForce", "PostOnly"},
               {"type", "Limit"}},
              base)},
        {false, order(OrderType::limit_maker(), OrderSide::Buy, 0.001, 30000),
         plus({{"price", "30000"},
               {"quantity", "0.001"},
               {"side", "Buy"},
               {"timeInForce", "PostOnly"},
               {"type", "Limit"}},
              base)},
        // A stop sends its quantity and trigger; "closePosition" only when the caller's extra asks, then without
        // quantity.
        {true, order(stop_up, OrderSide::Buy, 0.001, 30000),
         plus({{"quantity", "0.001"}, {"side", "Buy"}, {"stopPrice", "31000"}, {"type", "StopMarket"}}, base)},
        {false, with(order(OrderType::stop_market(Direction::Down, 29000), OrderSide::Sell, 0.001, 30000), false, true),
         plus({{"quantity", "0.001"},
               {"reduceOnly", "true"},
               {"side", "Sell"},
               {"stopPrice", "29000"},
               {"type", "StopMarket"}},
              base)},
        {false, order(stop_up, OrderSide::Buy, 0.001, 30000, ExtraParams{{"closePosition", "true"}}),
         plus({{"closePosition", "true"}, {"side", "Buy"}, {"stopPrice", "31000"}, {"type", "StopMarket"}}, base)},
        // An extra "stopPrice" wins on a stop order; the placement sends no key its table does not name (the unified
        // client refuses those), a key differing in case neither.
        {true,
         order(OrderType::stop_limit(Direction::Down, 29000), OrderSide::Sell, 0.001, 28900,
               ExtraParams{{"stopPrice", "29500"}, {"StopPrice", "1"}, {"timestamp", "1"}, {"callbackRate", "1"}}),
         plus({{"price", "28900"},
               {"quantity", "0.001"},
               {"side", "Sell"},
               {"stopPrice", "29500"},
               {"type", "StopLimit"}},
              base)},
        // Hedge mode: the side of the position the order acts on, never "reduceOnly".
        {false,
         with(order(OrderType::market(), OrderSide::Buy, 1, 0), true, false),
         {{"positionSide", "LONG"}, {"quantity", "1"}, {"side", "Buy"}, {"symbol", "BTCUSDT"}, {"type", "Market"}}},
        {true,
         with(order(OrderType::market(), OrderSide::Sell, 1, 0), true, true),
         {{"positionSide", "LONG"}, {"quantity", "1"}, {"side", "Sell"}, {"symbol", "BTCUSDT"}, {"type", "Market"}}},
        {false,
         with(order(OrderType::market(), OrderSide::Sell, 1, 0), true, false),
         {{"positionSide", "SHORT"}, {"quantity", "1"}, {"side", "Sell"}, {"symbol", "BTCUSDT"}, {"type", "Market"}}},
        {true,
         with(order(OrderType::market(), OrderSide::Buy, 1, 0), true, true),
         {{"positionSide", "SHORT"}, {"quantity", "1"}, {"side", "Buy"}, {"symbol", "BTCUSDT"}, {"type", "Market"}}},
        // Unchecked: a pair the list lacks goes out as asked, in its case, the quantity untruncated.
        {false,
         unlisted,
         {{"positionSide", "BOTH"},
          {"quantity", "0.123456789"},
          {"side", "Buy"},
          {"symbol", "ethusdt"},
          {"type", "Market"}}},
        {true,
         coin,
         {{"positionSide", "BOTH"},
          {"price", "30000.5"},
          {"quantity", "3.7"},
          {"side", "Sell"},
          {"symbol", "BTCUSD"},
          {"timeInForce", "GTC"},
          {"type", "Limit"}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Adds the row's index to each failure message below; without it the shared checks would
        // not tell which row failed.
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // Starts empty and takes the exchange tag from whichever branch runs. The two clients are
        // separate classes, so the call is written once for each and just the tag is carried out.
        std::optional<Exchange> placed;
        if (c.inverse) {
            auto answer = run([&] { return inverse->place_order(c.request); });
            ASSERT_TRUE(answer) << answer.error().message();
            placed = answer->exchange;
        } else {
            auto answer = run([&] { return linear->place_order(c.request); });
            ASSERT_TRUE(answer) << answer.error().message();
            placed = answer->exchange;
        }
        // Both markets post to the same path, so the request alone does not show which client
        // answered; the tag on the answer does.
        EXPECT_EQ(placed, c.inverse ? exchanges::BitmartInverse : exchanges::BitmartLinear);
        // Placements run one after another, so the last request recorded on the path belongs to
        // this row.
        const auto request = bitmart.requests("/fapi/v1/order").back();
        EXPECT_EQ(request.method, "POST");
        // The signature is among the names checked below but not in the expected map, so params_of
        // leaves it out.
        EXPECT_EQ(params_of(request), c.sent);
        // The names are checked in the order they were sent, which a map would lose. The signature
        // is held out of the sorted range because it goes last: in alphabetical order it would
        // stand between "side" and "symbol".
        const auto names = names_of(request);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end() - 1));
        EXPECT_EQ(names.back(), "signature");
        // Although this is a POST, the parameters travel in the query and the body stays empty.
        EXPECT_TRUE(request.body.empty());
    }
    // Checked once after the loop, so it covers the requests of all rows.
    EXPECT_EQ(bitmart.refused_requests(), 0u);
}

// Orders the client cannot express come back as errors without a request; after that a scripted
// answer shows how a stop order is read. The two halves use the same path, so their order matters.
TEST_F(BitmartFuturesClientTest, RefusalsSendNothingAndAPlacedStopReadsBack) {
    auto client = build<Inverse>();
    ASSERT_TRUE(client);
    // The last row differs from the accepted "closePosition" order of the placement table by
    // reduce_only: with that flag set, the two requests contradict each other and the order is
    // refused.
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {order(OrderType::block_trade(), OrderSide::Buy, 1, 30000), "Invalid order type: BlockTrade"},
        {order(OrderType::block_trade_limit(), OrderSide::Buy, 1, 30000), "Invalid order type: BlockTradeLimit"},
        {with(order(OrderType::stop_market(Direction::Down, 29000), OrderSide::Sell, 1, 30000,
                    ExtraParams{{"closePosition", "true"}}),
              false, true),
         "closePosition \"true\" closes the whole position and cannot be combined with reduce_only"},
    };
    // The lambda captures a structured binding, which the language allows from C++20 on.
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed) << message;
        EXPECT_EQ(placed.error().message(), message);
    }
    // This has to come before the stop order below, which does post to the path and would leave a
    // request in the list.
    EXPECT_TRUE(bitmart.requests("/fapi/v1/order").empty());

    // The answer to a stop order names its USD-M type and trigger: it reads, with the trigger.
    bitmart.fail_once(
        "POST /fapi/v1/order", 200,
        R"({"clientOrderId":"s1","cumQty":"0","cumQuote":"0","executedQty":"0","orderId":7,"avgPrice":"0",)"
        R"("origQty":"1","price":"0","reduceOnly":false,"side":"BUY","positionSide":"BOTH","status":"NEW",)"
        R"("stopPrice":"31000","closePosition":false,"symbol":"BTCUSDT","timeInForce":"GTC","type":"STOP_MARKET",)"
        R"("origType":"STOP_MARKET","updateTime":1,"workingType":"CONTRACT_PRICE","priceProtect":false})");
    // The one-shot answer set above has status 200, so it serves as a scripted success and not as
    // a failure. Its type reads "STOP_MARKET", while the client itself sends "StopMarket"; both
    // spellings have to be readable.
    auto stop = run(
        [&] { return client->place_order(order(OrderType::stop_market(Direction::Up, 31000), OrderSide::Buy, 1, 0)); });
    ASSERT_TRUE(stop) << stop.error().message();
    // The comparison takes in the direction as well as the trigger 31000. The answer's text holds
    // no direction, so Up has to come from somewhere other than its type.
    EXPECT_EQ(stop->order_type, OrderType::stop_market(Direction::Up, 31000));
    EXPECT_EQ(stop->exchange, exchanges::BitmartInverse);
}

// A refusal of cancel-all in Bitmart's own body under 4xx is an error too.
TEST_F(BitmartFuturesClientTest, CancelsOpenOrdersPositionsBalancesAndDepth) {
    auto client = build<Linear>();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USDT");
    // The extra "a" is not among the parameters of a cancel, so it is dropped: the map below holds
    // the order id and the symbol alone.
    auto cancelled = run([&] {
        return client->cancel_order(CancelOrderRequest{pair, ExchangeOrderId("283194212"), ExtraParams{{"a", "b"}}});
    });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    EXPECT_EQ(cancelled->exchange, exchanges::BitmartLinear);
    EXPECT_EQ(params_of(bitmart.requests("/fapi/v1/order").back()),
              (Params{{"orderId", "283194212"}, {"symbol", "BTCUSDT"}}));
    // Having an order id does not make up for a missing pair; the cancel needs the symbol and the
    // error says so.
    EXPECT_EQ(run([&] {
                  return client->cancel_order(CancelOrderRequest{std::nullopt, ClientOrderId("c9"), {}});
              })
                  .error()
                  .message(),
              "Symbol is required!");

    // Scripted answers are keyed by method and path together, while recorded requests are looked
    // up by path alone.
    const std::string route = "DELETE /fapi/v1/allOpenOrders";
    // The explanation stands under "message" here, while the success body below uses "msg".
    const std::string own = R"({"code":40011,"message":"Invalid parameter"})";
    // A code of 200 inside the body means success and must not be taken for an error code.
    bitmart.fail_once(route, 200, R"({"code":200,"msg":"done"})");
    EXPECT_TRUE(run([&] { return client->cancel_all_orders(pair, ExtraParams{{"a", "b"}}); }));
    EXPECT_EQ(params_of(bitmart.requests("/fapi/v1/allOpenOrders").back()), (Params{{"symbol", "BTCUSDT"}}));
    bitmart.fail_once(route, 400, own);
    auto refused = run([&] { return client->cancel_all_orders(pair, std::nullopt); });
    ASSERT_FALSE(refused);
    // The lookup gives a null pointer when the error holds no ExchangeError, so the pointer is
    // checked before its message is read. The expected text is the HTTP status with the whole body
    // escaped, not the code 40011 and its own message picked out.
    const auto* error = refused.error().find<ExchangeError>();
    ASSERT_NE(error, nullptr) << refused.error().message();
    EXPECT_EQ(error->message, "status 400, content: " + platform::text::escaped(own));

    // With no pair given, no symbol is sent, and the extra "limit" is dropped too, which leaves
    // the parameters empty in the check below.
    auto open = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", "5"}}); });
    ASSERT_TRUE(open && open->size() == 2) << open.error().message();
    EXPECT_EQ((*open)[1].order_type, OrderType::stop_market(Direction::Down, 29000));
    EXPECT_TRUE(params_of(bitmart.requests("/fapi/v1/openOrders").back()).empty());

    // The zero-amount XRPUSDT row, which the contract list lacks, is left out; an unknown non-zero one fails.
    auto positions = run([&] { return client->get_open_positions(pair, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << positions.error().message();
    // The record names its symbol as one text, "BTCUSDT"; the pair comes from matching that text
    // with the contract list.
    EXPECT_EQ(positions->front().symbol, pair);
    EXPECT_EQ(positions->front().margin, PositionMargin::Isolated);
    EXPECT_EQ(params_of(bitmart.requests("/fapi/v2/positionRisk").back()), (Params{{"symbol", "BTCUSDT"}}));
    // Builds one position record from the two values the checks depend on. The amount goes inside
    // quotes because the record carries its numbers as text.
    const auto row = [](const std::string& symbol, const std::string& amount) {
        return R"({"entryPrice":"1","marginType":"cross","isAutoAddMargin":"false","isolatedMargin":"0",)"
               R"("leverage":"5","liquidationPrice":"0","markPrice":"1","maxNotionalValue":"1000","positionAmt":")" +
               amount + R"(","symbol":")" + symbol +
               R"(","unRealizedProfit":"0","positionSide":"BOTH","updateTime":1})";
    };
    // The first row is a known contract and could be converted, the second is held but not listed.
    // The whole call fails, so a caller does not get a shortened list that hides an open position.
    bitmart.fail_once("GET /fapi/v2/positionRisk", 200, "[" + row("BTCUSDT", "-0.5") + "," + row("ETHUSDT", "1") + "]");
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "Symbol ETHUSDT not found");

    // The request names BTC and the answer still holds the USDT balance, so the list of coins does
    // not filter the result here.
    auto balances = run([&] { return client->get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 1) << balances.error().message();
    EXPECT_EQ(balances->front().coin, "USDT");
    EXPECT_EQ(balances->front().exchange, exchanges::BitmartLinear);

    // Two rounds: with no extras the limit is 50, and with extras the caller's text replaces it
    // without being checked, so "abc" goes out as it is. The extra "x" is dropped.
    for (const auto& [extras, limit] : std::vector<std::pair<std::optional<ExtraParams>, std::string>>{
             {std::nullopt, "50"}, {ExtraParams{{"limit", "abc"}, {"x", "1"}}, "abc"}}) {
        auto book = run([&] { return client->get_order_book_snapshot(pair, extras); });
        ASSERT_TRUE(book) << book.error().message();
        EXPECT_EQ(book->exchange, exchanges::BitmartLinear);
        // The whole query is compared here, and it holds just the limit and the symbol: the depth
        // request goes out without a signature.
        EXPECT_EQ(query_map(bitmart.requests("/fapi/v1/depth").back()),
                  (Params{{"limit", limit}, {"symbol", "BTCUSDT"}}));
    }
    EXPECT_EQ(bitmart.refused_requests(), 0u);
}

// Stop orders go out in the core's texts ("StopMarket", "StopLimit"), whichever way they trigger, and the answers
// echoing them read: each placed order with the trigger asked (a take-profit too: a buy triggered downward, a sell
// upward), then the open-order list holding them, where the text tells no direction and each reads as a stop (a buy
// triggered upward, a sell downward). The stand-in keeps the orders it is sent.
TEST_F(BitmartFuturesClientTest, StopOrdersReadBackInTheTextsSent) {
    // Switched on before the first placement, so the list read later holds the four orders sent
    // here and not the two recorded ones.
    bitmart.keep_futures_orders();
    auto client = build<Linear>();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USDT");
    struct Stop {
        OrderRequest request;
        OrderType listed;  // as the open-order list reads it
    };
    // The first two rows read the same both ways. The last two are take-profits and come back
    // turned round: a buy placed Down at 29500 is listed as Up at 29500, and a sell placed Up at
    // 31500 as Down at 31500.
    const std::vector<Stop> stops = {
        {order(OrderType::stop_market(Direction::Up, 31000), OrderSide::Buy, 0.002, 30000),
         OrderType::stop_market(Direction::Up, 31000)},
        {order(OrderType::stop_limit(Direction::Down, 29000), OrderSide::Sell, 0.003, 28900),
         OrderType::stop_limit(Direction::Down, 29000)},
        {order(OrderType::stop_market(Direction::Down, 29500), OrderSide::Buy, 0.002, 30000),
         OrderType::stop_market(Direction::Up, 29500)},
        {order(OrderType::stop_limit(Direction::Up, 31500), OrderSide::Sell, 0.003, 31600),
         OrderType::stop_limit(Direction::Down, 31500)},
    };
    for (const Stop& stop : stops) {
        auto placed = run([&] { return client->place_order(stop.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        // A missing "type" would give an empty text from the map's index operator and fail the
        // comparison, so presence needs no check of its own.
        EXPECT_EQ(query_map(bitmart.requests("/fapi/v1/order").back())["type"], name(stop.request.order_type.kind));
        // Compared with the request and not with the listed form. The echoed text has no
        // direction, so the client has to take it from the order it was asked to place.
        EXPECT_EQ(placed->order_type, stop.request.order_type);
        EXPECT_EQ(placed->quantity, stop.request.quantity);
    }
    auto open = run([&] { return client->get_open_orders(pair, std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    // Fatal, because the loop below uses one index for both lists and would run past the end of a
    // shorter one. The loop also expects the orders in the sequence they were placed.
    ASSERT_EQ(open->size(), stops.size());
    for (std::size_t i = 0; i < stops.size(); ++i) EXPECT_EQ((*open)[i].order_type, stops[i].listed) << i;
    // The second order is the stop-limit: its limit price 28900 must stay apart from its trigger
    // 29000.
    EXPECT_EQ((*open)[1].price, 28900.0);
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(pair, std::nullopt); }));
    EXPECT_TRUE(run([&] { return client->get_open_orders(pair, std::nullopt); })->empty());
}

TEST_F(BitmartFuturesClientTest, UnreadableAnswersInEachMarketsTextForm) {
    auto linear = build<Linear>();
    auto inverse = build<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // A body set this way stays in place, unlike a one-shot answer, so both placements below
    // receive the empty array.
    bitmart.set_body("POST /fapi/v1/order", "[]");
    bitmart.set_body("GET /fapi/v1/depth", "{}");
    const OrderRequest request = order(OrderType::market(), OrderSide::Buy, 1, 0);
    const CurrencyPair pair("BTC", "USDT");
    // The calls run while the list is built, and their messages are stored as text. An empty array
    // counts as a record with no elements, hence "invalid length 0" and not a wrong type; column 2
    // is its closing bracket. The linear client ends with the position in words, the inverse one
    // wraps text and position in Error(...).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {run([&] { return linear->place_order(request); }).error().message(),
         "Unable to parse order: invalid length 0, expected struct CreateOrderResult with 21 elements at line 1 "
         "column 2"},
        {run([&] { return inverse->place_order(request); }).error().message(),
         "Unable to parse order: Error(\"invalid length 0, expected struct CreateOrderResult with 21 elements\", "
         "line: 1, column: 2)"},
        // The inverse market's order book shows the reader's failure as the linear one does.
        {run([&] { return inverse->get_order_book_snapshot(pair, std::nullopt); }).error().message(),
         "Unable to parse order book: missing field `lastUpdateId` at line 1 column 2"},
    };
    // Each message is searched for its kind and its text, so the words around them may change
    // without breaking the test.
    for (const auto& [message, text] : cases) {
        EXPECT_NE(message.find("ParsingError"), std::string::npos) << message;
        EXPECT_NE(message.find(text), std::string::npos) << message;
    }
}

// Each market keeps the contract list under its own key; a cached text that does not read is fetched again.
TEST_F(BitmartFuturesClientTest, EachMarketCachesItsOwnContractList) {
    // Written out in full and not computed, so a change to the key's form fails here instead of
    // quietly leaving the stored lists behind.
    const std::string linear_key = "api-cloud.bitmart.com_linear_contract_symbol_info";
    // Stored before the client is built, because the contract list is looked up during
    // construction. The text is valid JSON but its data has no symbols, so it does not read as a
    // contract list.
    ASSERT_TRUE(cache->set(linear_key, R"({"code":1000,"message":"","data":{}})"));
    // Opened before the clients are built, so what they log while being constructed is captured
    // too.
    platform::log::ScopedCapture capture;
    auto linear = build<Linear>();
    auto inverse = build<Inverse>();
    ASSERT_TRUE(linear && inverse);
    // One request per market: the linear client gave up the unreadable text, and the inverse one
    // found nothing under its key.
    EXPECT_EQ(bitmart.requests("/contract/public/details").size(), 2u);
    EXPECT_EQ(linear->client_id(), "bitmart-linear_contract");
    EXPECT_EQ(inverse->client_id(), "bitmart-inverse_contract");
    // The lookup has two layers, a result that may be an error and inside it a value that may be
    // absent; both are checked before the text is used.
    const auto text = cache->get(linear_key);
    ASSERT_TRUE(text && *text);
    // The fetched list has replaced the unreadable text under the same key.
    EXPECT_NE((*text)->find(R"("contract_size":"0.001")"), std::string::npos) << **text;
    ASSERT_TRUE(cache->get("api-cloud.bitmart.com_inverse_contract_symbol_info").value());
    // Two more clients are built and the request count below stays at 2, so both lists came from
    // the cache this time.
    ASSERT_TRUE(build<Linear>() && build<Inverse>());
    EXPECT_EQ(bitmart.requests("/contract/public/details").size(), 2u);

    EXPECT_EQ(inverse->find_symbol_info(CurrencyPair("BTC", "USD"))->at("BTCUSD").max_qty, 10000.0);
    // The lookup is by exact text: "btcusdt" does not match "BTCUSDT", and the error repeats the
    // pair in the case it was given. With no pair, the next check gets the whole table.
    EXPECT_EQ(linear->find_symbol_info(CurrencyPair("btc", "usdt")).error().message(),
              "Unable to find symbol info for btcusdt");
    EXPECT_EQ(linear->find_symbol_info(std::nullopt)->size(), 2u);
    const std::string log = capture.sink().dump();
    // Finding the client's log target shows that the capture did record something; without that,
    // the next check would also pass on an empty log.
    EXPECT_NE(log.find("ri_vevizidav::bitmart::linear::rest::client"), std::string::npos);
    EXPECT_EQ(log.find("test-secret-value"), std::string::npos);

    // Bitmart's refusal, an envelope whose code is not 1000, fails the construction and is not cached.
    zq_core::domain::SharedCache empty = zq_core::domain::new_string_cache(10);
    // The new clients take the swapped-in cache. With the old one the linear client would find its
    // stored list, send nothing and not meet the scripted refusal.
    std::swap(cache, empty);
    // The HTTP status is 200 and the data reads well with an empty list of symbols, so the code
    // 30007 is the one thing that can fail the construction.
    bitmart.fail_once("GET /contract/public/details", 200, R"({"code":30007,"message":"busy","data":{"symbols":[]}})");
    auto refused = build<Linear>();
    ASSERT_FALSE(refused);
    const auto* refusal = refused.error().find<ExchangeError>();
    ASSERT_NE(refusal, nullptr) << refused.error().message();
    EXPECT_EQ(refusal->code, 30007);
    EXPECT_EQ(refusal->message, "busy");
    // Caching the refusal would leave later clients with an empty contract list, so nothing may be
    // stored under the key.
    EXPECT_FALSE(cache->get(linear_key).value().has_value());
}

}  // namespace
}  // namespace futures_client_test
