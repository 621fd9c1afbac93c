#include "ri_vevizidav/binance/inverse/rest/client.h"

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "ri_vevizidav/binance/inverse/models/symbol_rules.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/client_fixture.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "support/run_coroutine.h"
#include "zq_core/client/rest/rest_client_error.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace inverse_client_test {
namespace {

using namespace ri_vevizidav::binance::inverse::rest;
using namespace zq_core::domain;
namespace inverse_models = ri_vevizidav::binance::inverse::models;
namespace json = platform::json;

using support::query_map;

TEST(BinanceInverseModels, SymbolInformationConversionTable) {
    KN_LOAD_FIXTURE(text, "binance/coinm/general/exchange-info.response.json");
    auto info = json::from_str<inverse_models::SymbolInfoResult>(*text);
    ASSERT_TRUE(info) << platform::text::display(info.error());
    auto table = inverse_models::to_unified_symbol_info(*info);
    ASSERT_TRUE(table) << table.error().message();
    const auto& perp = table->at("BTCUSD_PERP");  // minPrice 1000, tick 0.1; both lot kinds
    EXPECT_EQ(perp.symbol, CurrencyPair("BTC", "USD"));
    // The precisions count decimals: the tick of 0.1 gives 1, and 0 means whole contracts, which
    // is why 2.7 goes out as "2" in the placement test.
    EXPECT_EQ(perp.price_precision, 1);
    EXPECT_EQ(perp.quantity_precision, 0);
    EXPECT_EQ(perp.tick_size, 0.1);
    EXPECT_EQ(perp.max_qty, 10000.0);  // MARKET_LOT_SIZE
    // Amounts and quantities share their limits because both count contracts here. The multiplier
    // carries what one contract is worth: 2 contracts stand for 200 USD.
    EXPECT_EQ(perp.max_amount, perp.max_qty);
    EXPECT_EQ(perp.min_amount, perp.min_qty);
    EXPECT_EQ(perp.quanto_multiplier, 100.0);
    EXPECT_EQ(perp.exchange, exchanges::BinanceInverse);
    EXPECT_EQ(table->at("BTCUSD_200925").max_qty, 100000.0);  // LOT_SIZE alone

    // The written text (the cached form) reads back equal, the unread filter kind kept.
    const std::string written = json::to_string(*info);
    EXPECT_NE(written.find("POSITION_RISK_CONTROL"), std::string::npos);
    auto again = json::from_str<inverse_models::SymbolInfoResult>(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *info);

    struct Case {
        std::string filters;
        std::string message;
    };
    // The rows follow the order of the lookups. With no filters at all the missing quantity limits
    // are reported first; the second row supplies a LOT_SIZE filter so that the conversion gets as
    // far as the missing price filter.
    const std::vector<Case> failures = {
        {"[]", "Unable to find 'minQty' in SymbolFilters"},
        {R"([{"filterType":"LOT_SIZE","minQty":"1","maxQty":"10","stepSize":"1"}])",
         "Unable to find 'minPrice' in SymbolFilters"},
    };
    for (const auto& c : failures) {
        // Only the first symbol of an otherwise good answer is damaged, and still no table comes
        // back: one symbol without its limits fails the whole conversion and is not skipped.
        auto broken = *info;
        auto filters = json::from_str<std::vector<inverse_models::SymbolFilters>>(c.filters);
        ASSERT_TRUE(filters);
        broken.symbols[0].symbol_filters = *filters;
        auto converted = inverse_models::to_unified_symbol_info(broken);
        ASSERT_FALSE(converted);
        EXPECT_EQ(converted.error().message(), c.message);
    }
}

class BinanceInverseClientTest : public support::BinanceClientFixture<Client> {
protected:
    // order() builds its requests on order_pair, whose default is a USDT pair; without this line
    // the helper's orders would name a pair that the inverse table does not list.
    BinanceInverseClientTest() { order_pair = CurrencyPair("BTC", "USD"); }
    // The bodies must be in place before a test calls build(), since creating the client already
    // asks for the exchange information. The check sits here and not in the constructor because a
    // gtest ASSERT needs a function returning void.
    void SetUp() override { ASSERT_TRUE(binance.serve_recorded_coinm_bodies()); }
};

// Each row compares the whole query, so a parameter sent without need fails the test just as a
// missing one does.
TEST_F(BinanceInverseClientTest, PlacementRequestToQueryTable) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_EQ(client->client_id(), "binance-inverse_contract");
    struct Case {
        OrderRequest request;
        std::map<std::string, std::string> expected;  // besides symbol, timestamp and signature
    };
    // Several rules meet in this order: post_only wins over the IOC set beside it and goes out as
    // GTX, 2.7 contracts are cut to 2, and a hedge-mode buy that does not reduce names the LONG
    // leg. The client id holds characters that have a meaning in a query, so it arrives intact
    // only if it is percent-encoded.
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Buy, 2.7, 50000);
    post_only.post_only = true;
    post_only.time_in_force = TimeInForce::IOC;
    post_only.hedge_mode = true;
    post_only.client_order_id = ClientOrderId("a&b=c+d é");
    OrderRequest hedge_close = order(OrderType::market(), OrderSide::Sell, 2, 0);
    hedge_close.hedge_mode = true;
    hedge_close.reduce_only = true;  // closes the long leg: its position side says so, not "reduceOnly
    // Outside hedge mode the same closing order does carry "reduceOnly", with the position side
    // BOTH. Of the extras, "newOrderRespType" is passed on and the unknown "other" is dropped.
    OrderRequest reduce = order(OrderType::market(), OrderSide::Sell, 2, 0);
    reduce.reduce_only = true;
    reduce.extra_params = ExtraParams{{"newOrderRespType", "RESULT"}, {"other", "x"}};
    // A "stopPrice" among the extras takes precedence over the order type's own trigger: 40001 is
    // sent, not 40000.
    OrderRequest stop_extra = order(OrderType::stop_limit(Direction::Down, 40000), OrderSide::Sell, 3, 39900);
    stop_extra.extra_params = ExtraParams{{"stopPrice", "40001"}};
    // The stop name is chosen from direction and side: a buy triggered upwards is STOP_MARKET, a
    // sell triggered upwards is TAKE_PROFIT_MARKET, and a sell with a limit triggered downwards is
    // STOP. The market kinds send neither price nor time in force, even though the request holds a
    // price of 0. The stop limit names no time in force and goes out as GTC; limit_maker becomes a
    // LIMIT with GTX.
    const std::vector<Case> cases = {
        {post_only,
         {{"newClientOrderId", "a&b=c+d é"},
          {"positionSide", "LONG"},
          {"price", "50000"},
          {"quantity", "2"},
          {"side", "BUY"},
          {"timeInForce", "GTX"},
          {"type", "LIMIT"}}},
        {hedge_close, {{"positionSide", "LONG"}, {"quantity", "2"}, {"side", "SELL"}, {"type", "MARKET"}}},
        {order(OrderType::limit_maker(), OrderSide::Sell, 5, 60000),
         {{"positionSide", "BOTH"},
          {"price", "60000"},
          {"quantity", "5"},
          {"side", "SELL"},
          {"timeInForce", "GTX"},
          {"type", "LIMIT"}}},
        {reduce,
         {{"newOrderRespType", "RESULT"},
          {"positionSide", "BOTH"},
          {"quantity", "2"},
          {"reduceOnly", "true"},
          {"side", "SELL"},
          {"type", "MARKET"}}},
        {order(OrderType::stop_market(Direction::Up, 51000), OrderSide::Buy, 1, 0),
         {{"positionSide", "BOTH"},
          {"quantity", "1"},
          {"side", "BUY"},
          {"stopPrice", "51000"},
          {"type", "STOP_MARKET"}}},
        {order(OrderType::stop_market(Direction::Up, 51000), OrderSide::Sell, 1, 0),
         {{"positionSide", "BOTH"},
          {"quantity", "1"},
          {"side", "SELL"},
          {"stopPrice", "51000"},
          {"type", "TAKE_PROFIT_MARKET"}}},
        {stop_extra,
         {{"positionSide", "BOTH"},
          {"price", "39900"},
          {"quantity", "3"},
          {"side", "SELL"},
          {"stopPrice", "40001"},
          {"timeInForce", "GTC"},
          {"type", "STOP"}}},
    };
    for (const auto& c : cases) {
        // Earlier rows have already left requests on this path, so the count before the call is
        // what shows that exactly one was added.
        const auto before = binance.requests("/dapi/v1/order").size();
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->exchange, exchanges::BinanceInverse);
        const auto sent = binance.requests("/dapi/v1/order");
        ASSERT_EQ(sent.size(), before + 1);
        auto params = query_map(sent.back());
        // The pair BTC/USD resolves to the perpetual, although the symbol table also holds the
        // dated contract BTCUSD_200925.
        EXPECT_EQ(params["symbol"], "BTCUSD_PERP");
        // operator[] yields an empty text for an absent name, so this also fails when no timestamp
        // was sent. Timestamp and signature differ from run to run and are taken out before the
        // comparison.
        EXPECT_FALSE(params["timestamp"].empty());
        params.erase("symbol");
        params.erase("timestamp");
        params.erase("signature");
        EXPECT_EQ(params, c.expected) << platform::text::debug(c.request);
    }
    EXPECT_EQ(binance.refused_requests(), 0u);
}

