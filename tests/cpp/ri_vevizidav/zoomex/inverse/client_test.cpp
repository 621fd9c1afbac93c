#include "ri_vevizidav/zoomex/inverse/rest/client.h"

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/client_fixture.h"
#include "support/request_parts.h"

namespace inverse_client_test {
namespace {

using namespace ri_vevizidav::zoomex::inverse::rest;
using namespace zq_core::domain;

class ZoomexInverseClientTest : public ZoomexClientTest<Client> {};

TEST_F(ZoomexInverseClientTest, BuiltWithoutRequestsLooksSymbolsUpOnEveryCall) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_EQ(client->client_id(), "zoomex-inverse_contract");
    EXPECT_TRUE(zoomex.requests().empty());

    auto found = run([&] { return client->find_symbol_info(CurrencyPair("BTC", "USD")); });
    ASSERT_TRUE(found) << found.error().message();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->at("BTCUSD").exchange, Exchange::ZoomexInverse);
    EXPECT_EQ(found->at("BTCUSD").price_precision, 1);
    auto all = run([&] { return client->find_symbol_info(std::nullopt); });
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u);
    EXPECT_EQ(run([&] { return client->find_symbol_info(CurrencyPair("ETH", "USD")); }).error().message(),
              "Unable to find symbol info for ETHUSD");
    EXPECT_EQ(zoomex.requests("/public/v1/symbols").size(), 3u);

    auto demo = build(Environment::Demo);
    ASSERT_FALSE(demo);
    EXPECT_EQ(demo.error().message(), "not implemented: Demo environment is not supported on Zoomex");
}

TEST_F(ZoomexInverseClientTest, PlacesEverythingInTheSignedQueryAndSendsNoBody) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest r;
    r.currency_pair = CurrencyPair("BTC", "USD");
    r.side = OrderSide::Sell;
    r.order_type = OrderType::limit();
    r.quantity = 100;
    r.price = 16500;
    r.reduce_only = true;
    r.client_order_id = ClientOrderId("zx-link-2");
    auto order = run([&] { return client->place_order(r); });
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->exchange_order_id.value, "b2c3d4e5-0002-4f60-9bac-1d2e3f4a5b6c");
    EXPECT_EQ(order->quantity, 100.0);
    EXPECT_FALSE(order->is_reduce_only);

    const auto sent = zoomex.requests("/private/v1/order/create/inverse");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].body.empty());
    EXPECT_EQ(support::header_of(sent[0], "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(query_names(sent[0]),
              (std::vector<std::string>{"api_key", "close_on_trigger", "order_link_id", "order_type", "price", "qty",
                                        "recv_window", "reduce_only", "side", "symbol", "time_in_force", "timestamp",
                                        "sign"}));
    const auto query = support::query_of(sent[0].target);
    EXPECT_EQ(query.at("reduce_only"), "true");
    EXPECT_EQ(query.at("close_on_trigger"), "false");
    EXPECT_EQ(query.at("time_in_force"), "GTC");
    EXPECT_EQ(zoomex.bad_signatures(), 0u);
}

TEST_F(ZoomexInverseClientTest, CancelsListsReadsTheWalletAndRefusesTheRest) {
    auto client = build();
    ASSERT_TRUE(client);
    CancelOrderRequest cancel;
    cancel.order_id = ExchangeOrderId("b2c3");
    EXPECT_EQ(run([&] { return client->cancel_order(cancel); }).error().message(), "Symbol is required!");
    cancel.currency_pair = CurrencyPair("BTC", "USD");
    ASSERT_TRUE(run([&] { return client->cancel_order(cancel); }));
    const auto cancels = zoomex.requests("/private/v1/order/cancel/inverse");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(support::query_of(cancels[0].target).at("order_id"), "b2c3");

    auto open = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USD"), std::nullopt); });
    ASSERT_TRUE(open) << open.error().message();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ(support::query_of(zoomex.requests("/private/v1/order/list/inverse").at(0).target).at("symbol"), "BTCUSD");
    auto balances = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances);
    EXPECT_EQ(balances->at(0).exchange, Exchange::ZoomexInverse);
    EXPECT_EQ(zoomex.bad_signatures(), 0u);

    const std::size_t before = zoomex.requests().size();
    EXPECT_EQ(run([&] { return client->get_open_positions(std::nullopt, std::nullopt); }).error().message(),
              "zoomex_inverse API does not support get open positions yet!");
    EXPECT_EQ(run([&] { return client->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "ZoomexInverse does not support replace_order");
    EXPECT_EQ(run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USD")); }).error().message(),
              "ZoomexInverse has yet to implement get_funding_rate");
    EXPECT_EQ(zoomex.requests().size(), before);
    EXPECT_EQ(platform::text::debug(*client).find("planted"), std::string::npos);
}

}  // namespace
}  // namespace inverse_client_test
