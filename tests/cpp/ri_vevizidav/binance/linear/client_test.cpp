/*
 * Runs the linear REST client against a scripted Binance server owned by the fixture, and checks
 * both what the client sends and what it hands back. A test builds a client, which loads the
 * symbol rules through the cache, passes its calls through run(), then reads the recorded
 * requests. Recorded requests add up over a test, so counts are cumulative, and a scripted body or
 * failure must be set before the call meant to meet it. An order stopped by a local rule shows as
 * an error with no request recorded. Two tests also capture the log to check that signatures are
 * masked.
 */
#include "ri_vevizidav/binance/linear/rest/client.h"

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/binance/client_fixture.h"
#include "support/fixtures.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace linear_client_test {
namespace {

using namespace ri_vevizidav::binance::linear::rest;
using namespace zq_core::domain;
namespace json = platform::json;

using support::query_map;

class BinanceLinearClientTest : public support::BinanceClientFixture<Client> {
protected:
    // The recorded bodies must be in place before a test calls build(), because building already
    // requests the exchange information. A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(binance.serve_recorded_usdm_bodies()); }
};

TEST_F(BinanceLinearClientTest, LoadsTheExchangeInformationOnceAndRefetchesUnreadableCache) {
    // This is the key the client itself derives for linear contracts on mainnet, so the bad entry
    // below sits exactly where build() looks. With another key the test would still see one fetch,
    // but from an empty cache.
    const std::string key = "fapi.binance.com_linear_contract_symbol_info";
    ASSERT_TRUE(cache->set(key, "{not json"));
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "binance-linear_contract");
    EXPECT_EQ(first->unified_symbol_info().size(), 2u);
    ASSERT_EQ(binance.requests("/fapi/v1/exchangeInfo").size(), 1u);
    EXPECT_EQ(binance.requests("/fapi/v1/exchangeInfo")[0].target, "/fapi/v1/exchangeInfo");
    // The first build has to replace the unreadable entry with what it fetched. If it did not,
    // this second build would fetch again and the count below would be 2.
    auto second = build();
    ASSERT_TRUE(second);
    EXPECT_EQ(binance.requests("/fapi/v1/exchangeInfo").size(), 1u);
    EXPECT_EQ(second->unified_symbol_info(), first->unified_symbol_info());
    // The debug text of a client must not reveal the secret it signs with; npos means the text was
    // not found.
    EXPECT_EQ(platform::text::debug(*second).find("test-secret-value"), std::string::npos);
}

TEST_F(BinanceLinearClientTest, PlacementRequestToQueryTable) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    struct Case {
        OrderRequest request;
        // Compared as a whole map, so a parameter too many fails the case just as a missing or
        // wrong one does.
        std::map<std::string, std::string> expected;  // besides symbol, timestamp and signature
    };
    // The quantity is cut down to the 0.001 step, not rounded: 1.23456 is sent as 1.234, where
    // rounding to three decimals would give 1.235.
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Buy, 1.23456, 50000);
    post_only.post_only = true;
    // Set against post_only on purpose: the post-only flag wins, and the order goes out with GTX
    // instead of IOC.
    post_only.time_in_force = TimeInForce::IOC;
    // The id holds characters that separate or encode query parameters, a blank and a non-ASCII
    // letter. Unless the client escapes them, "&" would split the id and "+" could be read back as
    // a blank.
    post_only.client_order_id = ClientOrderId("a&b=c+d é");
    OrderRequest hedge = order(OrderType::market(), OrderSide::Sell, 0.01, 50000);
    // In hedge mode the position side follows from side and reduce_only together: a sell that
    // reduces acts on the long position, so LONG is sent. The expected map has no reduceOnly
    // entry, so sending that flag as well would fail the case.
    hedge.hedge_mode = true;
    hedge.reduce_only = true;
    OrderRequest closing = order(OrderType::stop_market(Direction::Down, 40000), OrderSide::Sell, 0.01, 40000);
    // With closePosition the whole position is closed, so the 0.01 quantity of the request must be
    // left out of the query, while workingType is passed on unchanged.
    closing.extra_params = ExtraParams{{"closePosition", "true"}, {"workingType", "MARK_PRICE"}};
    const std::vector<Case> cases = {
        {post_only,
         {{"newClientOrderId", "a&b=c+d é"},
          {"positionSide", "BOTH"},
          {"price", "50000"},
          {"quantity", "1.234"},
          {"side", "BUY"},
          {"timeInForce", "GTX"},
          {"type", "LIMIT"}}},
        {order(OrderType::limit_maker(), OrderSide::Sell, 0.5, 60000),
         {{"positionSide", "BOTH"},
          {"price", "60000"},
          {"quantity", "0.5"},
          {"side", "SELL"},
          {"timeInForce", "GTX"},
          {"type", "LIMIT"}}},
        {hedge, {{"positionSide", "LONG"}, {"quantity", "0.01"}, {"side", "SELL"}, {"type", "MARKET"}}},
        {order(OrderType::stop_market(Direction::Up, 51000), OrderSide::Buy, 0.01, 51000),
         {{"positionSide", "BOTH"},
          {"quantity", "0.01"},
          {"side", "BUY"},
          {"stopPrice", "51000"},
          {"type", "STOP_MARKET"}}},
        {order(OrderType::stop_limit(Direction::Up, 51000), OrderSide::Sell, 0.01, 51500),
         {{"positionSide", "BOTH"},
          {"price", "51500"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"stopPrice", "51000"},
          {"type", "TAKE_PROFIT"}}},
        {closing,
         {{"closePosition", "true"},
          {"positionSide", "BOTH"},
          {"side", "SELL"},
          {"stopPrice", "40000"},
          {"type", "STOP_MARKET"},
          {"workingType", "MARK_PRICE"}}},
    };
    for (const auto& c : cases) {
        // The server keeps the requests of earlier cases, so the count is taken anew to prove that
        // this call sent exactly one order.
        const auto before = binance.requests("/fapi/v1/order").size();
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        const auto sent = binance.requests("/fapi/v1/order");
        ASSERT_EQ(sent.size(), before + 1);
        auto params = query_map(sent.back());
        EXPECT_EQ(params["symbol"], "BTCUSDT");
        EXPECT_FALSE(params["timestamp"].empty());
        // A SHA-256 HMAC is 32 bytes, which makes 64 hex digits.
        EXPECT_EQ(params["signature"].size(), 64u);
        // These three were checked above. Timestamp and signature change from run to run, so they
        // must go before the exact comparison.
        params.erase("symbol");
        params.erase("timestamp");
        params.erase("signature");
        EXPECT_EQ(params, c.expected) << platform::text::debug(c.request);
    }
    EXPECT_EQ(binance.refused_requests(), 0u);
}

