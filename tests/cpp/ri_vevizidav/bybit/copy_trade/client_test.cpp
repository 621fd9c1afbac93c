#include "ri_vevizidav/bybit/copy_trade/rest/client.h"

#include <gtest/gtest.h>

#include "ri_vevizidav/bybit/client_fixture.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/unified_order.h"

namespace copy_trade_client_test {
namespace {

using namespace ri_vevizidav::bybit::copy_trade::rest;
using namespace zq_core::domain;
using support::BybitFailure;

// These are the steps of a placement in the order they are sent: one list request, one close for
// each order being reduced, then at most one create.
constexpr std::string_view list_path = "/contract/v3/private/copytrading/order/list";
constexpr std::string_view close_path = "/contract/v3/private/copytrading/order/close";
constexpr std::string_view create_path = "/contract/v3/private/copytrading/order/create";

// The price is set even though the type is market. The expected market bodies carry no price, and
// the retry test later turns the same request into a limit order, where 30000 does go out.
OrderRequest market_order(OrderSide side, double qty, std::string base = "BTC") {
    OrderRequest r;
    r.currency_pair = CurrencyPair(std::move(base), "USDT");
    r.side = side;
    r.order_type = OrderType::market();
    r.quantity = qty;
    r.price = 30000;
    return r;
}

class CopyTradeClientTest : public BybitClientTest<Client> {
protected:
    // The paths of the requests after the client was built, in order.
    std::vector<std::string> paths_since(std::size_t first) const {
        // The argument is a request count taken earlier, so it is also the index of the first
        // request to report; if nothing was sent since then, the result is empty.
        std::vector<std::string> out;
        const auto all = bybit.requests();
        for (std::size_t i = first; i < all.size(); ++i) out.push_back(all[i].target);
        return out;
    }
};

// The first build fetches the symbol list and leaves it in the cache; the second one finds it
// there, so the request count must stay at 1.
TEST_F(CopyTradeClientTest, BuildsFromTheSymbolListOnceThroughTheCache) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    EXPECT_EQ(client->client_id(), "bybit-v3");
    ASSERT_EQ(bybit.requests().size(), 1u);
    EXPECT_EQ(bybit.requests()[0].target, "/contract/v3/public/copytrading/symbol/list");
    EXPECT_EQ(header_of(bybit.requests()[0], "X-BAPI-RECV-WINDOW"), "15000");
    // The key is made of the client id, the endpoint kind, the host and the name of the data, so a
    // change to any of them means a new fetch.
    EXPECT_TRUE(cache->get("bybit-v3-rest_api.bybit.com_symbol_info").value().has_value());
    auto again = build();
    ASSERT_TRUE(again);
    EXPECT_EQ(bybit.requests().size(), 1u);
    // The lookup uses the second client, which sent no request, so these values also show that the
    // cached copy can be read back.
    auto found = again->find_symbol_info(CurrencyPair("ETH", "USDT"));
    ASSERT_TRUE(found);
    const UnifiedSymbolInfo& info = found->at("ETHUSDT");
    EXPECT_EQ(info.exchange, exchanges::BybitLinear);
    EXPECT_EQ(info.quantity_precision, 2);
    EXPECT_EQ(info.min_amount, 1.0);
    EXPECT_EQ(again->find_symbol_info(CurrencyPair("ABC", "XYZ")).error().message(),
              "Unable to find symbol info for ABCXYZ");
}

// A placement closes only what it reduces: the filled opening orders of its symbol on the other side.
TEST_F(CopyTradeClientTest, PlacementNetsAgainstTheFilledOpeningOrdersItReduces) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    // The status defaults to a filled opening order, the kind that a placement on the other side
    // closes; a row names a status only when that is its point.
    struct Open {
        std::string symbol, side, qty, status = "OpenOrderFilled";
    };
    struct Case {
        std::string name;
        std::vector<Open> open;
        OrderRequest request;
        std::size_t closes;
        std::optional<std::string> qty;  // sent; none: nothing created ("ClosePosition")
    };
    // Take "opposite side": a sell of 1.5 meets a filled buy of 1, so one close is sent and 1.5 -
    // 1 = 0.5 is created. In "precision", 0.1 + 0.2 as doubles is slightly more than 0.3; a plain
    // comparison would take that for closing too much, but the row expects an exact close with
    // nothing created.
    const std::vector<Case> cases = {
        {"same side", {{"BTCUSDT", "Buy", "1"}}, market_order(OrderSide::Buy, 0.5), 0, "0.5"},
        {"opposite side", {{"BTCUSDT", "Buy", "1"}}, market_order(OrderSide::Sell, 1.5), 1, "0.5"},
        {"other symbol", {{"ETHUSDT", "Sell", "1"}}, market_order(OrderSide::Buy, 0.5), 0, "0.5"},
        {"not filled", {{"BTCUSDT", "Buy", "1", "New"}}, market_order(OrderSide::Sell, 0.5), 0, "0.5"},
        {"status in any case",
         {{"BTCUSDT", "Buy", "0.2", "openorderFILLED"}},
         market_order(OrderSide::Sell, 0.5),
         1,
         "0.3"},
        {"exact close",
         {{"BTCUSDT", "Buy", "0.4"}, {"BTCUSDT", "Buy", "0.6"}},
         market_order(OrderSide::Sell, 1.0),
         2,
         std::nullopt},
        {"precision",
         {{"BTCUSDT", "Sell", "0.1"}, {"BTCUSDT", "Sell", "0.2"}},
         market_order(OrderSide::Buy, 0.3),
         2,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Orders left from the previous case would be netted against this one and change its
        // closes and quantity.
        bybit.clear_orders();
        std::vector<std::string> ids;
        for (const auto& o : c.open) ids.push_back(bybit.add_copy_trade_order(o.symbol, o.side, o.qty, o.status));
        // Taken just before the placement, so that the path check sees only the requests of this
        // case.
        const std::size_t first = bybit.requests().size();
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        std::vector<std::string> expected = {std::string(list_path)};
        for (std::size_t i = 0; i < c.closes; ++i) expected.emplace_back(close_path);
        if (c.qty) expected.emplace_back(create_path);
        EXPECT_EQ(paths_since(first), expected);
        const auto closes = bybit.requests(close_path);
        // Indexing from the end skips the closes of earlier cases: with four recorded and two
        // expected, entries 2 and 3 are read. They must follow the order in which the orders were
        // planted.
        for (std::size_t i = 0; i < c.closes; ++i) {
            // The symbol is fixed because each row that expects a close uses BTCUSDT; a closing
            // row for another pair would need it taken from the case.
            EXPECT_EQ(closes[closes.size() - c.closes + i].body,
                      R"({"parentOrderId":")" + ids[i] + R"(","symbol":"BTCUSDT"})");
        }
        if (c.qty) {
            const std::string side = c.request.side == OrderSide::Buy ? "Buy" : "Sell";
            EXPECT_EQ(bybit.requests(create_path).back().body, R"({"orderType":"Market","qty":")" + *c.qty +
                                                                   R"(","side":")" + side + R"(","symbol":")" +
                                                                   c.request.currency_pair.to_symbol() + R"("})");
            // The result reports the quantity asked for, not the one sent: 1.5 in "opposite side",
            // although the create request carries 0.5.
            EXPECT_EQ(placed->quantity, c.request.quantity);
        } else {
            // With no create request there is no new order to name, so both ids carry this marker
            // instead.
            EXPECT_EQ(placed->exchange_order_id, ExchangeOrderId("ClosePosition"));
            EXPECT_EQ(placed->client_order_id, ClientOrderId("ClosePosition"));
        }
    }
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

