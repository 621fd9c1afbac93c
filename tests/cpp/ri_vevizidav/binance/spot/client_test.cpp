#include "ri_vevizidav/binance/spot/rest/client.h"

#include <gtest/gtest.h>

#include "ri_vevizidav/binance/client_fixture.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace spot_client_test {
namespace {

using namespace ri_vevizidav::binance::spot::rest;
using namespace zq_core::domain;

using support::params_of;

class BinanceSpotClientTest : public support::BinanceClientFixture<SpotClient> {
protected:
    // A fatal assertion in SetUp keeps googletest from running the test body, so no test goes on
    // without the recorded answers.
    void SetUp() override { ASSERT_TRUE(binance.serve_recorded_spot_bodies()); }
};

// One order and the full query expected on each market. The queries are compared as whole maps, so
// a surplus parameter fails the test just as a missing one does, while the order of parameters in
// the request does not matter.
struct PlacementCase {
    OrderRequest request;
    std::map<std::string, std::string> spot;    // the query besides timestamp and signature
    std::map<std::string, std::string> margin;  // the same on margin
};

TEST_F(BinanceSpotClientTest, PlacementRequestToQueryTablePerMarket) {
    auto spot = build<SpotClient>();
    ASSERT_TRUE(spot) << spot.error().message();
    auto margin = build<MarginClient>();
    ASSERT_TRUE(margin) << margin.error().message();
    // Two clients have been built by now, yet the exchange information was requested once: the
    // second build has to manage without fetching it again.
    EXPECT_EQ(binance.requests("/api/v3/exchangeInfo").size(), 1u);

    // The quantity has six decimals and is expected as 0.12345 in the table: it is cut to the
    // symbol's five decimals, since rounding would give 0.12346. The price 25000.5 goes out
    // unchanged.
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Buy, 0.123456, 25000.5);
    post_only.post_only = true;
    // The id holds characters with a meaning of their own in a query, a space and a non-ASCII
    // letter. It must arrive as one unchanged value; sent unescaped, the "&" would end the
    // parameter after "a".
    post_only.client_order_id = ClientOrderId("a&b=c+d é");
    // Chosen so that the two markets differ: "quoteOrderQty" reaches both, "strategyId" only spot,
    // "sideEffectType" only margin. "isIsolated" and "timeInForce" reach neither on this market
    // order, nor does "QUOTEORDERQTY", which shows that names are matched by case; its value 1
    // would otherwise compete with 50.
    const ExtraParams extras{{"quoteOrderQty", "50"}, {"strategyId", "7"},    {"sideEffectType", "AUTO_REPAY"},
                             {"isIsolated", "TRUE"},  {"timeInForce", "FOK"}, {"QUOTEORDERQTY", "1"}};
    // Shared by both markets in the first case, where margin adds one parameter to it. The order's
    // price of 100 is absent, as a market order sends none.
    const std::map<std::string, std::string> buy_half = {
        {"quantity", "0.5"}, {"side", "BUY"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}};
    // Takes the first map by value, so the caller's map stays as it was, and lets entries of the
    // second replace equal keys. With buy_half and "sideEffectType" it returns five entries.
    auto with = [](std::map<std::string, std::string> m, std::map<std::string, std::string> more) {
        for (auto& [k, v] : more) m[k] = v;
        return m;
    };
    // A plain limit order carries "timeInForce" GTC; the post-only one becomes LIMIT_MAKER and has
    // none. The type of a stop order follows from direction and side together: a buy triggered
    // upwards at 31000 is STOP_LOSS, a sell triggered upwards at 31000 is TAKE_PROFIT_LIMIT. The
    // post-only and the stop orders also ask for the RESULT answer, while the market and plain
    // limit orders leave "newOrderRespType" out.
    const std::vector<PlacementCase> cases = {
        // A market buy sends the base quantity, never quantity × price.
        {order(OrderType::market(), OrderSide::Buy, 0.5, 100), buy_half,
         with(buy_half, {{"sideEffectType", "MARGIN_BUY"}})},
        {order(OrderType::market(), OrderSide::Sell, 0.1234567, 100),
         {{"quantity", "0.12345"}, {"side", "SELL"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}},
         {{"quantity", "0.12345"},
          {"side", "SELL"},
          {"sideEffectType", "MARGIN_BUY"},
          {"symbol", "BTCUSDT"},
          {"type", "MARKET"}}},
        {order(OrderType::limit(), OrderSide::Sell, 0.01, 30000),
         {{"price", "30000"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}},
         {{"price", "30000"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"sideEffectType", "MARGIN_BUY"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
        {post_only,
         {{"newClientOrderId", "a&b=c+d é"},
          {"newOrderRespType", "RESULT"},
          {"price", "25000.5"},
          {"quantity", "0.12345"},
          {"side", "BUY"},
          {"symbol", "BTCUSDT"},
          {"type", "LIMIT_MAKER"}},
         {{"newClientOrderId", "a&b=c+d é"},
          {"newOrderRespType", "RESULT"},
          {"price", "25000.5"},
          {"quantity", "0.12345"},
          {"side", "BUY"},
          {"sideEffectType", "MARGIN_BUY"},
          {"symbol", "BTCUSDT"},
          {"type", "LIMIT_MAKER"}}},
        {order(OrderType::stop_market(Direction::Up, 31000), OrderSide::Buy, 0.01, 30000),
         {{"newOrderRespType", "RESULT"},
          {"quantity", "0.01"},
          {"side", "BUY"},
          {"stopPrice", "31000"},
          {"symbol", "BTCUSDT"},
          {"type", "STOP_LOSS"}},
         {{"newOrderRespType", "RESULT"},
          {"quantity", "0.01"},
          {"side", "BUY"},
          {"sideEffectType", "MARGIN_BUY"},
          {"stopPrice", "31000"},
          {"symbol", "BTCUSDT"},
          {"type", "STOP_LOSS"}}},
        {order(OrderType::stop_limit(Direction::Up, 31000), OrderSide::Sell, 0.01, 31500),
         {{"newOrderRespType", "RESULT"},
          {"price", "31500"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"stopPrice", "31000"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "TAKE_PROFIT_LIMIT"}},
         {{"newOrderRespType", "RESULT"},
          {"price", "31500"},
          {"quantity", "0.01"},
          {"side", "SELL"},
          {"sideEffectType", "MARGIN_BUY"},
          {"stopPrice", "31000"},
          {"symbol", "BTCUSDT"},
          {"timeInForce", "GTC"},
          {"type", "TAKE_PROFIT_LIMIT"}}},
        // Whitelisted extras pass, the rest is dropped; "quoteOrderQty" replaces "quantity" on a market order;
        // margin's "sideEffectType" extra overrides MARGIN_BUY.
        {order(OrderType::market(), OrderSide::Buy, 0.5, 100, extras),
         {{"quoteOrderQty", "50"}, {"side", "BUY"}, {"strategyId", "7"}, {"symbol", "BTCUSDT"}, {"type", "MARKET"}},
         {{"quoteOrderQty", "50"},
          {"side", "BUY"},
          {"sideEffectType", "AUTO_REPAY"},
          {"symbol", "BTCUSDT"},
          {"type", "MARKET"}}},
    };
    // Each order is placed on both markets before the next one, and the trace adds the index of
    // the failing case to the message.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(run([&] { return spot->place_order(cases[i].request); }));
        // The last request on the path is the one just sent. The fatal check before it matters:
        // had the placement failed, this would compare the previous case's query, or read from an
        // empty list in the first case.
        EXPECT_EQ(params_of(binance.requests("/api/v3/order").back()), cases[i].spot);
        ASSERT_TRUE(run([&] { return margin->place_order(cases[i].request); }));
        EXPECT_EQ(params_of(binance.requests("/sapi/v1/margin/order").back()), cases[i].margin);
    }
    EXPECT_EQ(binance.refused_requests(), 0u);
}

// Orders that must fail inside the client, each with its exact message and with whether the error
// is marked as refused before sending. The rows rest on the symbol rules in the recorded exchange
// information, so new recordings can change the numbers in the messages.
TEST_F(BinanceSpotClientTest, CheckFailureToMessageTable) {
    auto client = build<SpotClient>();
    ASSERT_TRUE(client);
    // The pair is listed in upper case, and the lower-case spelling must not match it: the lookup
    // respects case, and the message shows the pair as it was given.
    OrderRequest unknown = order(OrderType::limit(), OrderSide::Buy, 1, 50000);
    unknown.currency_pair = CurrencyPair("btc", "usdt");
    // Copied from the limit order above, so only the pair differs. The missing market lot stops
    // even a limit order.
    OrderRequest no_market_lot = unknown;
    no_market_lot.currency_pair = CurrencyPair("LTC", "BTC");
    // The quantity message serves three different checks and prints the same range each time. 1e-6
    // is below the minimum of 1e-5; 200 is inside the printed range but above the limit for market
    // orders; 0.0001 is inside it too, but 0.0001 x 30000 is 3, less than the minimum value of 5.
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {unknown, R"(This currency pair is invalid: CurrencyPair { base: "btc", quote: "usdt" })"},
        {no_market_lot, "no market_min_qty"},
        {order(OrderType::limit(), OrderSide::Buy, 0.000001, 50000),
         "The quantity is invalid: 1e-6, quantity must be within: 1e-5, and: 9000.0"},
        {order(OrderType::market(), OrderSide::Buy, 200, 50000),  // above MARKET_LOT_SIZE: market orders only
         "The quantity is invalid: 200.0, quantity must be within: 1e-5, and: 9000.0"},
        {order(OrderType::market(), OrderSide::Buy, 0.0001, 30000),  // notional below 5
         "The quantity is invalid: 0.0001, quantity must be within: 1e-5, and: 9000.0"},
        // Without a price a market order's value cannot be checked: refused before sending, as an unlisted pair is.
        {order(OrderType::market(), OrderSide::Buy, 0.01, 0),
         "A market order's value (quantity x price) is checked against the minimum order value of BTCUSDT: its price "
         "must be a finite number above zero, got 0.0"},
        {order(OrderType::limit(), OrderSide::Buy, 0.01, 30000, ExtraParams{{"newOrderRespType", "ACK"}}),
         "newOrderRespType ACK is not supported: its answer lacks the fields of a placed order"},
        {order(OrderType::block_trade(), OrderSide::Buy, 1, 50000), "Invalid order type: BlockTrade"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
        // The expected mark is derived from how the message begins. Five rows are marked; the
        // missing market lot, the ACK answer type and the block trade are not. A new row with
        // another opening counts as unmarked unless its prefix is added here.
        const bool tagged = message.starts_with("This currency pair") || message.starts_with("A market order") ||
                            message.starts_with("The quantity is invalid");
        EXPECT_EQ(is_refused_before_sending(placed.error()), tagged) << message;
    }
    // Has to stand before the accepted order below, which does send a request to this path.
    EXPECT_TRUE(binance.requests("/api/v3/order").empty());
    // A large limit order inside LOT_SIZE passes although it exceeds MARKET_LOT_SIZE.
    EXPECT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 200, 30000)); }));

    // Two ways for a limit to be wrong: 0 is a number outside 1 to 1000, "abc" is no number at
    // all. Each has its own message, and neither may lead to a request.
    for (const auto& [limit, message] : std::vector<std::pair<std::string, std::string>>{
             {"0", "Invalid limit request params input, only 1 to 1000 are valid!"},
             {"abc", R"(Unable to parse limit value: "abc", error: invalid digit found in string)"}}) {
        auto open = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", limit}}); });
        ASSERT_FALSE(open);
        EXPECT_EQ(open.error().message(), message);
    }
    EXPECT_TRUE(binance.requests("/api/v3/openOrders").empty());
}