TEST_F(BinanceLinearClientTest, CheckFailureToMessageTable) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest unknown = order(OrderType::limit(), OrderSide::Buy, 1, 50000);
    unknown.currency_pair = CurrencyPair("XRP", "USDT");
    OrderRequest reducing_close = order(OrderType::stop_market(Direction::Down, 40000), OrderSide::Sell, 0.01, 40000);
    reducing_close.reduce_only = true;
    reducing_close.extra_params = ExtraParams{{"closePosition", "true"}};
    struct Case {
        OrderRequest request;
        std::string message;
        // Rows that leave this out expect an error without the mark. The last two do so: the block
        // trade and the reducing close are rejected locally, yet is_refused_before_sending must be
        // false for them.
        bool tagged = false;  // marked as refused before sending
    };
    // The numbers sit on the wrong side of a limit: 2000 is above the maximum of 1000, and 0.001 x
    // 50000 = 50 is below the minimum order value of 100. The price of 0 is caught before any
    // value is computed from it, so the message speaks of the price and not of the value.
    const std::vector<Case> cases = {
        {unknown, R"(This currency pair is invalid: CurrencyPair { base: "XRP", quote: "USDT" })", true},
        {order(OrderType::limit(), OrderSide::Buy, 2000, 50000),
         "The quantity is invalid: 2000.0, quantity must be within: 0.001 and: 1000.0", true},
        {order(OrderType::market(), OrderSide::Buy, 200, 50000),  // above MARKET_LOT_SIZE: market orders only
         "The quantity is invalid: 200.0, quantity must be within: 0.001 and: 1000.0", true},
        // A market order's value is checked at its price: without one it cannot be.
        {order(OrderType::market(), OrderSide::Buy, 0.01, 0),
         "A market order's value (quantity x price) is checked against the minimum order value of BTCUSDT: its price "
         "must be a finite number above zero, got 0.0",
         true},
        {order(OrderType::market(), OrderSide::Buy, 0.001, 50000),
         "The order value is invalid: 50.0, order value must be greater than: 100.0", true},
        {order(OrderType::block_trade(), OrderSide::Buy, 1, 50000), "Invalid order type: BlockTrade"},
        {reducing_close, R"(closePosition "true" closes the whole position and cannot be combined with reduce_only)"},
    };
    for (const Case& c : cases) {
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), c.message);
        EXPECT_EQ(is_refused_before_sending(placed.error()), c.tagged) << c.message;
    }
    // Checked once after the loop: had one of the refused orders gone out, it would still be in
    // the record.
    EXPECT_TRUE(binance.requests("/fapi/v1/order").empty());
    // Nor does a batch holding such an order send anything.
    auto batch = run([&] {
        // The first order is valid alone. One bad entry refuses the whole batch, so a caller need
        // not handle a batch that was half sent because of a local check.
        return client->place_batch_order({order(OrderType::limit(), OrderSide::Buy, 1, 50000), reducing_close});
    });
    ASSERT_FALSE(batch);
    EXPECT_EQ(batch.error().message(),
              R"(closePosition "true" closes the whole position and cannot be combined with reduce_only)");
    EXPECT_TRUE(binance.requests("/fapi/v1/batchOrders").empty());
    // A large limit order inside LOT_SIZE passes although it exceeds MARKET_LOT_SIZE.
    EXPECT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 200, 50000)); }));
}

