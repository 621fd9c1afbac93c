#include "ri_vevizidav/bitmart/spot/rest/client.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bitmart/client_fixture.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

using namespace ri_vevizidav::bitmart::spot::rest;
using namespace zq_core::domain;
using support::names_of;
using support::params_of;
using support::query_map;

using Params = std::map<std::string, std::string>;

// The message of the exchange error an operation failed with (empty when it failed otherwise).
template <class T>
std::string exchange_message(const std::expected<T, GeneralError>& result) {
    const auto* error = result ? nullptr : result.error().template find<ExchangeError>();
    return error ? error->message : "";
}

class BitmartSpotClientTest : public support::BitmartClientFixture<Client> {
protected:
    void SetUp() override { ASSERT_TRUE(bitmart.serve_recorded_spot_bodies()); }
};

// Nothing is checked before sending: every order type carries the quantity asked, in the request form's spot
// vocabulary; the exchange judges the rest.
TEST_F(BitmartSpotClientTest, PlacementRequestToQueryTable) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Buy, 0.123456, 25000.5);
    post_only.post_only = true;
    post_only.client_order_id = ClientOrderId("a&b=c+d é");
    OrderRequest lower_case = order(OrderType::market(), OrderSide::Sell, 2, 0);
    lower_case.currency_pair = CurrencyPair("eth", "usdt");
    const std::vector<std::pair<OrderRequest, Params>> cases = {
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000),
         {{"price", "30000"},
          {"quantity", "0.01"},
          {"side", "BUY"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
        {order(OrderType::market(), OrderSide::Buy, 0.5, 100),
         {{"quantity", "0.5"}, {"side", "BUY"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}}},
        // Unchecked: the quantity goes out as asked, untruncated, for a pair the symbol details do not list.
        {lower_case, {{"quantity", "2"}, {"side", "SELL"}, {"symbol", "ethusdt"}, {"type", "MARKET"}}},
        {order(OrderType::market(), OrderSide::Sell, 0.123456789, 100),
         {{"quantity", "0.123456789"}, {"side", "SELL"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}}},
        {post_only,
         {{"newClientOrderId", "a&b=c+d é"},
          {"price", "25000.5"},
          {"quantity", "0.123456"},
          {"side", "BUY"},
          {"symbol", "BTCUSDT"},
          {"type", "LIMIT_MAKER"}}},
        {order(OrderType::limit_maker(), OrderSide::Sell, 0.01, 30000),
         {{"price", "30000"}, {"quantity", "0.01"}, {"side", "SELL"}, {"symbol", "BTCUSDT"}, {"type", "LIMIT_MAKER"}}},
        {order(OrderType::stop_market(Direction::Up, 31000), OrderSide::Buy, 0.01, 30000),
         {{"quantity", "0.01"}, {"side", "BUY"}, {"stopPrice", "31000"}, {"symbol", "BTCUSDT"}, {"type", "STOP_LOSS"}}},
        {order(OrderType::stop_market(Direction::Down, 29000), OrderSide::Buy, 0.01, 30000),
         {{"quantity", "0.01"},
          {"side", "BUY"},
          {"stopPrice", "29000"},
          {"symbol", "BTCUSDT"},
          {"type", "TAKE_PROFIT"}}},
        {order(OrderType::stop_limit(Direction::Down, 29000), OrderSide::Sell, 0.01, 28900),
         {{"price", "28900"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"stopPrice", "29000"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "STOP_LOSS_LIMIT"}}},
        {order(OrderType::stop_limit(Direction::Up, 31000), OrderSide::Sell, 0.01, 31100),
         {{"price", "31100"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"stopPrice", "31000"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "TAKE_PROFIT_LIMIT"}}},
        // The seven extras pass under their exact names, the rest is dropped; "quoteOrderQty" replaces "quantity"
        // on a market order and is dropped from any other.
        {order(OrderType::market(), OrderSide::Buy, 0.5, 100,
               ExtraParams{{"quoteOrderQty", "50"},
                           {"strategyId", "7"},
                           {"icebergQty", "1"},
                           {"QuoteOrderQty", "9"},
                           {"foo", "1"},
                           {"symbol", "ETHUSDT"}}),
         {{"icebergQty", "1"},
          {"quoteOrderQty", "50"},
          {"side", "BUY"},
          {"strategyId", "7"},
          {"symbol", "BTCUSDT"},
          {"type", "MARKET"}}},
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000, ExtraParams{{"newOrderRespType", "RESULT"}}),
         {{"newOrderRespType", "RESULT"},
          {"price", "30000"},
          {"quantity", "0.01"},
          {"side", "BUY"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        auto placed = run([&] { return client->place_order(cases[i].first); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->exchange, exchanges::BitmartSpot);
        EXPECT_EQ(placed->exchange_order_id.value, "28");
        EXPECT_EQ(placed->orig.order_id, 28u);
        const auto request = bitmart.requests("/api/v3/order").back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(params_of(request), cases[i].second);
        EXPECT_EQ(names_of(request).back(), "signature");
        EXPECT_TRUE(request.body.empty());
    }
    EXPECT_EQ(bitmart.refused_requests(), 0u);
}

TEST_F(BitmartSpotClientTest, PlacementsRefusedBeforeSending) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000, ExtraParams{{"newOrderRespType", "ACK"}}),
         "newOrderRespType ACK is not supported: its answer lacks the fields of a placed order"},
        // The venue takes a quote amount on a market order only.
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000, ExtraParams{{"quoteOrderQty", "50"}}),
         "BitmartSpot does not support quoteOrderQty on a Limit order: the order is not placed without it"},
        {order(OrderType::block_trade(), OrderSide::Buy, 0.01, 30000), "Invalid order type: BlockTrade"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed) << message;
        EXPECT_EQ(placed.error().message(), message);
    }
    EXPECT_TRUE(bitmart.requests("/api/v3/order").empty());

    // An answer that is no placement record fails in the reader's debug form.
    bitmart.fail_once("POST /api/v3/order", 200, R"({"code":1000,"message":"OK","data":{}})");
    auto unread = run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 0.01, 30000)); });
    EXPECT_EQ(exchange_message(unread),
              R"(Unable to parse order: Error("missing field `symbol`", line: 1, column: 38))");
}

