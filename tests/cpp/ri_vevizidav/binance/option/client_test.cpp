/*
 * Runs the options REST client against a scripted server that answers with recorded bodies and
 * keeps the requests it receives, so a test can check both the value a caller gets and what was
 * sent for it. A test builds a client, which reads the exchange information, then passes its
 * network calls through `run` and looks the requests up by path. That list grows over a whole
 * test, so counts are taken before a step and compared after it. Refusals are checked by exact
 * message and by the absence of a new request.
 */
#include "ri_vevizidav/binance/option/rest/client.h"

#include <gtest/gtest.h>

#include "option_params.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/binance/client_fixture.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/unified_order.h"

namespace option_client_test {
namespace {

using namespace ri_vevizidav::binance::option::rest;
using namespace zq_core::domain;
using namespace binance_option_test;

using support::query_map;

class BinanceOptionClientTest : public support::BinanceClientFixture<Client> {
protected:
    // With these extras a plain `order(...)` names the call struck at 70000 and is sent as
    // BTC-240329-70000-C; tests that want another option replace or edit `extra_params` on the
    // request.
    BinanceOptionClientTest() { order_extra = option_params(expiry_2024_03_29, "70000", "call"); }
    // The bodies are loaded here and not in the constructor because a fatal assertion needs a
    // function returning void; when it fails in SetUp, googletest skips the test body.
    void SetUp() override { ASSERT_TRUE(binance.serve_recorded_option_bodies()); }
};

TEST_F(BinanceOptionClientTest, BuiltOnceThroughTheCacheAndNeverForATestNetwork) {
    for (const Environment environment : {Environment::Testnet, Environment::Demo}) {
        auto refused = build(environment);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(),
                  environment == Environment::Testnet
                      ? "not implemented: Testnet environment is not supported on Binance options"
                      : "not implemented: Demo environment is not supported on Binance");
    }
    // Checked before the first successful build, since that build asks for the exchange
    // information and would put a request in the list.
    EXPECT_TRUE(binance.requests().empty());

    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "binance-option");
    EXPECT_EQ(first->rest_client().headers_builder().recv_window(), 5000u);
    auto second = build();
    ASSERT_TRUE(second);
    // Two builds, one request: the second client's table came from the cache, and the comparison
    // below shows it equals the first one's.
    EXPECT_EQ(binance.requests("/eapi/v1/exchangeInfo").size(), 1u);
    EXPECT_EQ(second->unified_symbol_info(), first->unified_symbol_info());
    EXPECT_EQ(binance.requests("/eapi/v1/exchangeInfo")[0].target, "/eapi/v1/exchangeInfo");  // no query at all

