// The factory's Gmex spot market: every unified operation through create_rest_client against the stand-in, the ones
// Gmex does not offer failing at once, a run's log free of the account's key, and a placement whose answer names no
// order.

#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/gmex_stand_ins.h"
#include "ri_vevizidav/client/market_table.h"
#include "support/gmex_stand_in.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/gmex.h"

namespace gmex_factory_test {
namespace {

using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using factory_test::run;

ExchangeCredentials account() {
    return ExchangeCredentials::make(exchanges::GmexSpot, Environment::Mainnet, "gmex-key", "");
}

TEST(GmexFactory, EveryUnifiedOperationReachesTheStandIn) {
    auto& gmex = gmex_stand_ins().gmex;
    platform::log::ScopedCapture capture;
    factory_test::walk_markets({
        {account(),
         new_string_cache(100),
         "gmex-spot",
         {},
         [&](const UnifiedRestClient& c) {
             EXPECT_EQ(run([&] { return c.base_url(); }), "api.gmex.io");
             auto symbols = run([&] { return c.find_symbol_info(std::nullopt, std::nullopt); });
             ASSERT_TRUE(symbols && symbols->size() == 2);

             OrderRequest order;
             order.currency_pair = CurrencyPair("BTC", "USDT");
             order.order_type = OrderType::limit();
             order.quantity = 0.05;
             order.price = 30000;
             order.client_order_id = ClientOrderId("g1");
             auto placed = run([&] { return c.place_order(order); });
             ASSERT_TRUE(placed) << placed.error().to_string();
             EXPECT_EQ(placed->exchange, exchanges::GmexSpot);
             EXPECT_EQ(placed->client_order_id.value, "g1");
             EXPECT_FALSE(placed->exchange_order_id.value.empty());
             ASSERT_NE(placed->orig.find("data"), nullptr);
             EXPECT_NE(placed->orig.find("code"), nullptr);
             EXPECT_NE(placed->orig.find("message"), nullptr);

             auto open = run([&] { return c.get_open_orders(std::nullopt, std::nullopt); });
             ASSERT_TRUE(open && open->size() == 2) << (open ? "" : open.error().to_string());
             EXPECT_EQ((*open)[0].price, 29500.5);
             EXPECT_EQ((*open)[0].quantity, 0.25);
             CancelOrderRequest cancel{order.currency_pair, placed->exchange_order_id, std::nullopt};
             auto cancelled = run([&] { return c.cancel_order(cancel); });
             ASSERT_TRUE(cancelled) << cancelled.error().to_string();
             EXPECT_EQ(cancelled->exchange_order_id, placed->exchange_order_id);

             const std::size_t sent = gmex.requests().size();
             const std::string prefix =
                 "An error occurred while calling the exchange's rest API: GmexSpot has yet to "
                 "implement ";
             ReplaceOrderRequest amend;
             amend.order_id = ExchangeOrderId("1");  // named: an empty id is refused before the market
             EXPECT_EQ(run([&] { return c.replace_order(amend); }).error().to_string(), prefix + "replace_order");
             EXPECT_EQ(run([&] {
                           return c.cancel_all_orders(CancelAllOrdersRequest{order.currency_pair, std::nullopt});
                       })
                           .error()
                           .to_string(),
                       prefix + "cancel_all_orders");
             EXPECT_EQ(run([&] { return c.get_open_positions(std::nullopt, std::nullopt); }).error().to_string(),
                       prefix + "get_open_positions");
             EXPECT_EQ(run([&] { return c.get_account_balance(std::nullopt, std::nullopt); }).error().to_string(),
                       prefix + "get_account_balance");
             EXPECT_EQ(
                 run([&] { return c.get_order_book_snapshot(order.currency_pair, std::nullopt); }).error().to_string(),
                 prefix + "get_order_book_snapshot");
             EXPECT_EQ(run([&] { return c.get_funding_rate(order.currency_pair); }).error().to_string(),
                       prefix + "get_funding_rate");
             EXPECT_EQ(run([&] { return c.place_batch_order({}); }).error().to_string(), prefix + "place_batch_order");
             EXPECT_EQ(run([&] { return c.replace_batch_order({amend}); }).error().to_string(),
                       prefix + "replace_batch_order");
             EXPECT_EQ(run([&] { return c.cancel_batch_order({cancel}); }).error().to_string(),
                       prefix + "cancel_batch_order");
             EXPECT_EQ(gmex.requests().size(), sent);
         }},
    });
    EXPECT_EQ(gmex.refused_requests(), 0u);
    // The key is the account's only credential: no log line of the whole run shows it.
    EXPECT_EQ(capture->count({.contains = "gmex-key"}), 0u) << capture->report();
}

// A placement answered 200 as done (code 0) but without an order id may have been placed: MaybeSent, naming the
// client order id.
TEST(GmexFactory, APlacementAnsweredWithoutAnOrderIdMayHaveBeenSent) {
    auto& gmex = gmex_stand_ins().gmex;
    auto client = run([&] { return create_rest_client(account(), new_string_cache(100)); });
    ASSERT_TRUE(client) << client.error().message();
    gmex.fail_next("/api/open/exchange/storeEntrust",
                   support::json_answer(R"({"code":0,"message":"success","data":null})"));
    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.order_type = OrderType::limit();
    order.quantity = 0.05;
    order.price = 30000;
    order.client_order_id = ClientOrderId("g1");
    auto placed = run([&] { return (*client)->place_order(order); });
    ASSERT_FALSE(placed);
    EXPECT_TRUE(placed.error().to_string().starts_with(
        "An error occurred while calling the exchange's rest API: Type: MaybeSent Message: Order with client order id "
        "\"g1\": the order may have been sent: Unable to parse order: no order id in field `data`"))
        << placed.error().to_string();
}

}  // namespace
}  // namespace gmex_factory_test
