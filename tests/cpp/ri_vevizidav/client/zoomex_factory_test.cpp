// The factory's Zoomex markets: every unified operation of each market through create_rest_client, a row per
// market, the refused environment, the symbol information the local trader loads, and a placement whose answer names
// no order.

#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/zoomex_stand_ins.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/zoomex.h"

namespace zoomex_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account(Exchange exchange, Environment environment = Environment::Mainnet) {
    return ExchangeCredentials::make(exchange, environment, "zoomex-key", "zoomex-secret");
}

// One market's inputs to `walk`. The rows are brace-initialised by position, so reordering these
// members silently or noisily changes what every row means.
struct Market {
    Exchange exchange;
    CurrencyPair pair;
    double quantity;
    std::string_view create_path;
};

// Every offered operation, and the ones not offered failing at once with their texts.
void walk(const UnifiedRestClient& c, const Market& market) {
    auto& zoomex = zoomex_stand_ins().zoomex;
    auto symbols = run([&] { return c.find_symbol_info(market.pair, std::nullopt); });
    // The error text is read only when the lookup failed, since a successful result holds none. A
    // lookup that succeeds with zero or two symbols therefore fails here with an empty message.
    ASSERT_TRUE(symbols && symbols->size() == 1) << (symbols ? "" : symbols.error().to_string());

    OrderRequest order;
    order.currency_pair = market.pair;
    order.order_type = OrderType::limit();
    order.quantity = market.quantity;
    order.price = 16500;
    // This id is what ties the later cancel to the placement.
    order.client_order_id = ClientOrderId("f1");
    auto placed = run([&] { return c.place_order(order); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange, market.exchange);
    EXPECT_NE(placed->orig.find("order_id"), nullptr);
    // The count is exact and taken on this market's own path: a placement posted twice, or sent to
    // the other market's path, fails here.
    EXPECT_EQ(zoomex.requests(market.create_path).size(), 1u);
    auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open && !open->empty()) << (open ? "" : open.error().to_string());
    // The order is named by its client order id alone, and the last member stays empty.
    CancelOrderRequest cancel{market.pair, ClientOrderId("f1"), std::nullopt};
    auto cancelled = run([&] { return c.cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    // The unified order id must be the same text as the `order_id` kept in `orig`, so the two
    // views of one answer cannot drift apart.
    EXPECT_EQ(*cancelled->orig.find("order_id")->if_string(), cancelled->exchange_order_id.value);
    auto balances = run([&] { return c.get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().to_string();
    EXPECT_EQ(balances->front().exchange, market.exchange);

    // Taken after the last offered operation and compared again below: the five calls in between
    // must fail without adding a request.
    const std::size_t sent = zoomex.requests().size();
    const std::string prefix = "An error occurred while calling the exchange's rest API: ";
    // The first four refusals spell the market with its debug text, while the open positions
    // refusal uses its display text, so `name` cannot serve for all five.
    const std::string name = platform::text::debug(market.exchange);
    EXPECT_EQ(run([&] {
                  return c.cancel_all_orders(CancelAllOrdersRequest{market.pair, std::nullopt});
              })
                  .error()
                  .to_string(),
              prefix + name + " has yet to implement cancel_all_orders");
    EXPECT_EQ(run([&] { return c.get_order_book_snapshot(market.pair, std::nullopt); }).error().to_string(),
              prefix + name + " does not support get_order_book_snapshot");
    // An empty batch is enough, because the refusal does not depend on what the batch holds.
    EXPECT_EQ(run([&] { return c.cancel_batch_order({}); }).error().to_string(),
              prefix + name + " has yet to implement cancel_batch_order");
    EXPECT_EQ(run([&] { return c.replace_batch_order({}); }).error().to_string(),
              prefix + name + " has yet to implement replace_batch_order");
    EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
              prefix + platform::text::display(market.exchange) + " API does not support get open positions yet!");
    EXPECT_EQ(zoomex.requests().size(), sent);
    // Compared with zero, not with a figure taken when the walk began, unlike the count above.
    EXPECT_EQ(zoomex.refused_requests(), 0u);
}

TEST(ZoomexFactory, EveryUnifiedOperationOfEveryMarketReachesTheStandIn) {
    // The recorded bodies must be in place before a client sends its first request, so the test
    // stops here if they cannot be loaded.
    ASSERT_TRUE(zoomex_stand_ins().zoomex.serve_recorded_bodies());
    factory_test::walk_markets({
        {account(exchanges::ZoomexLinear),
         new_string_cache(100),
         "zoomex-linear_contract",
         {},
         [](const UnifiedRestClient& c) {
             walk(c, {exchanges::ZoomexLinear, CurrencyPair("BTC", "USDT"), 0.015, "/private/v1/order/create/usdt"});
         }},
        {account(exchanges::ZoomexInverse),
         new_string_cache(100),
         "zoomex-inverse_contract",
         {},
         [](const UnifiedRestClient& c) {
             // Differs from the linear row in pair, quantity and path, while the order price in
             // `walk` is common to both.
             walk(c, {exchanges::ZoomexInverse, CurrencyPair("BTC", "USD"), 100, "/private/v1/order/create/inverse"});
         }},
    });
}

TEST(ZoomexFactory, SymbolInfoComesFromTheStandInAndDemoIsRefused) {
    auto& zoomex = zoomex_stand_ins().zoomex;
    ASSERT_TRUE(zoomex.serve_recorded_bodies());
    // This lookup takes no credentials, only the market, the pair and a cache.
    const auto linear = run(
        [&] { return get_symbol_info(exchanges::ZoomexLinear, CurrencyPair("BTC", "USDT"), new_string_cache(10)); });
    ASSERT_TRUE(linear) << linear.error().message();
    EXPECT_EQ(linear->exchange, exchanges::ZoomexLinear);
    const auto inverse = run(
        [&] { return get_symbol_info(exchanges::ZoomexInverse, CurrencyPair("BTC", "USD"), new_string_cache(10)); });
    ASSERT_TRUE(inverse) << inverse.error().message();
    EXPECT_EQ(inverse->exchange, exchanges::ZoomexInverse);
    // Exact equality is sound here because 0.5 has an exact binary representation.
    EXPECT_EQ(inverse->tick_size, 0.5);

    const std::size_t sent = zoomex.requests().size();
    for (const auto exchange : {exchanges::ZoomexLinear, exchanges::ZoomexInverse}) {
        // The refusal comes from the factory itself, so no client exists to call afterwards. The
        // unchanged request count below shows that it happens before anything is sent.
        auto client =
            run([&] { return create_rest_client(account(exchange, Environment::Demo), new_string_cache(1)); });
        ASSERT_FALSE(client);
        EXPECT_EQ(client.error().message(), "not implemented: Demo environment is not supported on Zoomex");
    }
    EXPECT_EQ(zoomex.requests().size(), sent);
}

// A placement answered with an empty order id may have been placed: MaybeSent, naming the client order id.
TEST(ZoomexFactory, APlacementAnsweredWithAnEmptyOrderIdMayHaveBeenSent) {
    auto& zoomex = zoomex_stand_ins().zoomex;
    ASSERT_TRUE(zoomex.serve_recorded_bodies());
    KN_LOAD_FIXTURE(created, "zoomex/order/create.usdt.response.json");
    auto client = run([&] { return create_rest_client(account(exchanges::ZoomexLinear), new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    // Set before the placement, and keyed by method and path together. The status stays 200 and
    // the rest of the recorded body is kept, so the empty id is the only thing that can turn the
    // answer into an error.
    zoomex.fail_next("POST /private/v1/order/create/usdt",
                     support::zoomex_answer(200, support::with_member(*created, {"result", "order_id"}, R"("")")));
    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.order_type = OrderType::limit();
    order.quantity = 0.015;
    order.price = 16500;
    order.client_order_id = ClientOrderId("f1");
    auto placed = run([&] { return (*client)->place_order(order); });
    ASSERT_FALSE(placed);
    // Only the start of the text is pinned, so details after the field name may vary. The id `f1`
    // in it is the one set on the order above.
    EXPECT_TRUE(placed.error().to_string().starts_with(
        "An error occurred while calling the exchange's rest API: Type: MaybeSent Message: Order with client order id "
        "\"f1\": the order may have been sent: Unable to parse order: empty field `order_id`"))
        << placed.error().to_string();
}

}  // namespace
}  // namespace zoomex_factory_test
