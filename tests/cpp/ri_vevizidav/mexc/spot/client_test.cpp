#include "ri_vevizidav/mexc/spot/rest/client.h"

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "ri_vevizidav/mexc/client_fixture.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

using namespace ri_vevizidav::mexc::spot::rest;
using namespace zq_core::domain;
using support::query_map;

using support::names_of;
using support::params_of;

class MexcSpotClientTest : public support::MexcClientFixture<Client> {
protected:
    void SetUp() override { ASSERT_TRUE(mexc.serve_recorded_spot_bodies()); }
};

// Each row pairs an order with the complete parameter map it must produce, so a parameter too many
// fails as surely as one too few. The timestamp and the signature are not in the maps, since
// params_of leaves them out.
TEST_F(MexcSpotClientTest, PlacementRequestToQueryTable) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // A limit order with post_only set turns into type LIMIT_MAKER and loses its timeInForce. The
    // quantity is cut and not rounded: 0.123456 is sent as 0.1234, where rounding would give
    // 0.1235.
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Buy, 0.123456, 25000.5);
    post_only.post_only = true;
    // The id holds characters that have a meaning in a query string. Sent unescaped, the & would
    // end the parameter after "a", so reading the same text back proves the escaping.
    post_only.client_order_id = ClientOrderId("a&b=c+d é");
    // A stop order's type follows from side and trigger direction together. Buying on a rise or
    // selling on a fall is a STOP_LOSS, selling on a rise or buying on a fall a TAKE_PROFIT; the
    // _LIMIT forms add price and timeInForce. So a sell triggered at 31000 upwards is TAKE_PROFIT,
    // while the buy with the same trigger is STOP_LOSS.
    const std::vector<std::pair<OrderRequest, std::map<std::string, std::string>>> cases = {
        // A market buy sends the base quantity, never quantity × price.
        {order(OrderType::market(), OrderSide::Buy, 0.5, 100),
         {{"quantity", "0.5"}, {"side", "BUY"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}}},
        {order(OrderType::market(), OrderSide::Sell, 0.123456789, 100),
         {{"quantity", "0.1234"}, {"side", "SELL"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}}},
        {order(OrderType::limit(), OrderSide::Sell, 0.01, 30000),
         {{"price", "30000"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
        {post_only,
         {{"newClientOrderId", "a&b=c+d é"},
          {"price", "25000.5"},
          {"quantity", "0.1234"},
          {"side", "BUY"},
          {"symbol", "BTCUSDT"},
          {"type", "LIMIT_MAKER"}}},
        {order(OrderType::limit_maker(), OrderSide::Sell, 0.01, 30000),
         {{"price", "30000"}, {"quantity", "0.01"}, {"side", "SELL"}, {"symbol", "BTCUSDT"}, {"type", "LIMIT_MAKER"}}},
        {order(OrderType::stop_market(Direction::Up, 31000), OrderSide::Buy, 0.01, 30000),
         {{"quantity", "0.01"}, {"side", "BUY"}, {"stopPrice", "31000"}, {"symbol", "BTCUSDT"}, {"type", "STOP_LOSS"}}},
        {order(OrderType::stop_market(Direction::Up, 31000), OrderSide::Sell, 0.01, 30000),
         {{"quantity", "0.01"},
          {"side", "SELL"},
          {"stopPrice", "31000"},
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
        {order(OrderType::stop_limit(Direction::Down, 29000), OrderSide::Buy, 0.01, 29100),
         {{"price", "29100"},
          {"quantity", "0.01"},
          {"side", "BUY"},
          {"stopPrice", "29000"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "TAKE_PROFIT_LIMIT"}}},
        // The seven extras pass under their exact names, the rest is dropped; "quoteOrderQty" replaces "quantity"
        // on a market order and is dropped from any other.
        {order(OrderType::market(), OrderSide::Buy, 0.5, 100,
               ExtraParams{{"quoteOrderQty", "50"}, {"strategyId", "7"}, {"foo", "1"}, {"Symbol", "ETHUSDT"}}),
         {{"quoteOrderQty", "50"}, {"side", "BUY"}, {"strategyId", "7"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}}},
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000),
         {{"price", "30000"},
          {"quantity", "0.01"},
          {"side", "BUY"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The lambda returns the client's coroutine and run drives it to its end, so the request
        // is already recorded when the checks below read it.
        auto placed = run([&] { return client->place_order(cases[i].first); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->exchange, exchanges::MexcSpot);
        // The id comes from the recorded answer and is therefore the same for every row, whatever
        // was ordered.
        EXPECT_EQ(placed->exchange_order_id.value, "06a480e69e604477bfb48dddd5f0b750");
        // The record grows with each row, so the last entry is the one this row sent.
        const auto request = mexc.requests("/api/v3/order").back();
        EXPECT_EQ(params_of(request), cases[i].second);
        // The signature is computed over the other parameters, so it has to be appended after
        // them.
        EXPECT_EQ(names_of(request).back(), "signature");
        EXPECT_TRUE(request.body.empty());
    }
    EXPECT_EQ(mexc.refused_requests(), 0u);
}

// Orders the client must refuse by itself, each with its exact message. Quantity and order amount
// share one text: 0.001 is above the minimum of 0.0001, but at a price of 1000 it is worth only 1
// USDT and is refused as well.
TEST_F(MexcSpotClientTest, CheckFailureToMessageTable) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest unknown = order(OrderType::limit(), OrderSide::Buy, 1, 100);
    unknown.currency_pair = CurrencyPair("BTC", "XYZ");
    // The documented symbol names no market amounts: no upper bound, so only the decimal helpers stop this one.
    OrderRequest huge = order(OrderType::limit(), OrderSide::Buy, 1e30, 0);
    huge.currency_pair = CurrencyPair("TOMO3L", "USDT");
    const std::string bounds = ", quantity must be within: 0.0001";
    // The rows fail at different limits: 0.00001 is below the smallest quantity, 100 at 30000
    // comes to 3000000 USDT, and a market order with price 0 has an amount of 0. The huge quantity
    // is printed in full digits, not with an exponent.
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {unknown, "This currency pair is invalid: BTC/XYZ"},
        {order(OrderType::limit(), OrderSide::Buy, 0.00001, 1000000), "The quantity is invalid: 0.00001" + bounds},
        {order(OrderType::limit(), OrderSide::Buy, 0.001, 1000), "The quantity is invalid: 0.001" + bounds},
        {order(OrderType::limit(), OrderSide::Buy, 100, 30000), "The quantity is invalid: 100" + bounds},
        {order(OrderType::market(), OrderSide::Buy, 0.01, 0), "The quantity is invalid: 0.01" + bounds},
        {huge, "The quantity is invalid: 1000000000000000000000000000000" + bounds},
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000, ExtraParams{{"newOrderRespType", "ACK"}}),
         "newOrderRespType ACK is not supported: its answer lacks the fields of a placed order"},
        // The venue takes a quote amount on a market order only.
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000, ExtraParams{{"quoteOrderQty", "50"}}),
         "MexcSpot does not support quoteOrderQty on a Limit order: the order is not placed without it"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed) << message;
        EXPECT_EQ(placed.error().message(), message);
    }
    // Looks at the order path alone, because building the client has already sent a request for
    // the symbol list.
    EXPECT_TRUE(mexc.requests("/api/v3/order").empty());
}