    // Without a pair the extras are not looked at: "x", "y" and "z" name no date, strike or kind,
    // yet the three listed options come back.
    auto all = first->find_symbol_info(std::nullopt, option_params("x", "y", "z"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
    // The base and the extras pick the option; the quote takes no part, being USD here while the
    // listed option has USDT.
    auto one = first->find_symbol_info(CurrencyPair("BTC", "USD"), option_params(expiry_2024_03_29, "70000", "C"));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->size() == 1 && one->contains("BTC-240329-70000-C"));
    // Two of the listed options have the base BTC, so a pair without extras is refused instead of
    // returning a set.
    auto none = first->find_symbol_info(CurrencyPair("BTC", "USDT"), std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(),
              "BinanceOption orders name one option: BTC/USDT names its underlying alone; name the option by "
              "option_delivery_date, option_price and option_type, or by the pair its position carries");
}

TEST_F(BinanceOptionClientTest, PlacementRequestToQueryTable) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    struct Case {
        OrderRequest request;
        std::map<std::string, std::string> expected;  // besides timestamp and signature
    };
    // 1.239 is cut down to the option's step of 0.01 and goes out as 1.23; rounding to the nearest
    // step would give 1.24 and order more than was asked. The price goes out as given. No time in
    // force is set, and a limit order then carries GTC.
    OrderRequest limit = order(OrderType::limit(), OrderSide::Buy, 1.239, 1234.56);
    limit.client_order_id = ClientOrderId("opt-1");
    // Post-only changes neither the type nor the time in force: the order stays LIMIT with the
    // caller's IOC, and `postOnly` is added beside them.
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Sell, 2, 500);
    post_only.post_only = true;
    post_only.time_in_force = TimeInForce::IOC;
    // A market order drops the price of 999 and sends no time in force; 0.019 is cut to 0.01.
    OrderRequest market = order(OrderType::market(), OrderSide::Sell, 0.019, 999);
    market.reduce_only = true;
    // "isMmp" and "newOrderRespType" are passed on and "other" is dropped. The three extras that
    // name the option are used up in building `symbol` and do not appear as parameters.
    market.extra_params->emplace("isMmp", "true");
    market.extra_params->emplace("newOrderRespType", "RESULT");
    market.extra_params->emplace("other", "x");
    // In hedge mode the reduce-only flag is left out of the query, while the market order above,
    // without hedge mode, sends it.
    OrderRequest hedged = order(OrderType::market(), OrderSide::Buy, 1, 0);
    hedged.reduce_only = true;
    hedged.hedge_mode = true;
    // A limit maker is sent as LIMIT with `postOnly`, though the request's own `post_only` is not
    // set. This ETH option trades in whole contracts, so 2.7 becomes 2, and "PUT" becomes the P
    // that ends the symbol.
    OrderRequest put = order(OrderType::limit_maker(), OrderSide::Buy, 2.7, 12.5);
    put.currency_pair = CurrencyPair("ETH", "USD");  // the quote takes no part
    put.extra_params = option_params(expiry_2024_03_29, "3500", "PUT");
    const std::vector<Case> cases = {
        {limit,
         {{"clientOrderId", "opt-1"},
          {"price", "1234.56"},
          {"quantity", "1.23"},
          {"side", "BUY"},
          {"symbol", "BTC-240329-70000-C"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
        {post_only,
         {{"postOnly", "true"},
          {"price", "500"},
          {"quantity", "2"},
          {"side", "SELL"},
          {"symbol", "BTC-240329-70000-C"},
          {"timeInForce", "IOC"},
          {"type", "LIMIT"}}},
        {market,
         {{"isMmp", "true"},
          {"newOrderRespType", "RESULT"},
          {"quantity", "0.01"},
          {"reduceOnly", "true"},
          {"side", "SELL"},
          {"symbol", "BTC-240329-70000-C"},
          {"type", "MARKET"}}},
        {hedged, {{"quantity", "1"}, {"side", "BUY"}, {"symbol", "BTC-240329-70000-C"}, {"type", "MARKET"}}},
        {put,
         {{"postOnly", "true"},
          {"price", "12.5"},
          {"quantity", "2"},
          {"side", "BUY"},
          {"symbol", "ETH-240329-3500-P"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
    };
    for (const auto& c : cases) {
        // Requests of earlier cases stay in the list, so growth by one is what shows that this
        // case sent a single order.
        const auto before = binance.requests("/eapi/v1/order").size();
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->exchange, exchanges::BinanceOption);
        EXPECT_EQ(placed->exchange_order_id.value, "4611875134427365000");
        const auto sent = binance.requests("/eapi/v1/order");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().method, "POST");
        // `operator[]` adds an empty entry for an absent key, so a missing timestamp fails the
        // next check. Timestamp and signature differ from run to run and are erased; the rest is
        // compared as a whole map, where a parameter too many fails as well as one missing.
        auto params = query_map(sent.back());
        EXPECT_FALSE(params["timestamp"].empty());
        params.erase("timestamp");
        params.erase("signature");
        EXPECT_EQ(params, c.expected) << platform::text::debug(c.request);
    }
    // The server refuses requests with a wrong signature, so zero here covers the signatures
    // erased above.
    EXPECT_EQ(binance.refused_requests(), 0u);
}

TEST_F(BinanceOptionClientTest, PlacementRefusalsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    // A well-formed name that is not listed: the symbol can be built, its lookup in the exchange
    // information fails, and the message gives the caller's pair, not the symbol.
    OrderRequest unlisted = order(OrderType::limit(), OrderSide::Buy, 1, 10);
    unlisted.extra_params = option_params(expiry_2024_03_29, "71000", "call");
    OrderRequest no_strike = order(OrderType::limit(), OrderSide::Buy, 1, 10);
    no_strike.extra_params->erase("option_price");
    OrderRequest typo = order(OrderType::limit(), OrderSide::Buy, 1, 10);
    (*typo.extra_params)["option_type"] = "cal";
    const std::string invalid_pair =
        "This currency pair is invalid: " + platform::text::debug(CurrencyPair("BTC", "USDT"));
    // The last two rows lie just outside the range of 0.01 to 50, one as a limit and one as a
    // market order. 0.009 is reported as given, not as the 0 that cutting to the step would leave.
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {unlisted, invalid_pair},
        {no_strike, "Missing option_price: option_delivery_date, option_price and option_type name an option together"},
        {typo, "option_type must be c, call, p or put, not \"cal\""},
        {order(OrderType::limit(), OrderSide::Buy, 0.009, 10),
         "The quantity is invalid: 0.009, quantity must be within: 0.01 and: 50.0"},
        {order(OrderType::market(), OrderSide::Buy, 50.01, 0),
         "The quantity is invalid: 50.01, quantity must be within: 0.01 and: 50.0"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
    }
    // This has to come before the accepted orders below, which post to the same path.
    EXPECT_TRUE(binance.requests("/eapi/v1/order").empty());
    // The bounds themselves are accepted.
    EXPECT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 0.01, 10)); }));
    EXPECT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 50, 10)); }));
}