TEST_F(BitmartSpotClientTest, CancelsOpenOrdersBalancesAndDepth) {
    auto client = build();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USDT");

    auto by_id = run([&] {
        return client->cancel_order(
            CancelOrderRequest{pair, ExchangeOrderId("123"), ExtraParams{{"orderId", "999"}, {"symbol", "X"}}});
    });
    ASSERT_TRUE(by_id) << by_id.error().message();
    EXPECT_EQ(by_id->exchange, exchanges::BitmartSpot);
    EXPECT_EQ(by_id->exchange_order_id.value, "4");
    EXPECT_EQ(by_id->client_order_id.value, "myOrder1");  // the cancelled order's own id
    auto cancels = bitmart.requests("/api/v3/order");
    EXPECT_EQ(cancels.back().method, "DELETE");
    EXPECT_EQ(params_of(cancels.back()), (Params{{"orderId", "123"}, {"symbol", "BTCUSDT"}}));
    // "timestamp" sorts among the names, "signature" comes last.
    EXPECT_EQ(names_of(cancels.back()), (std::vector<std::string>{"orderId", "symbol", "timestamp", "signature"}));
    ASSERT_TRUE(run([&] { return client->cancel_order(CancelOrderRequest{pair, ClientOrderId("abc"), {}}); }));
    EXPECT_EQ(params_of(bitmart.requests("/api/v3/order").back()),
              (Params{{"origClientOrderId", "abc"}, {"symbol", "BTCUSDT"}}));
    const std::size_t before = bitmart.requests().size();
    EXPECT_EQ(run([&] {
                  return client->cancel_order(CancelOrderRequest{std::nullopt, ExchangeOrderId("1"), {}});
              })
                  .error()
                  .message(),
              "Symbol is required!");
    EXPECT_EQ(bitmart.requests().size(), before);

    // Answered with the cancelled orders.
    EXPECT_TRUE(run([&] { return client->cancel_all_orders(pair, ExtraParams{{"symbol", "ETHUSDT"}}); }));
    EXPECT_EQ(params_of(bitmart.requests("/api/v3/openOrders").back()), (Params{{"symbol", "BTCUSDT"}}));

    auto open = run([&] {
        return client->get_open_orders(
            pair, ExtraParams{{"limit", "+5"}, {"startTime", "1700000000000"}, {"LIMIT", "1"}, {"symbol", "X"}});
    });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ(open->front().exchange, exchanges::BitmartSpot);
    EXPECT_EQ(open->front().price, 0.1);
    EXPECT_EQ(open->front().quantity, 1.0);
    EXPECT_EQ(params_of(bitmart.requests("/api/v3/openOrders").back()),
              (Params{{"limit", "+5"}, {"startTime", "1700000000000"}, {"symbol", "BTCUSDT"}}));
    ASSERT_TRUE(run([&] { return client->get_open_orders(CurrencyPair("BTC", ""), std::nullopt); }));
    EXPECT_EQ(params_of(bitmart.requests("/api/v3/openOrders").back()), (Params{{"symbol", "BTC"}}));
    ASSERT_TRUE(run([&] { return client->get_open_orders(std::nullopt, std::nullopt); }));
    EXPECT_EQ(names_of(bitmart.requests("/api/v3/openOrders").back()),
              (std::vector<std::string>{"timestamp", "signature"}));
    const std::size_t sent = bitmart.requests().size();
    for (const auto& [limit, message] : std::vector<std::pair<std::string, std::string>>{
             {"0", "Invalid limit request params input, only 1 to 1000 are valid!"},
             {"1001", "Invalid limit request params input, only 1 to 1000 are valid!"},
             {"abc", "Unable to parse limit value: \"abc\""},
             {"-1", "Unable to parse limit value: "},
             {"10.5", "Unable to parse limit value: "},
             {"", "Unable to parse limit value: "}}) {
        auto refused = run([&] { return client->get_open_orders(pair, ExtraParams{{"limit", limit}}); });
        ASSERT_FALSE(refused) << limit;
        EXPECT_EQ(refused.error().message().rfind(message, 0), 0u) << refused.error().message();
    }
    EXPECT_EQ(bitmart.requests().size(), sent);
    bitmart.fail_once("GET /api/v3/openOrders", 200, R"({"code":1000})");
    EXPECT_EQ(exchange_message(run([&] {
                  return client->get_open_orders(pair, std::nullopt);
              })).rfind("Unable to parse order: Error(", 0),
              0u);

    auto balances = run([&] {
        return client->get_account_balance(std::vector<std::string>{"BTC"}, ExtraParams{{"coin", "BTC"}});
    });
    ASSERT_TRUE(balances) << balances.error().message();
    ASSERT_FALSE(balances->empty());
    EXPECT_EQ(balances->front().exchange, exchanges::BitmartSpot);
    EXPECT_EQ(names_of(bitmart.requests("/sapi/v1/capital/config/getall").back()),
              (std::vector<std::string>{"timestamp", "signature"}));
    bitmart.fail_once("GET /sapi/v1/capital/config/getall", 200, "[]");
    EXPECT_TRUE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); })->empty());
    bitmart.fail_once("GET /sapi/v1/capital/config/getall", 200, R"({"coins":[]})");
    EXPECT_EQ(exchange_message(run([&] {
                  return client->get_account_balance(std::nullopt, std::nullopt);
              })).rfind("Unable to parse order: Error(", 0),
              0u);

    auto book = run([&] { return client->get_order_book_snapshot(pair, ExtraParams{{"Limit", "5"}}); });
    ASSERT_TRUE(book) << book.error().message();
    EXPECT_EQ(book->symbol, pair);
    EXPECT_EQ(book->exchange, exchanges::BitmartSpot);
    EXPECT_EQ(book->last_update_id, 0u);
    EXPECT_TRUE(book->bids.empty());
    ASSERT_EQ(book->asks.size(), 3u);
    EXPECT_EQ(book->asks[1], (UnifiedOrderBookLevel{30000.2, 1.25}));
    EXPECT_EQ(bitmart.requests("/api/v3/depth").back().target, "/api/v3/depth?limit=50&symbol=BTC_USDT");
    ASSERT_TRUE(run([&] { return client->get_order_book_snapshot(pair, ExtraParams{{"limit", "7"}}); }));
    EXPECT_EQ(query_map(bitmart.requests("/api/v3/depth").back())["limit"], "7");
    bitmart.fail_once("GET /api/v3/depth", 200, R"({"lastUpdateId":1,"bids":[]})");
    EXPECT_EQ(exchange_message(run([&] { return client->get_order_book_snapshot(pair, std::nullopt); })),
              R"(Unable to parse order book: Error("missing field `asks`", line: 1, column: 28))");
    EXPECT_EQ(bitmart.refused_requests(), 0u);
}