// A hedge-mode account, as Binance documents it: an order names the leg it acts on ("LONG", "SHORT"; else -4061) and
// takes no "reduceOnly" (-1106); the account tells its mode.
TEST_F(BinanceInverseClientTest, AHedgeModeAccountGetsThePositionSideOfEachLeg) {
    auto client = build();
    ASSERT_TRUE(client);
    KN_LOAD_FIXTURE(placed, "binance/coinm/order/new.response.json");
    // The answer depends on the request, so a wrong query comes back to the client as a refusal in
    // the body. The lambda holds its own copy of the recorded body and does not depend on the
    // local fixture text.
    binance.set_answer("POST /dapi/v1/order", [body = *placed](const support::RecordedRequest& request) {
        auto params = query_map(request);
        if (params["positionSide"] != "LONG" && params["positionSide"] != "SHORT") {
            return std::string(R"({"code":-4061,"msg":"Order's position side does not match user's setting."})");
        }
        if (params.contains("reduceOnly")) {
            return std::string(R"({"code":-1106,"msg":"Parameter 'reduceOnly' sent when not required."})");
        }
        return body;
    });
    KN_LOAD_FIXTURE(hedge_mode, "binance/coinm/position/position-side-dual.get.response.json");
    binance.set_body("GET /dapi/v1/positionSide/dual", *hedge_mode);
    auto hedge = run([&] { return client->get_hedge_mode(); });
    ASSERT_TRUE(hedge) << hedge.error().message();
    EXPECT_TRUE(*hedge);
    EXPECT_EQ(binance.requests("/dapi/v1/positionSide/dual").size(), 1u);

    struct Case {
        OrderSide side;
        bool reduce_only;
        std::string position_side;
    };
    // The side alone does not name the leg. An opening order acts on the leg of its own side, and
    // a reducing one on the opposite leg: a sell opens SHORT, but with reduce_only it closes LONG.
    for (const Case& c : std::vector<Case>{{OrderSide::Buy, false, "LONG"},    // opens the long leg
                                           {OrderSide::Sell, true, "LONG"},    // closes it
                                           {OrderSide::Sell, false, "SHORT"},  // opens the short leg
                                           {OrderSide::Buy, true, "SHORT"}}) {
        OrderRequest request = order(OrderType::market(), c.side, 2, 0);
        request.hedge_mode = true;
        request.reduce_only = c.reduce_only;
        // Success here also shows that no "reduceOnly" went out for the two closing orders, as the
        // handler above would have answered with -1106.
        auto sent = run([&] { return client->place_order(request); });
        ASSERT_TRUE(sent) << sent.error().message() << " " << c.position_side;
        EXPECT_EQ(query_map(binance.requests("/dapi/v1/order").back())["positionSide"], c.position_side);
    }
    // The position side is taken from the request's hedge_mode and not from the mode the client
    // read from the account above: this order leaves the flag unset, so it names neither leg and
    // the account refuses it.
    auto one_way = run([&] { return client->place_order(order(OrderType::market(), OrderSide::Buy, 2, 0)); });
    ASSERT_FALSE(one_way);
    EXPECT_NE(one_way.error().message().find("position side does not match"), std::string::npos)
        << one_way.error().message();
    EXPECT_EQ(binance.refused_requests(), 0u);
}