TEST_F(BinanceOptionClientTest, CancelOpenOrdersPositionsAndBalance) {
    auto client = build();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USDT");
    const auto extras = option_params(expiry_2024_03_29, "70000", "call");

    // The extras give date, strike and kind but not the base, so a cancel without a pair is
    // refused even when they are complete.
    auto no_pair = run([&] {
        return client->cancel_order(CancelOrderRequest{std::nullopt, ExchangeOrderId("1"), extras});
    });
    ASSERT_FALSE(no_pair);
    EXPECT_EQ(no_pair.error().message(), "Symbol is required!");
    for (const OrderId& id : {OrderId(ExchangeOrderId("42")), OrderId(ClientOrderId("mine"))}) {
        auto cancelled = run([&] { return client->cancel_order(CancelOrderRequest{pair, id, extras}); });
        ASSERT_TRUE(cancelled) << cancelled.error().message();
        EXPECT_EQ(cancelled->orig.source, "API");
        auto sent = query_map(binance.requests("/eapi/v1/order").back());
        EXPECT_EQ(sent["symbol"], "BTC-240329-70000-C");
        // The options API's own names: "clientOrderId", not the spot and futures "origClientOrderId".
        EXPECT_EQ(sent.count(id.is_exchange() ? "orderId" : "clientOrderId"), 1u);
        EXPECT_EQ(sent.count(id.is_exchange() ? "clientOrderId" : "orderId"), 0u);
        EXPECT_EQ(sent.count("origClientOrderId"), 0u);
    }

    // Binance's success report, with the code as a number (the stand-in) and as text (its documentation).
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(pair, extras); }));
    KN_LOAD_FIXTURE(cancel_all, "binance/options/order/cancel-all.response.json");
    // Replaces the body for later calls on this route: the call above read one form of the report,
    // the call below reads the other.
    binance.set_body("DELETE /eapi/v1/allOpenOrders", *cancel_all);
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(pair, extras); }));
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/allOpenOrders").back())["symbol"], "BTC-240329-70000-C");

    // The limit is checked as a number but sent as written: "+010" reads as 10, within 1 to 1000,
    // and goes out unchanged. Keys match by case, so "limit" is forwarded and "Limit" is dropped.
    auto open = run([&] {
        return client->get_open_orders(pair, ExtraParams{{"option_delivery_date", expiry_2024_03_29},
                                                         {"option_price", "70000"},
                                                         {"option_type", "c"},
                                                         {"limit", "+010"},
                                                         {"startTime", "1"},
                                                         {"Limit", "5"}});
    });
    ASSERT_TRUE(open && open->size() == 1) << open.error().message();
    // The recorded answer holds another contract than the one asked for; the client returns it as
    // received and does not filter by symbol.
    EXPECT_EQ((*open)[0].symbol, "BTC-200730-9000-C");
    auto sent = query_map(binance.requests("/eapi/v1/openOrders").back());
    EXPECT_EQ(sent["limit"], "+010");
    EXPECT_EQ(sent["startTime"], "1");
    EXPECT_EQ(sent.count("Limit"), 0u);
    // 0 and 1001 sit just outside the range and get the range message; "-1" fails earlier, while
    // being read as an unsigned number.
    const std::vector<std::pair<std::string, std::string>> limits = {
        {"0", "Invalid limit request params input, only 1 to 1000 are valid!"},
        {"1001", "Invalid limit request params input, only 1 to 1000 are valid!"},
        {"-1", "Unable to parse limit value: \"-1\", error: invalid digit found in string"},
    };
    const auto asked = binance.requests("/eapi/v1/openOrders").size();
    for (const auto& [limit, message] : limits) {
        auto refused = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", limit}}); });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), message);
    }
    EXPECT_EQ(binance.requests("/eapi/v1/openOrders").size(), asked);

    auto positions = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << positions.error().message();
    // One-way (the market has no hedge mode), under the pair its orders take: the pair alone names the option.
    EXPECT_EQ((*positions)[0].position_side, PositionSide::OneWayShort);
    EXPECT_EQ((*positions)[0].symbol, CurrencyPair("BTC", "200730-9000-C"));
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/position").back()).count("symbol"), 0u);
    ASSERT_TRUE(run([&] { return client->get_open_positions(pair, extras); }));
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/position").back())["symbol"], "BTC-240329-70000-C");
    // The pair a position carries works as input too: its quote holds the rest of the symbol, so
    // no extras are needed.
    ASSERT_TRUE(run([&] { return client->get_open_positions(CurrencyPair("BTC", "240329-70000-C"), std::nullopt); }));
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/position").back())["symbol"], "BTC-240329-70000-C");

    // The documented options account ("/eapi/v1/marginAccount"): one balance per asset.
    platform::log::ScopedCapture capture;
    // The coin list does not narrow the answer: BTC is asked for and the USDT balance comes back.
    // The list is not put in the query either.
    auto balances = run([&] { return client->get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 1) << balances.error().message();
    EXPECT_EQ(balances->front().coin, "USDT");
    EXPECT_EQ(balances->front().margin_balance, 10094.44662);
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/marginAccount").back()).size(), 2u);  // timestamp, signature
    EXPECT_EQ(capture.sink().count({.level = platform::log::Level::Info,
                                    .target = std::string(log_target),
                                    .contains = "Raw response from [get_account_balance]: "}),
              1u);
    EXPECT_EQ(binance.refused_requests(), 0u);
}