TEST_F(BitmartSpotClientTest, OperationsNotOfferedFailAtOnceSendingNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::size_t sent = bitmart.requests().size();
    const CurrencyPair pair("BTC", "USDT");
    EXPECT_EQ(run([&] { return client->get_open_positions(pair, std::nullopt); }).error().message(),
              "Rest API does not support get open positions!");
    EXPECT_EQ(run([&] { return client->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "BitmartSpot does not support replace_order");
    EXPECT_EQ(run([&] { return client->get_funding_rate(pair); }).error().message(),
              "BitmartSpot has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return client->place_batch_order({}); }).error().message(),
              "BitmartSpot has yet to implement place_batch_order");
    EXPECT_EQ(run([&] { return client->cancel_batch_order({}); }).error().message(),
              "BitmartSpot has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return client->replace_batch_order({}); }).error().message(),
              "BitmartSpot has yet to implement replace_batch_order");
    EXPECT_EQ(bitmart.requests().size(), sent);
}

TEST_F(BitmartSpotClientTest, ConstructionThroughTheCacheAndTheEnvironments) {
    for (const auto& [environment, text] : std::vector<std::pair<Environment, std::string>>{
             {Environment::Testnet, "not implemented: Testnet environment is not supported on Bitmart"},
             {Environment::Demo, "not implemented: Demo environment is not supported on Bitmart"}}) {
        auto refused = build(environment);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), text);
    }
    EXPECT_TRUE(bitmart.requests().empty());

    const std::string key = "api-cloud.bitmart.com_spot_symbol_info";
    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "bitmart-spot");
    EXPECT_EQ(Client::exchange(), exchanges::BitmartSpot);
    const auto fetches = bitmart.requests("/spot/v1/symbols/details");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].target, "/spot/v1/symbols/details");
    const auto cached = cache->get(key);
    ASSERT_TRUE(cached && cached->has_value());
    EXPECT_EQ(cached->value().rfind(R"({"code":1000,"message":"success","trace":)", 0), 0u) << cached->value();
    auto second = build();
    ASSERT_TRUE(second);
    EXPECT_EQ(bitmart.requests("/spot/v1/symbols/details").size(), 1u);
    EXPECT_EQ(second->unified_symbol_info(), first->unified_symbol_info());

    EXPECT_EQ(first->find_symbol_info(std::nullopt)->size(), 2u);
    const auto btc = first->find_symbol_info(CurrencyPair("BTC", "USDT"));
    ASSERT_TRUE(btc && btc->count("BTC_USDT") == 1);
    EXPECT_EQ(btc->at("BTC_USDT").min_qty, 0.00001);
    EXPECT_EQ(first->symbol_info().at("ETH_USDT").base_min_size, 0.001);
    EXPECT_EQ(first->find_symbol_info(CurrencyPair("XRP", "USDT")).error().message(),
              "Unable to find symbol info for XRP_USDT");
    const std::string shown = platform::text::debug(*first);
    EXPECT_EQ(shown.find("test-secret-value"), std::string::npos);
    EXPECT_NE(shown.find("HeadersBuilderBitmart"), std::string::npos) << shown;

    // A cached text that does not read is fetched again and replaced.
    ASSERT_TRUE(cache->set(key, R"({"code":1000,"message":"","trace":"","data":{}})"));
    auto third = build();
    ASSERT_TRUE(third) << third.error().message();
    EXPECT_EQ(bitmart.requests("/spot/v1/symbols/details").size(), 2u);
    EXPECT_EQ(cache->get(key).value(), cached.value());

    // An answer that does not read fails the construction, and nothing is cached; so does Bitmart's refusal, an
    // envelope whose code is not 1000, though it reads (it read as an empty symbol table, cached for every client).
    zq_core::domain::SharedCache empty = zq_core::domain::new_string_cache(10);
    std::swap(cache, empty);
    bitmart.fail_once("GET /spot/v1/symbols/details", 200, R"({"code":1000,"message":"ok","trace":"t"})");
    auto unread = build();
    EXPECT_EQ(exchange_message(unread),
              R"(Unable to parse symbol info: Error("missing field `data`", line: 1, column: 40))");
    EXPECT_FALSE(cache->get(key).value().has_value());
    bitmart.fail_once("GET /spot/v1/symbols/details", 200,
                      R"({"code":30000,"message":"busy","trace":"t","data":{"symbols":[]}})");
    auto refused = build();
    ASSERT_FALSE(refused);
    const auto* refusal = refused.error().find<ExchangeError>();
    ASSERT_NE(refusal, nullptr) << refused.error().message();
    EXPECT_EQ(refusal->kind(), ExchangeErrorKind::Unknown);
    EXPECT_EQ(refusal->message, "busy");
    EXPECT_EQ(refusal->code, 30000);
    EXPECT_FALSE(cache->get(key).value().has_value());
}