TEST_F(MexcSpotClientTest, CancelsOpenOrdersBalancesAndDepth) {
    auto client = build();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USDT");

    // The extras try to replace the order id and the symbol. The fields of the request must win,
    // which the check for 12345 further down confirms.
    auto by_id = run([&] {
        return client->cancel_order(
            CancelOrderRequest{pair, ExchangeOrderId("12345"), ExtraParams{{"orderId", "999"}, {"symbol", "X"}}});
    });
    ASSERT_TRUE(by_id) << by_id.error().message();
    // Both ids are read from the recorded answer, not copied from the request, hence 4 and not
    // 12345.
    EXPECT_EQ(by_id->exchange_order_id.value, "4");
    EXPECT_EQ(by_id->client_order_id.value, "myOrder1");
    auto cancels = mexc.requests("/api/v3/order");
    EXPECT_EQ(cancels.back().method, "DELETE");
    // The names are compared in the order sent: the sorted parameters first, then timestamp and
    // signature.
    EXPECT_EQ(names_of(cancels.back()), (std::vector<std::string>{"orderId", "symbol", "timestamp", "signature"}));
    EXPECT_EQ(query_map(cancels.back())["orderId"], "12345");
    // Naming the order by the caller's own id switches the parameter from orderId to
    // origClientOrderId; the two are not sent together.
    ASSERT_TRUE(run([&] { return client->cancel_order(CancelOrderRequest{pair, ClientOrderId("mine-1"), {}}); }));
    EXPECT_EQ(names_of(mexc.requests("/api/v3/order").back()),
              (std::vector<std::string>{"origClientOrderId", "symbol", "timestamp", "signature"}));
    // Counted just before the call, so that the comparison after it shows the missing pair was
    // noticed before anything was sent.
    const std::size_t before = mexc.requests().size();
    EXPECT_EQ(run([&] {
                  return client->cancel_order(CancelOrderRequest{std::nullopt, ExchangeOrderId("1"), {}});
              })
                  .error()
                  .message(),
              "Symbol is required!");
    EXPECT_EQ(mexc.requests().size(), before);

    // The list of the orders cancelled cancels all; an answer that says nothing does not.
    EXPECT_TRUE(run([&] { return client->cancel_all_orders(pair, std::nullopt); }));
    // Arms a single answer. Status 200 alone is not success here: the body must also read as the
    // list of cancelled orders.
    mexc.fail_once("DELETE /api/v3/openOrders", 200, "not json");
    EXPECT_FALSE(run([&] { return client->cancel_all_orders(pair, std::nullopt); }));
    // The record is looked up by path, not by method, and listing open orders uses the same path.
    // This check therefore has to stay ahead of the get_open_orders calls below.
    EXPECT_EQ(params_of(mexc.requests("/api/v3/openOrders").back()),
              (std::map<std::string, std::string>{{"symbol", "BTCUSDT"}}));

    auto open = run([&] {
        // Of these extras limit and startTime are passed on, while side is dropped, as the list of
        // names below shows.
        return client->get_open_orders(pair,
                                       ExtraParams{{"limit", "50"}, {"startTime", "1700000000000"}, {"side", "BUY"}});
    });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ(open->front().exchange, exchanges::MexcSpot);
    EXPECT_EQ(open->front().quantity, 1.0);
    EXPECT_EQ(names_of(mexc.requests("/api/v3/openOrders").back()),
              (std::vector<std::string>{"limit", "startTime", "symbol", "timestamp", "signature"}));
    // Without a pair the symbol parameter is left out altogether, not sent empty.
    ASSERT_TRUE(run([&] { return client->get_open_orders(std::nullopt, std::nullopt); }));
    EXPECT_EQ(names_of(mexc.requests("/api/v3/openOrders").back()),
              (std::vector<std::string>{"timestamp", "signature"}));
    const std::size_t sent = mexc.requests().size();
    // The limit is first read as a number without sign and then held to 1 to 1000. So 0 and 1001
    // reach the range message, while -5 and the empty text already fail at reading.
    for (const auto& [limit, message] : std::vector<std::pair<std::string, std::string>>{
             {"0", "Invalid limit request params input, only 1 to 1000 are valid!"},
             {"1001", "Invalid limit request params input, only 1 to 1000 are valid!"},
             {"-5", "Unable to parse limit value: "},
             {"", "Unable to parse limit value: "}}) {
        auto refused = run([&] { return client->get_open_orders(pair, ExtraParams{{"limit", limit}}); });
        ASSERT_FALSE(refused) << limit;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; the reading errors go on with a detail that is not fixed here.
        EXPECT_EQ(refused.error().message().rfind(message, 0), 0u) << refused.error().message();
    }
    EXPECT_EQ(mexc.requests().size(), sent);

    auto balances = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    ASSERT_FALSE(balances->empty());
    EXPECT_EQ(balances->front().exchange, exchanges::MexcSpot);
    EXPECT_EQ(names_of(mexc.requests("/sapi/v1/capital/config/getall").back()),
              (std::vector<std::string>{"timestamp", "signature"}));
    // Valid JSON of the wrong shape: an object where a list of coins is expected must be an error
    // and not an empty balance.
    mexc.fail_once("GET /sapi/v1/capital/config/getall", 200, R"({"coins":[]})");
    EXPECT_NE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); })
                  .error()
                  .message()
                  .find("Unable to parse balance: "),
              std::string::npos);

    auto book = run([&] { return client->get_order_book_snapshot(pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().message();
    EXPECT_EQ(book->symbol, pair);
    EXPECT_EQ(book->last_update_id, 1112416u);
    // The depth request carries neither timestamp nor signature, and a limit of 20 is filled in
    // when the caller gives none.
    EXPECT_EQ(support::query_parameters(mexc.requests("/api/v3/depth").back().target),
              (std::vector<std::pair<std::string, std::string>>{{"limit", "20"}, {"symbol", "BTCUSDT"}}));
    ASSERT_TRUE(run([&] { return client->get_order_book_snapshot(pair, ExtraParams{{"limit", "7"}}); }));
    EXPECT_EQ(query_map(mexc.requests("/api/v3/depth").back())["limit"], "7");
    EXPECT_EQ(mexc.refused_requests(), 0u);
}

TEST_F(MexcSpotClientTest, OperationsNotOfferedFailAtOnceSendingNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    // Taken after the build, whose own request for the symbol list would otherwise be counted.
    const std::size_t sent = mexc.requests().size();
    const CurrencyPair pair("BTC", "USDT");
    EXPECT_EQ(run([&] { return client->get_open_positions(pair, std::nullopt); }).error().message(),
              "Rest API does not support get open positions!");
    EXPECT_EQ(run([&] { return client->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "MexcSpot does not support replace_order");
    EXPECT_EQ(run([&] { return client->get_funding_rate(pair); }).error().message(),
              "MexcSpot has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return client->place_batch_order({}); }).error().message(),
              "MexcSpot has yet to implement place_batch_order");
    EXPECT_EQ(run([&] { return client->cancel_batch_order({}); }).error().message(),
              "MexcSpot has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return client->replace_batch_order({}); }).error().message(),
              "MexcSpot has yet to implement replace_batch_order");
    EXPECT_EQ(mexc.requests().size(), sent);
}

// Follows the symbol list through construction: fetched once, cached under a key made from the
// host, reused by the next client, and fetched anew when the cached text cannot be read.
TEST_F(MexcSpotClientTest, ConstructionThroughTheCacheAndTheEnvironments) {
    for (const auto& [environment, text] : std::vector<std::pair<Environment, std::string>>{
             {Environment::Testnet, "not implemented: Testnet environment is not supported on MEXC"},
             {Environment::Demo, "not implemented: Demo environment is not supported on MEXC"}}) {
        auto refused = build(environment);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), text);
    }
    // The environment is checked before the symbol list is asked for, so a refused one causes no
    // traffic.
    EXPECT_TRUE(mexc.requests().empty());

    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "mexc-spot");
    const auto fetches = mexc.requests("/api/v3/exchangeInfo");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0].target, "/api/v3/exchangeInfo");
    const auto cached = cache->get("api.mexc.com_symbol_info");
    // The cache answers with a result around an optional: the first test is that the lookup
    // worked, the second that the key holds a text.
    ASSERT_TRUE(cached && cached->has_value());
    auto second = build();
    ASSERT_TRUE(second);
    EXPECT_EQ(mexc.requests("/api/v3/exchangeInfo").size(), 1u);
    EXPECT_EQ(second->unified_symbol_info(), first->unified_symbol_info());
    EXPECT_EQ(first->find_symbol_info(CurrencyPair("ETH", "USDT")).error().message(),
              "Unable to find symbol info for ETHUSDT");
    EXPECT_EQ(first->find_symbol_info(CurrencyPair("BTC", "USDT"))->count("BTCUSDT"), 1u);
    // The debug text of a client may end up in a log, so the secret must not appear in it.
    EXPECT_EQ(platform::text::debug(*first).find("test-secret-value"), std::string::npos);

    // A cached text that does not read is fetched again and replaced.
    ASSERT_TRUE(cache->set("api.mexc.com_symbol_info", "{\"symbols\":"));
    auto third = build();
    ASSERT_TRUE(third) << third.error().message();
    EXPECT_EQ(mexc.requests("/api/v3/exchangeInfo").size(), 2u);
    // The unreadable text has been overwritten with the same list the first build stored.
    EXPECT_EQ(cache->get("api.mexc.com_symbol_info").value(), cached.value());

    // An answer that does not read fails the construction, and nothing is cached.
    zq_core::domain::SharedCache empty = zq_core::domain::new_string_cache(10);
    // An empty cache forces a fetch. With the filled one the client would be built from the cached
    // list and the armed answer would never be used.
    std::swap(cache, empty);
    mexc.fail_once("GET /api/v3/exchangeInfo", 200, "<html>");
    auto unread = build();
    ASSERT_FALSE(unread);
    EXPECT_NE(unread.error().message().find("Unable to parse symbol info: "), std::string::npos)
        << unread.error().message();
    EXPECT_FALSE(cache->get("api.mexc.com_symbol_info").value().has_value());
}