// A pair that names no option: cancel-all asks for its underlying as the listed options name it, open orders and
// positions, which Binance takes by option or all at once, are refused before sending; extras that name an option
// badly refuse all three. No request ever names an option of empty parts.
TEST_F(BinanceOptionClientTest, APairAloneAsksForItsUnderlyingOrIsRefused) {
    auto client = build();
    ASSERT_TRUE(client);
    const CurrencyPair btc("BTC", "USDT");
    const auto sent = [&] { return binance.requests().size(); };
    // Taken after the build, whose own request for the exchange information must not count towards
    // the total checked at the end.
    const std::size_t before = sent();
    // "recvWindow" names no part of an option, so these extras still count as a pair alone.
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(btc, ExtraParams{{"recvWindow", "1"}}); }));
    const auto by_underlying = binance.requests("/eapi/v1/allOpenOrdersByUnderlying");
    ASSERT_EQ(by_underlying.size(), 1u);
    EXPECT_EQ(by_underlying[0].method, "DELETE");
    EXPECT_EQ(query_map(by_underlying[0])["underlying"], "BTCUSDT");
    EXPECT_EQ(query_map(by_underlying[0]).count("symbol"), 0u);

    const std::string refusal =
        " by option or all at once, not by underlying: name the option (option_delivery_date, "
        "option_price, option_type) or ask without a pair";
    auto open = run([&] { return client->get_open_orders(btc, std::nullopt); });
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().message(), "BinanceOption lists open orders" + refusal);
    EXPECT_TRUE(is_refused_before_sending(open.error()));
    auto positions = run([&] { return client->get_open_positions(btc, std::nullopt); });
    ASSERT_FALSE(positions);
    EXPECT_EQ(positions.error().message(), "BinanceOption lists positions" + refusal);
    // A base with no option listed has no underlying to ask for.
    auto unlisted = run([&] { return client->cancel_all_orders(CurrencyPair("DOGE", "USDT"), std::nullopt); });
    ASSERT_FALSE(unlisted);
    EXPECT_TRUE(unlisted.error().message().starts_with("This currency pair is invalid: "))
        << unlisted.error().message();
    // Extras that name an option badly widen to nothing.
    const ExtraParams no_type{{"option_delivery_date", std::string(expiry_2024_03_29)}, {"option_price", "70000"}};
    const std::string missing =
        "Missing option_type: option_delivery_date, option_price and option_type name an option together";
    // A missing part must refuse and not fall back to the underlying: cancel-all would then reach
    // orders on other BTC options than the one meant.
    EXPECT_EQ(run([&] { return client->cancel_all_orders(btc, no_type); }).error().message(), missing);
    EXPECT_EQ(run([&] { return client->get_open_orders(btc, no_type); }).error().message(), missing);
    EXPECT_EQ(run([&] { return client->get_open_positions(btc, no_type); }).error().message(), missing);
    // The one request is the cancel by underlying at the top; the six refused calls after it added
    // none.
    EXPECT_EQ(sent(), before + 1);
}

