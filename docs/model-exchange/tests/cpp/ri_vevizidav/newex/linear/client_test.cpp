// The Newex linear client against the stand-in: orders placed, listed and cancelled with signed requests, the
// bodies as sent, the checks that send nothing, and Newex's refusals as typed errors.

#include <gtest/gtest.h>

#include "ri_vevizidav/newex/client_fixture.h"
#include "support/request_parts.h"
#include "zq_core/domain/unified_order.h"

namespace linear_client_test {
namespace {

using namespace zq_core::domain;

// The fixed client order id matters beyond the placement: the cancellation by client id looks up
// "c-9" later.
OrderRequest limit_buy(double quantity, double price) {
    OrderRequest request;
    request.currency_pair = CurrencyPair("BTC", "USDT");
    request.order_type = OrderType::limit();
    request.quantity = quantity;
    request.price = price;
    request.client_order_id = ClientOrderId("c-9");
    return request;
}

TEST_F(NewexClientTest, OrdersArePlacedListedAndCancelledWithSignedRequests) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().to_string();
    // Neither number goes out as given, so the body shows the rounding: 0.0129 is cut down to
    // 0.012, not rounded to the nearer 0.013, and 30000.06 becomes 30000.
    auto placed = run([&] { return client->place_order(limit_buy(0.0129, 30000.06)); });
    ASSERT_TRUE(placed) << placed.error().to_string();
    EXPECT_EQ(placed->exchange_order_id.value, "7000");
    EXPECT_EQ(stand_in.requests("/v1/order").at(0).body,
              R"({"symbol":"BTCUSDT","side":"buy","type":"limit","qty":"0.012","price":"30000","clientOrderId":"c-9",)"
              R"("reduceOnly":false})");

    auto open = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(open && open->size() == 2) << (open ? "" : open.error().to_string());
    EXPECT_EQ((*open)[1].filled_quantity, 0.5);
    EXPECT_EQ((*open)[1].filled_value, 1000.0);
    // An order without a filled value has to read as nullopt, not as 0, which would claim a known
    // value.
    EXPECT_EQ((*open)[0].filled_value, std::nullopt);

    auto cancelled = run([&] {
        return client->cancel_order({CurrencyPair("BTC", "USDT"), placed->exchange_order_id, std::nullopt});
    });
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    EXPECT_EQ(cancelled->exchange_order_id, placed->exchange_order_id);
    // By the client order id it was placed with.
    auto by_client_id = run([&] {
        return client->cancel_order({CurrencyPair("BTC", "USDT"), ClientOrderId("c-9"), std::nullopt});
    });
    ASSERT_TRUE(by_client_id) << by_client_id.error().to_string();
    EXPECT_EQ(by_client_id->exchange_order_id, placed->exchange_order_id);
    EXPECT_EQ(stand_in.refused_requests(), 0u);
}

TEST_F(NewexClientTest, ChecksSendNothingAndRefusalsAreTyped) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().to_string();
    auto unknown = limit_buy(0.01, 30000);
    unknown.currency_pair = CurrencyPair("DOGE", "USDT");
    // Two separate causes: a quantity of 0.0001, which is less than the thousandths 0.0129 was cut
    // to above, and a pair the client does not know.
    for (const auto& request : {limit_buy(0.0001, 30000), unknown}) {
        EXPECT_FALSE(run([&] { return client->place_order(request); }));
    }
    // The failed results alone would not tell a local check from a refusal by the exchange; the
    // empty request log does.
    EXPECT_TRUE(stand_in.requests("/v1/order").empty());

    stand_in.fail_next("/v1/order", support::json_answer(R"({"code":30001,"msg":"insufficient balance","data":null})"));
    auto refused = run([&] { return client->place_order(limit_buy(0.01, 30000)); });
    ASSERT_FALSE(refused);
    ASSERT_NE(exchange_error(refused.error()), nullptr) << refused.error().to_string();
    EXPECT_EQ(exchange_error(refused.error())->kind(), ExchangeErrorKind::InsufficientFunds);

    cache = new_string_cache(100);  // the instruments asked again, signed with another secret
    auto wrong_secret = build("another-secret");
    ASSERT_FALSE(wrong_secret);
    // Exactly one: creation fails on the first 401 and does not ask again.
    EXPECT_EQ(stand_in.refused_requests(), 1u);
}

}  // namespace
}  // namespace linear_client_test