// What each failing answer becomes; the route answers normally again afterwards.
TEST_F(MexcSpotClientTest, FailingAnswersThroughTheErrorHook) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::string route = "GET /sapi/v1/capital/config/getall";
    const std::string rate = R"({"code":-1003,"msg":"Too many requests."})";
    // One failing answer and the error it must become. An empty message_start matches any message,
    // so such rows check the kind alone.
    struct Case {
        unsigned status;
        std::string body;
        ExchangeErrorKind kind;
        std::string message_start;
    };
    // A known code in the body decides before the status does: -1003 is a rate limit even under
    // 200. Without a code the status decides, as for the empty 429, and whatever is still unknown
    // keeps status and content in its message.
    const std::vector<Case> cases = {
        {200, rate, ExchangeErrorKind::RateLimit, "Too many requests."},
        {400, rate, ExchangeErrorKind::RateLimit, "Too many requests."},
        {418, rate, ExchangeErrorKind::RateLimit, "Too many requests."},
        {401, R"({"code":-2015,"msg":"bad key"})", ExchangeErrorKind::Authentication, ""},
        // MEXC's own code, typed by the codes the market's row gives its client.
        {400, R"({"code":700002,"msg":"Signature for this request is not valid."})", ExchangeErrorKind::Authentication,
         "Signature for this request is not valid."},
        {429, "", ExchangeErrorKind::RateLimit, ""},
        {503, "down", ExchangeErrorKind::ServiceUnavailable, "down"},
        {500, "<html>oops</html>", ExchangeErrorKind::Unknown, "status 500, content: <html>oops</html>"},
        {400, "", ExchangeErrorKind::Unknown, "status 400, content: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        mexc.fail_once(route, c.status, c.body);
        auto failed = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
        ASSERT_FALSE(failed);
        // The general error is searched for the typed one; a null pointer means the failure did
        // not pass through the error handler as an exchange error.
        const auto* error = failed.error().find<ExchangeError>();
        ASSERT_NE(error, nullptr) << failed.error().message();
        EXPECT_EQ(error->kind(), c.kind);
        EXPECT_EQ(error->message.rfind(c.message_start, 0), 0u) << error->message;
    }
    // An empty body under status 200 is no refusal, so it gets as far as the balance parser and
    // fails there.
    mexc.fail_once(route, 200, "");
    EXPECT_NE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); })
                  .error()
                  .message()
                  .find("Unable to parse balance: "),
              std::string::npos);
    // A late answer fails only its own call; the next one on the same client succeeds.
    mexc.fault_next("/sapi/v1/capital/config/getall", support::AnswerFault::Late);
    EXPECT_FALSE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
    EXPECT_TRUE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
}