// A position of an option listed since the client was built: the exchange information is asked again once and the
// position read, where it failed every position ("Symbol BTC-200730-9000-C not found").
TEST_F(BinanceOptionClientTest, APositionOfAnOptionListedSinceIsRead) {
    KN_LOAD_FIXTURE(info, "binance/options/general/exchange-info.response.json");
    // Renames the first listed option to the 9500 strike, so the table built below lacks the 9000
    // call that the recorded position is in. The new value is JSON text, hence the inner quotes.
    binance.set_body("GET /eapi/v1/exchangeInfo",
                     support::with_member(*info, {"optionSymbols", "0", "symbol"}, R"("BTC-200730-9500-C")"));
    auto client = build();
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->symbol_info().contains("BTC-200730-9000-C"));
    // From here the server lists the option. The swap has to follow the build, or the client would
    // start out knowing the option and have no reason to ask again.
    binance.set_body("GET /eapi/v1/exchangeInfo", *info);
    const auto before = binance.requests("/eapi/v1/exchangeInfo").size();
    auto positions = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ(positions->front().symbol, CurrencyPair("BTC", "200730-9000-C"));
    EXPECT_EQ(binance.requests("/eapi/v1/exchangeInfo").size(), before + 1);
}

TEST_F(BinanceOptionClientTest, TheSecretNeverShows) {
    const std::string secret = "planted-option-secret-7731";
    // Opened before the build so that whatever the build logs is searched too.
    platform::log::ScopedCapture capture;
    auto client = build(Environment::Mainnet, secret);
    ASSERT_TRUE(client);  // the stand-in refuses its signatures, but the exchange information is public
    const std::string debug = platform::text::debug(*client);
    EXPECT_EQ(debug.find(secret), std::string::npos);
    // Shows that the debug text does have an entry for the signing key, given by its algorithm;
    // the check above would also pass if the key were left out altogether.
    EXPECT_NE(debug.find("rkey: HMAC_SHA256"), std::string::npos);
    auto refused = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(refused);
    // -1022 is Binance's code for an invalid signature, so the request was signed and sent before
    // it was refused. The code stays reachable as an `ExchangeError` inside the returned error.
    EXPECT_EQ(refused.error().find<ExchangeError>()->code, -1022);
    EXPECT_FALSE(capture.sink().logged({.contains = secret}));
    EXPECT_EQ(refused.error().message().find(secret), std::string::npos);
}

}  // namespace
}  // namespace option_client_test