TEST_F(BinanceLinearClientTest, BatchesKeepEntryErrorsAndRefuseMixedCancels) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest first = order(OrderType::limit(), OrderSide::Buy, 0.01, 50000);
    first.client_order_id = ClientOrderId("id with blank+plus");
    // The two levels of result differ: the outer one tells whether the batch call worked, the
    // inner ones how each order fared. The recorded answer accepts the first order and rejects the
    // second, so the outer result is a success that contains an error.
    auto outcomes = run([&] { return client->place_batch_order({first, first}); });
    ASSERT_TRUE(outcomes) << outcomes.error().message();
    ASSERT_EQ(outcomes->size(), 2u);
    ASSERT_TRUE((*outcomes)[0]);
    EXPECT_EQ((*outcomes)[0]->exchange_order_id.value, "22542179");
    ASSERT_FALSE((*outcomes)[1]);
    EXPECT_EQ((*outcomes)[1].error().code, -2019);
    const auto sent = binance.requests("/fapi/v1/batchOrders");
    ASSERT_EQ(sent.size(), 1u);
    // The orders travel as JSON text inside one query parameter, so two decodings are needed:
    // query_map undoes the URL escaping, then the JSON is parsed. The blank and the plus in the id
    // must survive both.
    auto items = json::from_str<json::Value>(query_map(sent[0])["batchOrders"]);
    ASSERT_TRUE(items);
    EXPECT_EQ(*items->if_array()->at(0).find("newClientOrderId")->if_string(), "id with blank+plus");
    EXPECT_EQ(binance.refused_requests(), 0u);

    // An empty batch succeeds with an empty result and sends nothing, so the count below stays at
    // 1.
    EXPECT_TRUE(run([&] { return client->place_batch_order({}); })->empty());
    EXPECT_EQ(binance.requests("/fapi/v1/batchOrders").size(), 1u);
    // Each pair differs in one respect: a and b in the symbol, a and c in the kind of id. That way
    // each refusal has a single cause. Entries in the messages are counted from 1.
    CancelOrderRequest a{CurrencyPair("BTC", "USDT"), ExchangeOrderId("1"), std::nullopt};
    CancelOrderRequest b{CurrencyPair("ETH", "USDT"), ExchangeOrderId("2"), std::nullopt};
    CancelOrderRequest c{CurrencyPair("BTC", "USDT"), ClientOrderId("x"), std::nullopt};
    EXPECT_EQ(run([&] {
                  return client->cancel_batch_order({a, b});
              })
                  .error()
                  .message(),
              "Cancel batch entry 2 names ETH/USDT, entry 1 BTC/USDT: one batch cancels orders of one symbol");
    EXPECT_EQ(run([&] {
                  return client->cancel_batch_order({a, c});
              })
                  .error()
                  .message(),
              "Cancel batch entry 2 names its order by client id, entry 1 by exchange id: one batch names its orders "
              "by one kind of id");
    // Still the one request of the placement above: both mixed cancels were refused before
    // reaching this path.
    EXPECT_EQ(binance.requests("/fapi/v1/batchOrders").size(), 1u);
}