TEST_F(MexcSpotClientTest, ALogOfARunHoldsNeitherSecretNorSignature) {
    // The capture starts before the client is built, so that lines logged during construction are
    // searched too.
    platform::log::ScopedCapture capture;
    auto client = build();
    ASSERT_TRUE(client);
    ASSERT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 0.01, 30000)); }));
    ASSERT_TRUE(run([&] { return client->get_account_balance(std::nullopt, std::nullopt); }));
    ASSERT_TRUE(run([&] {
        return client->cancel_order(CancelOrderRequest{CurrencyPair("BTC", "USDT"), ExchangeOrderId("1"), {}});
    }));
    const std::string log = capture.sink().dump();
    // Proves that the capture holds the client's lines at all; with an empty log the searches
    // below would pass without showing anything.
    EXPECT_NE(log.find("Raw response from [get_account_balance]"), std::string::npos);
    EXPECT_EQ(log.find("test-secret-value"), std::string::npos);
    for (const auto& request : mexc.requests()) {
        const std::string signature = query_map(request)["signature"];
        // Unsigned requests, such as the one for the symbol list, yield an empty text here.
        // Searching for an empty text succeeds at position 0, so without this condition they would
        // fail the test.
        if (!signature.empty()) {
            EXPECT_EQ(log.find(signature), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace spot_client_test