TEST_F(BinanceInverseClientTest, CheckFailureToMessageTable) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest unknown = order(OrderType::limit(), OrderSide::Buy, 1, 50000);
    unknown.currency_pair = CurrencyPair("XRP", "USD");
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {unknown, "This currency pair is invalid: CurrencyPair { base: \"XRP\", quote: \"USD\" }"},
        {order(OrderType::limit(), OrderSide::Buy, 0.5, 50000),
         "The order cont value is invalid: 0.5, order cont value must be within: 1.0, and: 100000.0"},
        {order(OrderType::market(), OrderSide::Buy, 20000, 0),  // above MARKET_LOT_SIZE: market orders only
         "The order cont value is invalid: 20000.0, order cont value must be within: 1.0, and: 100000.0"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
    }
    // An unlisted pair is refused before sending, and says so.
    auto unlisted = run([&] { return client->place_order(unknown); });
    ASSERT_FALSE(unlisted);
    // Callers can tell by this mark that the order never reached the exchange, which a message
    // alone would not show; RestClientError puts it in front of the text.
    EXPECT_TRUE(is_refused_before_sending(unlisted.error()));
    EXPECT_EQ(zq_core::client::rest::RestClientError(unlisted.error()).to_string(),
              "Refused before sending: This currency pair is invalid: CurrencyPair { base: \"XRP\", quote: \"USD\" }");
    // This has to stand before the next call, which does send an order to the same path. Up to
    // here every order was stopped by the client's own checks.
    EXPECT_TRUE(binance.requests("/dapi/v1/order").empty());
    // The 20000 contracts refused above as a market order pass as a limit order, whose upper bound
    // is 100000.
    EXPECT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 20000, 50000)); }));
    auto book = run([&] { return client->get_order_book_snapshot(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_FALSE(book);
    EXPECT_EQ(book.error().message(), "BinanceInverse does not support get_order_book_snapshot");
}

TEST_F(BinanceInverseClientTest, RecordedAnswersPositionsFundingAndBatches) {
    auto client = build();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USD");

    auto open = run([&] { return client->get_open_orders(pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 1) << open.error().message();
    // Only the kind is compared, since a trailing stop is reported as a plain StopMarket.
    EXPECT_EQ((*open)[0].order_type->kind, OrderTypeKind::StopMarket);  // TRAILING_STOP_MARKET
    EXPECT_EQ(query_map(binance.requests("/dapi/v1/openOrders")[0])["symbol"], "BTCUSD_PERP");
    // A "code" member does not by itself make an answer an error: 200 counts as success here,
    // while the -2019 in the batch below is a refusal.
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(pair, std::nullopt); }));  // {"code":200,...}

    // A zero position of a symbol listed later is left out; the filter goes out as "marginAsset".
    binance.set_body("GET /dapi/v1/positionRisk",
                     R"([{"symbol":"ETHUSD_PERP","positionAmt":"0","entryPrice":"0.0","markPrice":"0",
                     "unRealizedProfit":"0","liquidationPrice":"0","leverage":"20","maxQty":"50",
                     "marginType":"cross","isolatedMargin":"0","isAutoAddMargin":"false","positionSide":"BOTH",
                     "updateTime":0},{"symbol":"BTCUSD_PERP","positionAmt":"-3","entryPrice":"50000",
                     "markPrice":"50100","unRealizedProfit":"-0.0001","liquidationPrice":"90000","leverage":"10",
                     "maxQty":"50","marginType":"isolated","isolatedMargin":"0.01","isAutoAddMargin":"false",
                     "positionSide":"BOTH","updateTime":1625474304765}])");
    auto positions = run([&] { return client->get_open_positions(pair, ExtraParams{{"margin_asset", "BTC"}}); });
    ASSERT_TRUE(positions && positions->size() == 1) << positions.error().message();
    // The position side "BOTH" says nothing about the direction; the sign of the amount, -3, makes
    // it a short.
    EXPECT_EQ((*positions)[0].position_side, PositionSide::OneWayShort);
    auto sent = query_map(binance.requests("/dapi/v1/positionRisk").back());
    EXPECT_EQ(sent["pair"], "BTCUSD");
    EXPECT_EQ(sent["marginAsset"], "BTC");
    EXPECT_EQ(sent.count("margin_asset"), 0u);
    auto all = run([&] { return client->get_open_positions(pair, std::nullopt); });
    ASSERT_TRUE(all);
    // The same pair is passed as before, but without the margin asset extra it is not put into the
    // query.
    EXPECT_EQ(query_map(binance.requests("/dapi/v1/positionRisk").back()).count("pair"), 0u);

    auto balances = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 1) << balances.error().message();
    EXPECT_EQ((*balances)[0].coin, "BTC");
    EXPECT_EQ((*balances)[0].wallet_balance, 0.00241969);

    binance.set_body("GET /dapi/v1/premiumIndex", R"([{"symbol":"BTCUSD_PERP","pair":"BTCUSD","markPrice":"11029.5",
        "indexPrice":"10979.1","estimatedSettlePrice":"10981.7","lastFundingRate":"0.00071003",
        "interestRate":"0.0001","nextFundingTime":1596096000000,"time":1596094042000}])");
    auto rate = run([&] { return client->get_funding_rate(pair); });
    ASSERT_TRUE(rate) << rate.error().message();
    EXPECT_EQ(rate->symbol, pair);
    EXPECT_EQ(rate->funding_rate, 0.00071003);
    // An empty list is a valid answer that holds no rate; it has to become an error, since a rate
    // of 0 would look like a real one.
    binance.set_body("GET /dapi/v1/premiumIndex", "[]");
    auto none = run([&] { return client->get_funding_rate(pair); });
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().message().find("Unable to parse funding rate: "), std::string::npos)
        << none.error().message();

    // A batch answer mixing an order (of a listed symbol), an entry refusal and an order of an unlisted symbol.
    KN_LOAD_FIXTURE(placed, "binance/coinm/order/new.response.json");
    std::string unlisted = *placed;
    // 13 is the length of "BTCUSD_200925". The text has to occur in the recording: with npos as
    // the position, replace throws std::out_of_range.
    unlisted.replace(unlisted.find("BTCUSD_200925"), 13, "XRPUSD_PERP");
    binance.set_body("POST /dapi/v1/batchOrders",
                     "[" + *placed + R"(,{"code":-2019,"msg":"Margin is insufficient."},)" + unlisted + "]");
    const OrderRequest item = order(OrderType::limit(), OrderSide::Buy, 1, 50000);
    // The three requests are identical, so the different outcomes come from the answer alone. Each
    // entry keeps its place and has its own result: a failed one neither fails the call nor shifts
    // its neighbours.
    auto batch = run([&] { return client->place_batch_order({item, item, item}); });
    ASSERT_TRUE(batch && batch->size() == 3) << batch.error().message();
    EXPECT_TRUE((*batch)[0]);
    ASSERT_FALSE((*batch)[1]);
    EXPECT_NE((*batch)[1].error().to_string().find("Margin is insufficient."), std::string::npos);
    ASSERT_FALSE((*batch)[2]);
    // This order was accepted by the exchange's answer; the error arises when its symbol is looked
    // up. An error in an entry thus does not prove that no order exists.
    EXPECT_NE(
        (*batch)[2].error().to_string().find("Cannot find symbol info for XRPUSD_PERP in exchange BinanceInverse"),
        std::string::npos);
    CancelOrderRequest by_id{pair, ExchangeOrderId("1"), std::nullopt};
    CancelOrderRequest by_client{pair, ClientOrderId("c"), std::nullopt};
    // One cancel batch cannot mix exchange ids with client ids. The count below is still 1, from
    // the placement, so the mixed batch was refused without a request.
    auto mixed = run([&] { return client->cancel_batch_order({by_id, by_client}); });
    ASSERT_FALSE(mixed);
    EXPECT_TRUE(binance.requests("/dapi/v1/batchOrders").size() == 1u);
    EXPECT_EQ(binance.refused_requests(), 0u);
}

