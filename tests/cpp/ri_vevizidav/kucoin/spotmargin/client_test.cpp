// The KuCoin spot-margin client against the stand-in: where it differs from the spot client (its own orders and
// account, listed and cancelled, no batches, its refusal texts and its reading error).

#include <gtest/gtest.h>

#include "../client_fixture.h"
#include "support/fixtures.h"
#include "support/request_parts.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/unified_order.h"

namespace spotmargin_client_test {
namespace {

using Client = ri_vevizidav::kucoin::spotmargin::rest::Client;
using namespace zq_core::domain;
using support::KucoinFailure;

class KucoinSpotMarginClientTest : public KucoinClientTest {};

TEST_F(KucoinSpotMarginClientTest, ListsItsOwnOrdersAndAccountAndRefusesBatches) {
    kucoin.add_order({"s0", "s0", "BTC-USDT", "buy", "limit", "30000", "0.1", "TRADE"});
    // The pair is the same for both orders, so the symbol cannot tell them apart; the trade type
    // in the last member has to.
    kucoin.add_order({"m0", "m0", "BTC-USDT", "sell", "limit", "31000", "0.2", "MARGIN_TRADE"});
    auto margin = build<Client>();
    ASSERT_TRUE(margin) << margin.error().message();
    EXPECT_EQ(margin->client_id(), "kucoin-spot");

    auto orders = run([&] { return margin->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_TRUE(orders) << orders.error().message();
    ASSERT_EQ(orders->size(), 1u);
    EXPECT_EQ((*orders)[0].exchange_order_id.value, "m0");
    EXPECT_EQ((*orders)[0].exchange, exchanges::KucoinSpotMargin);
    // A caller's trade type wins.
    auto spot_orders = run([&] { return margin->get_open_orders(std::nullopt, ExtraParams{{"tradeType", "TRADE"}}); });
    ASSERT_TRUE(spot_orders && spot_orders->size() == 1);
    EXPECT_EQ((*spot_orders)[0].exchange_order_id.value, "s0");

    auto balances = run([&] { return margin->get_account_balance(std::vector<std::string>{"USDT"}, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    // The whole target is compared, so a changed parameter order or an added parameter fails here
    // as well as a wrong account type.
    EXPECT_EQ(kucoin.requests("/api/v1/accounts").back().target, "/api/v1/accounts?currency=USDT&type=margin");
    ASSERT_EQ(balances->size(), 1u);
    EXPECT_EQ((*balances)[0].exchange, exchanges::KucoinSpotMargin);

    OrderRequest order;
    order.currency_pair = CurrencyPair("BTC", "USDT");
    order.order_type = OrderType::limit();
    order.quantity = 0.01;
    order.price = 30000;
    // Counted before the two unsupported calls, so the comparison after them shows that neither
    // sent a request.
    const std::size_t sent = kucoin.requests().size();
    EXPECT_EQ(run([&] { return margin->place_batch_order({order}); }).error().message(),
              "KucoinSpotMargin has yet to implement place_batch_order");
    EXPECT_EQ(run([&] { return margin->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "KucoinSpotMargin does not support replace_order");
    EXPECT_EQ(kucoin.requests().size(), sent);

    // The answer's code reports success but its data holds no order, so the failure comes from
    // reading it. Only the start of the message is compared (rfind at position 0), which leaves
    // room for text after the field name.
    kucoin.fail_next("/api/v1/margin/order", KucoinFailure{.body = R"({"code":"200000","data":{}})"});
    auto unread = run([&] { return margin->place_order(order); });
    ASSERT_FALSE(unread);
    EXPECT_EQ(
        exchange_error(unread.error())->message.rfind("Unable to parse margin order: missing field `order_id`", 0), 0u)
        << unread.error().message();

    // A 403 reaches the hook on this market: a failed status, never a success.
    kucoin.fail_next("/api/v1/margin/order", KucoinFailure{.status = 403, .body = "<html>Forbidden</html>"});
    auto forbidden = run([&] { return margin->place_order(order); });
    ASSERT_FALSE(forbidden);
    EXPECT_EQ(exchange_error(forbidden.error())->message, "status 403, content: <html>Forbidden</html>");

    auto placed = run([&] { return margin->place_order(order); });
    ASSERT_TRUE(placed) << placed.error().message();
    EXPECT_EQ(placed->orig.borrow_size, 10.2);
    EXPECT_EQ(placed->orig.loan_apply_id, "600656d9a33ac90009de4f6f");
}

TEST_F(KucoinSpotMarginClientTest, CancelAllCancelsTheMarginOrdersAndLeavesTheSpotOnes) {
    kucoin.add_order({"s0", "s0", "BTC-USDT", "buy", "limit", "30000", "0.1", "TRADE"});
    kucoin.add_order({"m0", "m0", "BTC-USDT", "sell", "limit", "31000", "0.2", "MARGIN_TRADE"});
    auto margin = build<Client>();
    ASSERT_TRUE(margin) << margin.error().message();
    ASSERT_TRUE(run([&] { return margin->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }));
    // The query KuCoin documents for the margin market's cancel-all.
    const auto documented = support::fixture_json("kucoin/margin/order/cancel-all-by-symbol.params.json");
    // Reads the last request under this path, so no other call that asks for orders may come
    // between the cancel and this line.
    const auto sent = support::query_of(kucoin.requests("/api/v1/orders").back().target);
    EXPECT_EQ(sent.at("tradeType"), support::json_text(documented, "tradeType"));
    EXPECT_EQ(sent.at("symbol"), support::json_text(documented, "symbol"));
    const auto left = kucoin.orders();
    // Fatal on a wrong count, because the next line reads index 0.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, "s0");
    EXPECT_EQ(kucoin.refused_requests(), 0u);
}

}  // namespace
}  // namespace spotmargin_client_test