// Status 418 is Binance's IP ban on spot; on margin its error body is read like any other. A cancel-all of a
// symbol with nothing open ({"code":-2011}) succeeds on both.
TEST_F(BinanceSpotClientTest, Status418OnSpotAgainstMarginAndNothingOpenToCancel) {
    auto spot = build<SpotClient>();
    ASSERT_TRUE(spot);
    auto margin = build<MarginClient>();
    ASSERT_TRUE(margin);
    const std::string banned = R"({"code":-1003,"msg":"Way too much request weight used; IP banned."})";
    // The spot balance is read from this path, so the failure has to be registered here to reach
    // the call below.
    binance.fail_once("GET /sapi/v1/capital/config/getall", 418, banned);
    auto spot_error = run([&] { return spot->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(spot_error);
    // Text and code come from the body: the code is -1003, not the status 418.
    EXPECT_EQ(spot_error.error().find<ExchangeError>()->message, "Way too much request weight used; IP banned.");
    EXPECT_EQ(spot_error.error().find<ExchangeError>()->code, -1003);
    binance.fail_once("GET /sapi/v1/margin/account", 418, banned);
    auto margin_error = run([&] { return margin->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(margin_error);
    EXPECT_EQ(margin_error.error().find<ExchangeError>()->message, "Way too much request weight used; IP banned.");
    EXPECT_EQ(margin_error.error().find<ExchangeError>()->code, -1003);

    // One body serves both markets, since they are expected to treat it alike.
    const std::string unknown_order = R"({"code":-2011,"msg":"Unknown order sent."})";
    binance.fail_once("DELETE /api/v3/openOrders", 400, unknown_order);
    EXPECT_TRUE(run([&] { return spot->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    binance.fail_once("DELETE /sapi/v1/margin/openOrders", 400, unknown_order);
    EXPECT_TRUE(run([&] { return margin->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    // The same path and status with another refusal still fail, which ties the success above to
    // the body's content and not to status 400.
    binance.fail_once("DELETE /api/v3/openOrders", 400, R"({"code":-1121,"msg":"Invalid symbol."})");
    EXPECT_FALSE(run([&] { return spot->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
}

// Each market reports its own account: spot the wallet's coins, margin the cross-margin account's assets (what is
// free, locked and, net of what is borrowed, its own).
TEST_F(BinanceSpotClientTest, EachMarketsBalanceIsItsOwnAccount) {
    auto spot = build<SpotClient>();
    auto margin = build<MarginClient>();
    ASSERT_TRUE(spot && margin);
    auto wallet = run([&] { return spot->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(wallet) << wallet.error().message();
    ASSERT_FALSE(wallet->empty());
    // Tests whether the optional is filled, not its amount: a spot coin carries no margin balance.
    EXPECT_FALSE(wallet->front().margin_balance);
    // Checked before the margin client is asked, whose own call goes to this path.
    EXPECT_EQ(binance.requests("/sapi/v1/margin/account").size(), 0u);

    auto assets = run([&] { return margin->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(assets) << assets.error().message();
    // Fatal, because the lines below read the first entry.
    ASSERT_EQ(assets->size(), 1u);
    const UnifiedBalance& btc = assets->front();
    EXPECT_EQ(btc.exchange, exchanges::BinanceSpotMargin);
    EXPECT_EQ(btc.coin, "BTC");
    EXPECT_EQ(btc.wallet_balance, 0.004995);
    EXPECT_EQ(btc.available_balance, 0.004995);
    EXPECT_EQ(btc.margin_balance, 0.004995);  // "netAsset"
    EXPECT_FALSE(btc.initial_margin);
    ASSERT_EQ(binance.requests("/sapi/v1/margin/account").size(), 1u);

    // The account's answer without what a balance returns is no balance.
    binance.fail_once("GET /sapi/v1/margin/account", 200,
                      R"({"userAssets":[{"asset":"BTC","free":"1","locked":"0"}]})");
    // The answer has status 200 and valid JSON with "free" and "locked", so the failure can come
    // only from reading it. The missing "netAsset" must be named in the error instead of becoming
    // a zero.
    auto unread = run([&] { return margin->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_FALSE(unread);
    EXPECT_NE(unread.error().message().find("netAsset"), std::string::npos) << unread.error().message();
}

}  // namespace
}  // namespace spot_client_test