TEST_F(BinanceInverseClientTest, OpenOrdersPricedByTheirLimitsAndFilteredByTheCallersExtras) {
    auto client = build();
    ASSERT_TRUE(client);
    KN_LOAD_FIXTURE(partly_filled, "binance/coinm/order/open-orders-partly-filled.response.json");
    binance.set_body("GET /dapi/v1/openOrders", *partly_filled);
    const CurrencyPair pair("BTC", "USD");

    // Known filters go out as the caller wrote them, so "+5" parses as a limit of 5 but is sent
    // unchanged. "type" is dropped, and "symbol" cannot redirect the call: the pair argument
    // decides, and BTCUSD_PERP is sent.
    const ExtraParams filters = {{"orderId", "1917642"},
                                 {"startTime", "1579276000000"},
                                 {"endTime", "1579277000000"},
                                 {"orderLinkId", "def"},
                                 {"limit", "+5"},
                                 {"symbol", "ETHUSD_PERP"},
                                 {"type", "LIMIT"}};
    auto open = run([&] { return client->get_open_orders(pair, filters); });
    ASSERT_TRUE(open && open->size() == 2) << open.error().message();
    // The order's own price (its limit), also once it has filled in part at another.
    EXPECT_EQ((*open)[0].price, 0.0);
    EXPECT_EQ((*open)[1].price, 50020.0);
    // What each has filled, in contracts as its quantity; its "cumBase" is in the coin, so the average price
    // stands for its value.
    EXPECT_EQ((*open)[0].filled_quantity, 0.0);
    EXPECT_EQ((*open)[1].filled_quantity, 1.0);
    EXPECT_EQ((*open)[1].average_price, 50010.5);
    EXPECT_EQ((*open)[1].filled_value, std::nullopt);
    auto sent = query_map(binance.requests("/dapi/v1/openOrders").back());
    sent.erase("timestamp");
    sent.erase("signature");
    EXPECT_EQ(sent, (std::map<std::string, std::string>{{"endTime", "1579277000000"},
                                                        {"limit", "+5"},
                                                        {"orderId", "1917642"},
                                                        {"orderLinkId", "def"},
                                                        {"startTime", "1579276000000"},
                                                        {"symbol", "BTCUSD_PERP"}}));

    // 0 and 1001 lie just outside the accepted range of 1 to 1000. A text that is no number gets a
    // message of its own that quotes it.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"0", "Invalid limit request params input, only 1 to 1000 are valid!"},
        {"1001", "Invalid limit request params input, only 1 to 1000 are valid!"},
        {"abc", "Unable to parse limit value: \"abc\", error: invalid digit found in string"},
    };
    for (const auto& [limit, message] : refused) {
        auto failed = run([&] { return client->get_open_orders(pair, ExtraParams{{"limit", limit}}); });
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message(), message);
    }
    // The one request is that of the successful call above; the three bad limits were stopped
    // before sending.
    EXPECT_EQ(binance.requests("/dapi/v1/openOrders").size(), 1u);
}