TEST_F(BinanceLinearClientTest, PositionsOfUnknownSymbolsAndALogWithoutSecrets) {
    // Must exist before build(), so that the lines logged while the client is built are searched
    // too.
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    // NEWUSDT is not among the loaded symbols. With a positionAmt of 0 there is no open position,
    // so the entry is skipped without needing its symbol rules.
    binance.set_body("GET /fapi/v2/positionRisk",
                     R"([{"entryPrice":"0","marginType":"cross","isAutoAddMargin":"false","isolatedMargin":"0",)"
                     R"("leverage":"10","liquidationPrice":"0","markPrice":"1","positionAmt":"0","symbol":"NEWUSDT",)"
                     R"("unRealizedProfit":"0","positionSide":"BOTH","updateTime":0}])");
    auto positions = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    EXPECT_TRUE(positions->empty());
    // The same unknown symbol now holds an amount of 2. Dropping it silently would hide a real
    // position from the caller, so the whole call fails.
    binance.set_body("GET /fapi/v2/positionRisk",
                     R"([{"entryPrice":"1","marginType":"cross","isAutoAddMargin":"false","isolatedMargin":"0",)"
                     R"("leverage":"10","liquidationPrice":"0","markPrice":"1","positionAmt":"2","symbol":"NEWUSDT",)"
                     R"("unRealizedProfit":"0","positionSide":"BOTH","updateTime":0}])");
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "Symbol NEWUSDT not found");

    ASSERT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 0.01, 50000)); }));
    OrderRequest item = order(OrderType::limit(), OrderSide::Buy, 0.01, 50000);
    // The answer's content does not matter here; the call is made for the log lines that a signed
    // batch request produces.
    binance.set_body("POST /fapi/v1/batchOrders", "[]");
    ASSERT_TRUE(run([&] { return client->place_batch_order({item}); }));
    const std::string log = capture.sink().dump();
    // Proves that signed requests were logged at all. Without it, the searches for missing text
    // below would also pass on an empty log.
    EXPECT_NE(log.find("signature=***"), std::string::npos);
    EXPECT_EQ(log.find("test-secret-value"), std::string::npos);
    for (const auto& request : binance.requests()) {
        const auto params = query_map(request);
        const auto signature =
            std::find_if(params.begin(), params.end(), [](const auto& p) { return p.first == "signature"; });
        // Unsigned requests are recorded as well, such as the one for the exchange information,
        // and have no signature to look for.
        if (signature != params.end()) {
            EXPECT_EQ(log.find(signature->second), std::string::npos);
        }
    }
}

TEST_F(BinanceLinearClientTest, ADroppedOrderFailsWithoutItsSignature) {
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    // The connection fails after the server has recorded the request. The client cannot know
    // whether the order was accepted, and a retry could place it a second time.
    binance.drop_once("POST /fapi/v1/order");
    auto dropped = run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 0.01, 50000)); });
    ASSERT_FALSE(dropped);
    const auto sent = binance.requests("/fapi/v1/order");
    ASSERT_EQ(sent.size(), 1u);  // an order is not sent twice
    const std::string signature = query_map(sent[0])["signature"];
    // An empty signature would be found at position 0 of any text, so the searches below would say
    // nothing about masking.
    ASSERT_FALSE(signature.empty());
    // The error names the address, its signature masked as in the log lines, and so do the log lines about it.
    const std::string text = platform::text::debug(dropped.error());
    EXPECT_NE(text.find("/fapi/v1/order?"), std::string::npos) << text;
    EXPECT_NE(text.find("signature=***"), std::string::npos) << text;
    EXPECT_EQ(text.find(signature), std::string::npos) << text;
    EXPECT_EQ(capture.sink().dump().find(signature), std::string::npos);
}

TEST_F(BinanceLinearClientTest, ARefusalOnceIsTheExchangesError) {
    auto client = build();
    ASSERT_TRUE(client);
    binance.fail_once("GET /fapi/v2/account", 400, R"({"code":-1021,"msg":"Timestamp outside of the recvWindow."})");
    auto refused = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(refused);
    ASSERT_NE(refused.error().get_if<ExchangeError>(), nullptr);
    EXPECT_EQ(refused.error().get_if<ExchangeError>()->code, -1021);
    // The failure was scripted for one call, so the same client must work again straight away: an
    // error answer leaves no lasting state behind.
    EXPECT_TRUE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
}

// Binance names how long to wait in "Retry-After" (seconds) on its 429 and 418 answers: the rate-limit error
// carries it, so a short throttle is told from a ban.
TEST_F(BinanceLinearClientTest, ARateLimitCarriesTheWaitBinanceNames) {
    auto client = build();
    ASSERT_TRUE(client);
    // Body and code are the same for both statuses; just the header differs, so the wait can come
    // from nowhere else. The second round also shows that the client still sends after a 429
    // instead of holding the call back itself.
    for (const auto& [status, seconds] : {std::pair{429u, 7}, std::pair{418u, 7200}}) {
        support::ScriptedResponse answer;
        answer.status = status;
        answer.headers = {{"Content-Type", "application/json"}, {"Retry-After", std::to_string(seconds)}};
        answer.body = R"({"code":-1003,"msg":"Too many requests; current limit of IP is 2400 requests per minute."})";
        binance.fail_next("GET /fapi/v2/account", answer);
        auto refused = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
        ASSERT_FALSE(refused);
        const auto* error = refused.error().get_if<ExchangeError>();
        ASSERT_NE(error, nullptr) << refused.error().message();
        // The comparison covers the duration as well as the kind, so a rate-limit error with a
        // missing or wrong wait fails.
        EXPECT_EQ(error->error_type, zq_core::domain::ExchangeErrorType::rate_limit(std::chrono::seconds(seconds)))
            << status;
        EXPECT_EQ(error->code, -1003);
    }
}

}  // namespace
}  // namespace linear_client_test