// Closes cannot be undone, so a placement has to be judged completely before the first one is
// sent.
TEST_F(CopyTradeClientTest, ABadPlacementClosesAndCreatesNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_copy_trade_order("BTCUSDT", "Buy", "2");
    // Starts from a valid sell of 1 and changes one thing, so the message can only come from that
    // change.
    auto with = [](auto change) {
        OrderRequest r = market_order(OrderSide::Sell, 1);
        change(r);
        return r;
    };
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {with([](OrderRequest& r) { r.hedge_mode = true; }), "Currently copy trade not support hedge mode"},
        {with([](OrderRequest& r) { r.currency_pair = CurrencyPair("DOT", "USDT"); }),
         R"(This currency pair is invalid: CurrencyPair { base: "DOT", quote: "USDT" })"},
        {with([](OrderRequest& r) { r.quantity = 0.0005; }),
         "The quantity is invalid: 0.0005, quantity must be within: 0.001, and: 100.0"},
        {with([](OrderRequest& r) { r.order_type = OrderType::stop_market(Direction::Up, 31000); }),
         "Invalid order type: StopMarket"},
        {with([](OrderRequest& r) { r.order_type = OrderType::limit_maker(); }), "Invalid order type: LimitMaker"},
        {with([](OrderRequest& r) {
             r.extra_params = ExtraParams{{"takeProfit", "abc"}};
         }),
         R"(Unable to parse takeProfit value: "abc", error: invalid float literal)"},
        {with([](OrderRequest& r) {
             // Unlike "abc", this text does read as a float, so it gets past parsing and is
             // refused by the separate check for finite values.
             r.extra_params = ExtraParams{{"stopLoss", "inf"}};
         }),
         R"(Unable to parse stopLoss value: "inf", error: value must be a finite number)"},
        // The filled buy of 2 would be closed whole: more than the sell of 1 reduces.
        {market_order(OrderSide::Sell, 1),
         "Closed position qty is larger than input quantity so invalid qty, input_qty: 1.0, closed_position_qty:2.0"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
    }
    EXPECT_EQ(bybit.requests(list_path).size(), 1u);  // only the over-close needed the list
    // The over-close is found by comparing totals, 2 against 1, before any close goes out, so the
    // planted order is still there at the end.
    EXPECT_TRUE(bybit.requests(close_path).empty());
    EXPECT_TRUE(bybit.requests(create_path).empty());
    EXPECT_EQ(bybit.copy_trade_order_count(), 1u);
}