// An order Binance answers without its time in force reads with none, rather than failing the whole list or the
// placement: the unified order's time in force is optional, and COIN-M leaves it out of some answers.
TEST_F(BinanceInverseClientTest, AnOrderWithoutItsTimeInForceReadsWithNone) {
    auto client = build();
    ASSERT_TRUE(client);
    KN_LOAD_FIXTURE(partly_filled, "binance/coinm/order/open-orders-partly-filled.response.json");
    // The path means the second element of the list and its member "timeInForce". The first order
    // keeps its GTC, which shows that the gap affects only the order that has it.
    binance.set_body("GET /dapi/v1/openOrders", support::without_member(*partly_filled, {"1", "timeInForce"}));
    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(open && open->size() == 2) << open.error().message();
    EXPECT_EQ((*open)[0].time_in_force, TimeInForce::GTC);
    EXPECT_EQ((*open)[1].time_in_force, std::nullopt);
    EXPECT_FALSE((*open)[1].orig.time_in_force);

    KN_LOAD_FIXTURE(placed_body, "binance/coinm/order/new.response.json");
    binance.set_body("POST /dapi/v1/order", support::without_member(*placed_body, {"timeInForce"}));
    // This local name hides the fixture's order() for the rest of the test, so the request is
    // filled in by hand.
    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USD");
    order.order_type = OrderType::limit();
    order.side = OrderSide::Buy;
    order.quantity = 1;
    order.price = 30000;
    auto placed = run([&] { return client->place_order(order); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->orig.time_in_force, std::nullopt);
}

TEST_F(BinanceInverseClientTest, ReaderErrorsInTheirDebugFormAndAnUnreadableBody) {
    auto client = build();
    ASSERT_TRUE(client);
    // The body is valid JSON but lacks nearly everything an order needs, so the failure comes from
    // reading the record and not from the transport.
    binance.set_body("PUT /dapi/v1/order", R"({"orderId":1})");
    ReplaceOrderRequest amend;
    amend.currency_pair = CurrencyPair("BTC", "USD");
    amend.order_id = ExchangeOrderId("20072994037");
    amend.quantity = 2;
    amend.price = 30000;
    auto replaced = run([&] { return client->replace_order(amend); });
    ASSERT_FALSE(replaced);
    EXPECT_NE(replaced.error().message().find("Unable to parse order: Error(\""), std::string::npos)
        << replaced.error().message();
    EXPECT_NE(replaced.error().message().find(", line: "), std::string::npos);
    // The amendment had already been sent when its answer failed to read. A caller must therefore
    // not take this error as proof that the order is unchanged.
    EXPECT_EQ(query_map(binance.requests("/dapi/v1/order").back())["orderId"], "20072994037");
}

TEST_F(BinanceInverseClientTest, LinearAndInverseOnOneTestnetCacheLoadTheirOwnInformation) {
    auto inverse = build(Environment::Testnet);
    ASSERT_TRUE(inverse) << inverse.error().message();
    ASSERT_TRUE(binance.serve_recorded_usdm_bodies());
    namespace linear = ri_vevizidav::binance::linear::rest;
    linear::ClientSettings linear_settings;
    linear_settings.rest = settings().rest;
    linear_settings.rest_host = binance.host();
    // The result needs a value before the coroutine assigns one. Starting with an error makes the
    // check below fail with "not run" if the assignment is never reached.
    Result<linear::Client> usdm = std::unexpected(GeneralError("not run"));
    support::run_coroutine([&]() -> boost::asio::awaitable<void> {
        usdm = co_await linear::Client::create("test-key", "test-secret-value", Environment::Testnet, std::nullopt,
                                               std::nullopt, cache, linear_settings);
    });
    ASSERT_TRUE(usdm) << usdm.error().message();
    EXPECT_EQ(binance.requests("/dapi/v1/exchangeInfo").size(), 1u);
    // Cache and environment are the same for both clients, yet the second one still asks for its
    // own information. If the cached entries were shared, this count would be 0 and the linear
    // client would hold COIN-M symbols.
    EXPECT_EQ(binance.requests("/fapi/v1/exchangeInfo").size(), 1u);
    EXPECT_TRUE(inverse->unified_symbol_info().contains("BTCUSD_PERP"));
    EXPECT_FALSE(usdm->unified_symbol_info().contains("BTCUSD_PERP"));
}

TEST_F(BinanceInverseClientTest, ALogOfARunHoldsNeitherSecretNorSignature) {
    // The capture has to begin before the client is built, so that what is logged during creation
    // is searched too.
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    ASSERT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 1, 50000)); }));
    const OrderRequest item = order(OrderType::limit(), OrderSide::Buy, 1, 50000);
    ASSERT_TRUE(run([&] { return client->place_batch_order({item}); }));
    const std::string log = capture.sink().dump();
    // Shows first that the run was logged at all; with an empty log the checks for absent texts
    // below would pass without proving anything.
    EXPECT_NE(log.find("Create order for {"), std::string::npos);
    EXPECT_EQ(log.find("test-secret-value"), std::string::npos);
    for (const auto& request : binance.requests()) {
        const std::string signature = query_map(request)["signature"];
        // Requests without a signature are passed over: searching for an empty text succeeds at
        // position 0, which would fail the check for no reason.
        if (!signature.empty()) {
            EXPECT_EQ(log.find(signature), std::string::npos);
        }
    }
    // The client's own debug text is a second way into a log, so it is checked for the secret as
    // well.
    EXPECT_EQ(platform::text::debug(*client).find("test-secret-value"), std::string::npos);
}

}  // namespace
}  // namespace inverse_client_test
