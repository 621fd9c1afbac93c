// The factory's Bitmart markets: every unified operation through create_rest_client against the stand-in (reached
// through KESTRELON_ENDPOINT_OVERRIDES), the symbol information the local trader loads, and the environments
// Bitmart does not serve.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/client/bitmart_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "support/bitmart_stand_in.h"
#include "zq_core/domain/exchanges/bitmart.h"

namespace bitmart_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account(Exchange exchange, Environment environment = Environment::Mainnet) {
    return ExchangeCredentials::make(exchange, environment, "bitmart-key", "bitmart-secret");
}

// Expects the recorded spot bodies to be served already; the test sets them before the walk. The
// expected answers come from those bodies and not from what the walk sends, so a changed recording
// changes the numbers here.
void walk_spot(const UnifiedRestClient& c) {
    auto& bitmart = bitmart_stand_ins().bitmart;
    const CurrencyPair pair("BTC", "USDT");
    // With no pair given the whole list comes back, keyed by the exchange's own spelling:
    // "BTC_USDT" here, while the futures walk finds "BTCUSDT".
    auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 2 && symbols->count("BTC_USDT") == 1);

    // A limit buy of 0.01 at 30000 carries its quantity, price and time in force.
    auto placed = run([&] { return c.place_order(factory_test::limit_order(pair, 0.01, 30000)); });
    // A failed ASSERT leaves this function at once, which keeps the dereferences below from
    // running on an error. EXPECT is used where the rest of the walk can still go on.
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, exchanges::BitmartSpot);
    // The answer is fixed: 0.01 was ordered, yet the record below reads "10". These lines
    // therefore check how an answer is read, and the query check after them covers what was sent.
    EXPECT_EQ(placed->exchange_order_id.value, "28");
    EXPECT_EQ(*placed->orig.find("orig_quantity")->if_string(), "10");  // the record under its own keys
    const auto sent_order = support::query_parameters(bitmart.requests("/api/v3/order").back().target);
    for (const auto& expected : std::vector<std::pair<std::string, std::string>>{
             {"quantity", "0.01"}, {"price", "30000"}, {"timeInForce", "GTC"}, {"side", "BUY"}}) {
        // The search compares name and value together, so a price sent as "30000.0" would fail.
        // Parameters beyond the four listed, and their order, do not matter.
        EXPECT_NE(std::find(sent_order.begin(), sent_order.end(), expected), sent_order.end()) << expected.first;
    }

    auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
    // The error is read only when the call failed. A successful answer with the wrong number of
    // orders fails with an empty text.
    ASSERT_TRUE(open && open->size() == 1) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[0].price, 0.1);
    EXPECT_EQ((*open)[0].exchange, exchanges::BitmartSpot);
    // Also used further down as the single entry of the cancel batch.
    CancelOrderRequest cancel{pair, ExchangeOrderId("4"), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    EXPECT_EQ(cancelled->client_order_id.value, "myOrder1");
    EXPECT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, std::nullopt}); }));
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    EXPECT_EQ(balances->front().exchange, exchanges::BitmartSpot);
    auto book = run([&] { return c.get_order_book_snapshot(pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(book->exchange, exchanges::BitmartSpot);
    // No limit was passed, so this pins the default of 50. Comparing the whole target also pins
    // the order of the parameters.
    EXPECT_EQ(bitmart.requests("/api/v3/depth").back().target, "/api/v3/depth?limit=50&symbol=BTC_USDT");

    const std::size_t sent = bitmart.requests().size();
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    ReplaceOrderRequest amend;
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
    amend.currency_pair = pair;
    EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
              prefix + "BitmartSpot does not support replace_order");
    // This text names no market, unlike its neighbours, so it cannot be built from the market's
    // name.
    EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
              prefix + "Rest API does not support get open positions!");
    EXPECT_EQ(run([&] { return c.get_funding_rate(pair); }).error().to_string(),
              prefix + "BitmartSpot has yet to implement get_funding_rate");
    // Even an empty batch gets this text, so the refusal does not depend on what the batch holds.
    EXPECT_EQ(run([&] { return c.place_batch_order({}); }).error().to_string(),
              prefix + "BitmartSpot has yet to implement place_batch_order");
    EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
              prefix + "BitmartSpot has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
              prefix + "BitmartSpot has yet to implement replace_batch_order");
    EXPECT_EQ(bitmart.requests().size(), sent);
    // Compared with zero and not with a count taken earlier, so a request refused before this walk
    // and still counted would fail here too.
    EXPECT_EQ(bitmart.refused_requests(), 0u);
}