TEST_F(CopyTradeClientTest, ACloseFailingMidwayStopsThePlacement) {
    auto client = build();
    ASSERT_TRUE(client);
    bybit.add_copy_trade_order("BTCUSDT", "Buy", "0.4");
    bybit.add_copy_trade_order("BTCUSDT", "Buy", "0.6");
    // Lets one close through and fails the next, which leaves the account half way: the 0.4 order
    // is closed and the 0.6 order is still open.
    bybit.fail_next(std::string(close_path), BybitFailure{.ret_code = 10016, .ret_msg = "server error", .after = 1});
    OrderRequest r = market_order(OrderSide::Sell, 1.5);
    r.client_order_id = ClientOrderId("c-1");
    r.extra_params = ExtraParams{{"Referer", "broker-7"}};
    auto placed = run([&] { return client->place_order(r); });
    ASSERT_FALSE(placed);
    EXPECT_NE(placed.error().message().find("server error"), std::string::npos);
    EXPECT_EQ(bybit.requests(close_path).size(), 2u);
    EXPECT_TRUE(bybit.requests(create_path).empty());
    EXPECT_EQ(bybit.copy_trade_order_count(), 1u);  // the first close was made

    // The retry closes the rest and opens what is left, with the caller's extras.
    r.order_type = OrderType::limit();
    // Only the 0.6 order is left to close, so 0.9 - 0.6 = 0.3 is created. As doubles the
    // difference is slightly above 0.3, so the text sent also depends on rounding to the symbol's
    // precision.
    r.quantity = 0.9;
    // The extras take different routes: Referer becomes a header and stays out of the body,
    // takeProfit is parsed and written back as 31000.5, and tpTriggerBy is passed on as it is.
    r.extra_params = ExtraParams{{"Referer", "broker-7"}, {"takeProfit", "31000.50"}, {"tpTriggerBy", "MarkPrice"}};
    auto retried = run([&] { return client->place_order(r); });
    ASSERT_TRUE(retried) << retried.error().message();
    const auto created = bybit.requests(create_path);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].body, R"({"orderLinkId":"c-1","orderType":"Limit","price":"30000","qty":"0.3","side":"Sell",)"
                               R"("symbol":"BTCUSDT","takeProfit":"31000.5","tpTriggerBy":"MarkPrice"})");
    EXPECT_EQ(header_of(created[0], "Referer"), "broker-7");
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

