// The factory's Paradigm future-spread market: every unified operation through create_rest_client against the
// stand-in, the ones Paradigm does not offer failing at once, a run's log free of the account's secrets, and a
// placement whose answer names no order.

#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/market_table.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "support/paradigm_stand_in.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace paradigm_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account() {
    return ExchangeCredentials::make(exchanges::ParadigmFutureSpreadDashboard, Environment::Mainnet, "paradigm-key",
                                     "cGFyYWRpZ20tc2VjcmV0");
}

TEST(ParadigmFactory, EveryUnifiedOperationReachesTheStandIn) {
    auto& paradigm = paradigm_stand_ins().paradigm;
    // Opened before the walk, so that what is logged while the client is built and used falls
    // within the searches at the end.
    platform::log::ScopedCapture capture;
    factory_test::walk_markets({
        {account(),
         new_string_cache(100),
         "paradigm-future_spread_dashboard",
         {},
         [&](const UnifiedRestClient& c) {
             EXPECT_EQ(run([&] { return c.base_url(); }), "api.fs.prod.paradigm.trade");
             auto symbols = run([&] { return c.find_symbol_info(CurrencyPair("BTC", "USD"), std::nullopt); });
             // A failed ASSERT in this lambda returns from the lambda only, so the checks after
             // walk_markets can still run. Testing `symbols` first keeps size() from being read on
             // a failed result.
             ASSERT_TRUE(symbols && symbols->size() == 2);

             // No currency pair is set: the strategy_name extra alone tells the client which
             // strategy to trade.
             OrderRequest order;
             order.order_type = OrderType::limit();
             order.quantity = 2;
             order.price = 105.5;
             order.client_order_id = ClientOrderId("p1");
             order.extra_params = ExtraParams{{"strategy_name", "ETH-FS-27DEC24_PERP"}};
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange_order_id.value, "O1");
             EXPECT_EQ(placed->client_order_id.value, "p1");
             EXPECT_EQ(*placed->orig.find("side")->if_string(), "Buy");
             // The order gave a strategy's name, yet the body must carry its id, so the client has
             // turned "ETH-FS-27DEC24_PERP" into "S2" on the way. back() is the latest request on
             // this path, so the check has to come before another placement.
             EXPECT_NE(paradigm.requests("/v1/fs/orders").back().body.find(R"("strategy_id":"S2")"), std::string::npos);

             // No client order id is given here, so the "replaced-1" expected below comes from the
             // venue's answer. The same request is used again for the batch refusal further down.
             ReplaceOrderRequest replace;
             replace.order_id = ExchangeOrderId("O1");
             replace.order_type = OrderType::limit();
             replace.quantity = 3;
             replace.price = 99.5;
             auto replaced = run([&] { return c.replace_order(replace); });
             ASSERT_TRUE(replaced) << replaced.error().to_string();
             EXPECT_EQ(replaced->client_order_id.value, "replaced-1");

             auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
             // The error is read only when the call failed; a list of the wrong size fails with an
             // empty message.
             ASSERT_TRUE(open && open->size() == 2) << (open ? "" : open.error().to_string());
             EXPECT_EQ((*open)[0].price, 105.5);
             EXPECT_EQ((*open)[1].quantity, 1.5);

             CancelOrderRequest cancel{std::nullopt, ExchangeOrderId("O1"), std::nullopt};
             auto cancelled = run([&] { return c.cancel_order(cancel); });
             ASSERT_TRUE(cancelled) << cancelled.error().to_string();
             EXPECT_EQ(platform::json::to_string(cancelled->orig), R"({"orderId":"O1","orderLinkId":""})");
             ASSERT_TRUE(run([&] { return c.cancel_all_orders({CurrencyPair("BTC", "USD"), std::nullopt}); }));
             auto book = run([&] {
                 return c.get_order_book_snapshot(CurrencyPair("BTC", "USD"), ExtraParams{{"strategy_id", "S1"}});
             });
             ASSERT_TRUE(book) << book.error().to_string();
             EXPECT_EQ(book->last_update_id, 42u);

             const std::size_t sent = paradigm.requests().size();
             const std::string prefix = "An error occurred while calling the exchange's rest API: ";
             // Two wordings are pinned: positions and balance answer "not implemented", while the
             // others name the market and the operation, as in "ParadigmFutureSpreadDashboard has
             // yet to implement get_funding_rate".
             const std::string yet = prefix + "ParadigmFutureSpreadDashboard has yet to implement ";
             EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
                       prefix + "not implemented");
             EXPECT_EQ(run([&] { return c.get_account_balance(std::nullopt, std::nullopt); }).error().to_string(),
                       prefix + "not implemented");
             EXPECT_EQ(run([&] { return c.get_funding_rate(CurrencyPair("BTC", "USD")); }).error().to_string(),
                       yet + "get_funding_rate");
             // An empty batch gets the same error, not an empty success.
             EXPECT_EQ(run([&] { return c.place_batch_order({}); }).error().to_string(), yet + "place_batch_order");
             EXPECT_EQ(run([&] { return c.replace_batch_order({replace}); }).error().to_string(),
                       yet + "replace_batch_order");
             EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
                       yet + "cancel_batch_order");
             // The same call succeeded above with strategy_id "S1", so the missing extra is the
             // reason for this refusal: a currency pair alone does not select a book.
             EXPECT_EQ(run([&] { return c.get_order_book_snapshot(CurrencyPair("BTC", "USD"), std::nullopt); })
                           .error()
                           .to_string(),
                       prefix + "strategy_id is required!");
             EXPECT_EQ(paradigm.requests().size(), sent);
             // The client goes on working after the refusals.
             ASSERT_TRUE(run([&] { return c.place_order(order); }));
         }},
    });
    EXPECT_EQ(paradigm.refused_requests(), 0u);
    // Neither the key (the bearer token) nor the secret nor any signature reaches a log line.
    EXPECT_EQ(capture->count({.contains = "paradigm-key"}), 0u) << capture->report();
    EXPECT_EQ(capture->count({.contains = "cGFyYWRpZ20tc2VjcmV0"}), 0u);
    for (const auto& request : paradigm.requests()) {
        const std::string signature = support::header_of(request, "Paradigm-API-Signature");
        // Without this guard a request that lost its signature header would lead to a search for
        // an empty text, which tells nothing about a leak.
        ASSERT_FALSE(signature.empty());
        EXPECT_EQ(capture->count({.contains = signature}), 0u);
    }
}