// A futures market: every offered operation on BTC/USDT (both markets list every contract), and the five not
// offered failing at once with their texts.
void walk_futures(const UnifiedRestClient& c) {
    auto& bitmart = bitmart_stand_ins().bitmart;
    // Linear and inverse share this walk, so the expected market is read from the client, and so
    // is the name in the refusal texts below.
    const Exchange market = c.exchange();
    const CurrencyPair pair("BTC", "USDT");
    // The pair narrows the list to one contract, which is why begin() below can only be that
    // contract.
    auto symbols = run([&] { return c.find_symbol_info(pair, std::nullopt); });
    ASSERT_TRUE(symbols && symbols->size() == 1) << (symbols ? "" : symbols.error().to_string());
    EXPECT_EQ(symbols->begin()->first, "BTCUSDT");
    EXPECT_EQ(symbols->begin()->second.exchange, market);

    // A limit order for 2 at 100 carries its quantity, price and time in force, in the core's texts.
    auto placed = run([&] { return c.place_order(factory_test::limit_order(pair, 2, 100)); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, market);
    EXPECT_EQ(placed->exchange_order_id.value, "22542179");
    EXPECT_EQ(*placed->orig.find("orig_qty")->if_string(), "10");
    const auto sent_order = support::query_parameters(bitmart.requests("/fapi/v1/order").back().target);
    // The spellings differ from spot: the side goes out as "Buy" where the spot walk expects
    // "BUY". The quantity 2 must be written "2", with no decimals.
    for (const auto& expected : std::vector<std::pair<std::string, std::string>>{{"quantity", "2"},
                                                                                 {"price", "100"},
                                                                                 {"timeInForce", "GTC"},
                                                                                 {"side", "Buy"},
                                                                                 {"type", "Limit"},
                                                                                 {"symbol", "BTCUSDT"}}) {
        EXPECT_NE(std::find(sent_order.begin(), sent_order.end(), expected), sent_order.end()) << expected.first;
    }

    CancelOrderRequest cancel{pair, ExchangeOrderId("283194212"), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    EXPECT_EQ(cancelled->exchange, market);
    EXPECT_TRUE(run([&] { return c.cancel_all_orders(CancelAllOrdersRequest{pair, std::nullopt}); }));
    // The list with a stop order reads whole.
    auto open = run([&] { return c.get_open_orders(pair, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 2) << (open ? "" : open.error().to_string());
    // The second entry is the stop order. Reading its kind shows that it was recognised and not
    // merely counted.
    EXPECT_EQ((*open)[1].order_type->kind, OrderTypeKind::StopMarket);
    EXPECT_EQ((*open)[1].exchange, market);
    // The zero-amount row of a symbol the contract list lacks is left out.
    auto positions = run([&] { return c.get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << (positions ? "" : positions.error().to_string());
    EXPECT_EQ(positions->front().symbol, pair);
    EXPECT_EQ(positions->front().exchange, market);
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances && !balances->empty()) << (balances ? "" : balances.error().to_string());
    EXPECT_EQ(balances->front().exchange, market);
    auto book = run([&] { return c.get_order_book_snapshot(pair, std::nullopt); });
    ASSERT_TRUE(book) << book.error().to_string();
    EXPECT_EQ(book->exchange, market);
    // Same default limit of 50 as on spot, but on the futures route and with the symbol written
    // without an underscore.
    EXPECT_EQ(bitmart.requests("/fapi/v1/depth").back().target, "/fapi/v1/depth?limit=50&symbol=BTCUSDT");

    // Same check as on spot: every call from here on must be refused without a request, so this
    // total may not move.
    const std::size_t before = bitmart.requests().size();
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    // The refusal texts begin with the market's debug text, so one set of expectations fits both
    // futures markets.
    const std::string name = platform::text::debug(market);
    ReplaceOrderRequest amend;
    amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
    amend.currency_pair = pair;
    EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(),
              prefix + name + " does not support replace_order");
    EXPECT_EQ(run([&] { return c.get_funding_rate(pair); }).error().to_string(),
              prefix + name + " has yet to implement get_funding_rate");
    EXPECT_EQ(run([&] { return c.place_batch_order({}); }).error().to_string(),
              prefix + name + " has yet to implement place_batch_order");
    EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
              prefix + name + " has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
              prefix + name + " has yet to implement replace_batch_order");
    EXPECT_EQ(bitmart.requests().size(), before);
    EXPECT_EQ(bitmart.refused_requests(), 0u);
}

TEST(BitmartFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    // Both sets of bodies have to be in place before the walks start, since the ids, prices and
    // sizes they expect come from them.
    ASSERT_TRUE(bitmart_stand_ins().bitmart.serve_recorded_spot_bodies());
    ASSERT_TRUE(bitmart_stand_ins().bitmart.serve_recorded_futures_bodies());
    // Every row has a new cache, so no market can answer from symbols that another one loaded. The
    // two futures rows run the same function and differ in their account.
    factory_test::walk_markets({
        {account(exchanges::BitmartSpot), new_string_cache(100), "bitmart-spot", {}, walk_spot},
        {account(exchanges::BitmartLinear), new_string_cache(100), "bitmart-linear_contract", {}, walk_futures},
        {account(exchanges::BitmartInverse), new_string_cache(100), "bitmart-inverse_contract", {}, walk_futures},
    });
}

// Cancel-all succeeds only on an answer that says the orders were cancelled, on every market: the cancelled orders
// (none when none was open), or a success code of the request form or of Bitmart's own form. Bitmart's own refusal
// in a 2xx answer fails with its message and code, an answer that says nothing fails as unreadable, and "Unknown
// order sent." on spot still means that nothing was open.
TEST(BitmartFactory, CancelAllSucceedsOnlyOnAnAnswerThatSaysSo) {
    auto& bitmart = bitmart_stand_ins().bitmart;
    ASSERT_TRUE(bitmart.serve_recorded_spot_bodies());
    ASSERT_TRUE(bitmart.serve_recorded_futures_bodies());
    // Starts from the shared answers that do not say the orders were cancelled; the four added
    // below are two that do, Bitmart's own success and Bitmart's own refusal.
    std::vector<factory_test::CancelAllAnswer> answers = factory_test::unsaid_cancel_all_answers();
    answers.push_back(factory_test::cancelled_orders_listed);
    answers.push_back(factory_test::cancel_all_acknowledged);
    // Code 1000 is Bitmart's success form. The empty kind and code say that no error is expected.
    answers.push_back({200, R"({"code":1000,"message":"success","trace":"t","data":{}})", {}, {}, ""});
    // The status is 200, so only the code in the body tells the failure. The caller must still get
    // 30002 and the message, under the kind Unknown.
    answers.push_back({200, R"({"code":30002,"message":"Header X-BM-KEY is empty","trace":"t"})",
                       ExchangeErrorKind::Unknown, 30002, "Header X-BM-KEY is empty"});
    factory_test::expect_venue_cancel_all(
        {exchanges::BitmartSpot, exchanges::BitmartLinear, exchanges::BitmartInverse},
        [](Exchange market) { return account(market); }, answers, answers,
        [&](const std::string& route, unsigned status, const std::string& body) {
            bitmart.fail_once(route, status, body);
        });
}

TEST(BitmartFactory, SymbolInfoForTheLocalTraderAndRefusedEnvironments) {
    auto& bitmart = bitmart_stand_ins().bitmart;
    ASSERT_TRUE(bitmart.serve_recorded_spot_bodies());
    ASSERT_TRUE(bitmart.serve_recorded_futures_bodies());
    // Three markets on one cache: each loads its own text once and reads it back, whichever was built first.
    const auto cache = new_string_cache(100);
    const auto details = bitmart.requests("/spot/v1/symbols/details").size();
    const auto contracts = bitmart.requests("/contract/public/details").size();
    // The three minimum quantities differ, so a market that read another one's cached text would
    // show it. Linear and spot even share the pair BTC/USDT and still must give 0.001 and 0.00001.
    const std::vector<std::tuple<Exchange, CurrencyPair, double>> markets = {
        {exchanges::BitmartLinear, CurrencyPair("BTC", "USDT"), 0.001},
        {exchanges::BitmartSpot, CurrencyPair("BTC", "USDT"), 0.00001},
        {exchanges::BitmartInverse, CurrencyPair("BTC", "USD"), 1}};
    // The first round fills the cache and the second must live off it. Two rounds of three
    // markets, with a lookup and a client each, make twelve calls.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [exchange, pair, min_qty] : markets) {
            auto info = run([&] { return get_symbol_info(exchange, pair, cache); });
            ASSERT_TRUE(info) << info.error().message();
            EXPECT_EQ(info->min_qty, min_qty);
            EXPECT_EQ(info->exchange, exchange);
            // Building the client straight after the lookup uses the same cache, so it must not
            // add a request either.
            ASSERT_TRUE(run([&] { return create_rest_client(account(exchange), cache); }));
        }
    }
    EXPECT_EQ(bitmart.requests("/spot/v1/symbols/details").size(), details + 1);
    // Linear and inverse load from the same route but keep separate entries, hence two requests.
    // With the one for spot, the twelve calls cost three.
    EXPECT_EQ(bitmart.requests("/contract/public/details").size(), contracts + 2);

    // Refused environments and markets must fail before anything is sent; the total is compared
    // again at the end.
    const std::size_t sent = bitmart.requests().size();
    for (const auto& [environment, text] : std::vector<std::pair<Environment, std::string>>{
             {Environment::Testnet, "not implemented: Testnet environment is not supported on Bitmart"},
             {Environment::Demo, "not implemented: Demo environment is not supported on Bitmart"}}) {
        for (const Exchange market : {exchanges::BitmartSpot, exchanges::BitmartLinear, exchanges::BitmartInverse}) {
            auto client = run([&] { return create_rest_client(account(market, environment), cache); });
            ASSERT_FALSE(client);
            // The factory itself refuses, so there is no client and the text lacks the REST prefix
            // seen in the walks.
            EXPECT_EQ(client.error().message(), text);
        }
    }
    // Spot margin is a known market, but it fails even on Mainnet and with a text of its own,
    // apart from the environment refusals.
    auto margin = run([&] { return create_rest_client(account(exchanges::BitmartSpotMargin), cache); });
    ASSERT_FALSE(margin);
    EXPECT_EQ(margin.error().message(), "This exchange has no support yet");
    EXPECT_EQ(bitmart.requests().size(), sent);
}

}  // namespace
}  // namespace bitmart_factory_test