TEST_F(CopyTradeClientTest, OrdersPositionsBalanceAndRefusals) {
    auto client = build();
    ASSERT_TRUE(client);
    const std::string id = bybit.add_copy_trade_order("ETHUSDT", "Sell", "3", "New");
    auto orders = run([&] { return client->get_open_orders(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(orders) << orders.error().message();
    ASSERT_EQ(orders->size(), 1u);  // every symbol: the arguments are not read
    EXPECT_EQ((*orders)[0].symbol, "ETHUSDT");
    EXPECT_EQ((*orders)[0].side, OrderSide::Sell);
    EXPECT_EQ((*orders)[0].quantity, 3.0);
    EXPECT_EQ((*orders)[0].exchange, exchanges::BybitLinear);
    // Equality with the bare path shows that no query string was added for the pair given.
    EXPECT_EQ(bybit.requests(list_path).back().target, list_path);

    CancelOrderRequest cancel{CurrencyPair("ETH", "USDT"), ExchangeOrderId(id), std::nullopt};
    auto cancelled = run([&] { return client->cancel_order(cancel); });
    ASSERT_TRUE(cancelled) << cancelled.error().message();
    // A cancel result is labelled BybitCopyTrade, while the open orders above are labelled
    // BybitLinear; code that matches on the exchange sees both.
    EXPECT_EQ(cancelled->exchange, exchanges::BybitCopyTrade);
    EXPECT_EQ(bybit.requests("/contract/v3/private/copytrading/order/cancel")[0].body,
              R"({"orderId":")" + id + R"(","symbol":"ETHUSDT"})");

    auto positions = run([&] { return client->get_open_positions(CurrencyPair("BTC", "USDT"), std::nullopt); });
    ASSERT_TRUE(positions) << positions.error().message();
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_EQ((*positions)[0].symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ((*positions)[0].position_side, PositionSide::OneWayLong);
    EXPECT_EQ((*positions)[0].initial_margin, 300.0);
    EXPECT_EQ((*positions)[0].liquidation_price, 0.0);
    EXPECT_EQ((*positions)[0].exchange, exchanges::BybitCopyTrade);
    // Here, unlike in the order list, the pair is read and sent as a filter.
    EXPECT_EQ(bybit.requests("/contract/v3/private/copytrading/position/list")[0].target,
              "/contract/v3/private/copytrading/position/list?symbol=BTCUSDT");

    auto balances = run([&] { return client->get_account_balance(std::nullopt, std::nullopt); });
    ASSERT_TRUE(balances) << balances.error().message();
    ASSERT_EQ(balances->size(), 1u);
    EXPECT_EQ((*balances)[0].wallet_balance, 1000.5);
    EXPECT_EQ((*balances)[0].available_balance, 90.0);

    // The calls below are refused inside the client, so the count must not move. That is also why
    // an empty replace request is enough.
    const std::size_t sent = bybit.requests().size();
    EXPECT_EQ(
        run([&] { return client->cancel_all_orders(CurrencyPair("BTC", "USDT"), std::nullopt); }).error().message(),
        "BybitCopyTrade has yet to implement cancel_all_orders");
    EXPECT_EQ(run([&] { return client->replace_order(ReplaceOrderRequest{}); }).error().message(),
              "BybitCopyTrade does not support replace_order");
    EXPECT_EQ(run([&] { return client->get_funding_rate(CurrencyPair("BTC", "USDT")); }).error().message(),
              "BybitCopyTrade has yet to implement get_funding_rate");
    EXPECT_EQ(bybit.requests().size(), sent);
    EXPECT_EQ(bybit.refused_requests(), 0u);
}

}  // namespace
}  // namespace copy_trade_client_test