// A placement answered 2xx without an order id may have been placed: MaybeSent, naming the client order id.
TEST(ParadigmFactory, APlacementAnsweredWithoutAnOrderIdMayHaveBeenSent) {
    auto& paradigm = paradigm_stand_ins().paradigm;
    auto client = run([&] { return create_rest_client(account(), new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    // Scripted once the client exists, so that nothing sent during its construction can use up the
    // answer. The body is valid JSON with no `id`, so the failure arises in reading the answer,
    // after the order has gone out.
    paradigm.fail_next("/v1/fs/orders", support::json_answer("{}"));
    OrderRequest order;
    // Here the pair is given and the strategy_name extra is left out, the reverse of the order in
    // the first test.
    order.currency_pair = CurrencyPair("BTC", "USD");
    order.order_type = OrderType::limit();
    order.quantity = 2;
    order.price = 105.5;
    order.client_order_id = ClientOrderId("p1");
    auto placed = run([&] { return (*client)->place_order(order); });
    ASSERT_FALSE(placed);
    // Only the start of the text is compared, which leaves the parser free to add detail after the
    // missing field. The client order id has to appear because the answer gave no exchange id by
    // which the caller could trace the order.
    EXPECT_TRUE(placed.error().to_string().starts_with(
        "An error occurred while calling the exchange's rest API: Type: MaybeSent Message: Order with client order id "
        "\"p1\": the order may have been sent: Unable to parse order: missing field `id`"))
        << placed.error().to_string();
}

}  // namespace
}  // namespace paradigm_factory_test