// What each failing answer becomes; the route answers normally again afterwards.
TEST_F(BitmartSpotClientTest, FailingAnswersThroughTheErrorHook) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::string route = "GET /sapi/v1/capital/config/getall";
    const std::string rate = R"({"code":-1003,"msg":"Too many requests."})";
    const std::string rate_text = "Too many requests.";
    const std::string own = R"({"code":30002,"message":"Header X-BM-KEY is empty"})";
    struct Case {
        unsigned status;
        std::string body;
        ExchangeErrorKind kind;
        std::string message_start;
    };
    const std::vector<Case> cases = {
        {200, rate, ExchangeErrorKind::RateLimit, rate_text},
        {400, rate, ExchangeErrorKind::RateLimit, rate_text},
        {400, R"({"code":-1013,"msg":"Invalid quantity."})", ExchangeErrorKind::Unknown, "Invalid quantity."},
        {400, own, ExchangeErrorKind::Unknown, "status 400, content: " + platform::text::escaped(own)},
        {401, own, ExchangeErrorKind::Authentication, ""},
        {429, "", ExchangeErrorKind::RateLimit, ""},
        {503, "down", ExchangeErrorKind::ServiceUnavailable, "down"},
        {500, "<html>oops</html>", ExchangeErrorKind::Unknown, "status 500, content: <html>oops</html>"},
        {400, "", ExchangeErrorKind::Unknown, "status 400, content: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        bitmart.fail_once(route, c.status, c.body);
        auto failed = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
        ASSERT_FALSE(failed);
        const auto* error = failed.error().find<ExchangeError>();
        ASSERT_NE(error, nullptr) << failed.error().message();
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->message.rfind(c.message_start, 0), 0u) << error->message;
    }
    bitmart.fail_once(route, 200, "");
    EXPECT_EQ(exchange_message(run([&] {
                  return client->get_account_balance(std::nullopt, std::nullopt);
              })).rfind("Unable to parse order: ", 0),
              0u);
    bitmart.fault_next("/sapi/v1/capital/config/getall", support::AnswerFault::Late);
    EXPECT_FALSE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
    EXPECT_TRUE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
}

TEST_F(BitmartSpotClientTest, ALogOfARunHoldsNeitherSecretNorSignature) {
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    ASSERT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 0.01, 30000)); }));
    ASSERT_TRUE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
    ASSERT_TRUE(run([&] { return client->get_order_book_snapshot(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    const std::string log = capture.sink().dump();
    EXPECT_NE(log.find("Raw response from [get_account_balance]"), std::string::npos);
    EXPECT_NE(log.find("ri_vevizidav::bitmart::spot::rest::client"), std::string::npos);
    EXPECT_NE(log.find("Order book for 'BTC/USDT'"), std::string::npos);
    EXPECT_EQ(log.find("test-secret-value"), std::string::npos);
    for (const auto& request : bitmart.requests()) {
        const std::string signature = query_map(request)["signature"];
        if (!signature.empty()) {
            EXPECT_EQ(log.find(signature), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace spot_client_test
