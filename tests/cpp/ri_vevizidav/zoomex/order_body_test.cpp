/*
 * Builds the JSON body of linear orders and the query parameters of inverse ones from an
 * OrderRequest, and compares them with the exact text to be sent. Small hand-made symbol lists
 * supply the lot limits, steps and tick the builders check and cut against. Tests start from one
 * base request and change the fields they are about. Both builders return either the finished
 * fields or a refusal, and body_text folds the linear outcome into one string so that either can
 * be compared directly.
 */
#include "ri_vevizidav/zoomex/rest/order_body.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "zq_core/domain/refused_before_sending.h"

namespace order_body_test {
namespace {

using namespace ri_vevizidav::zoomex::rest;
using namespace zq_core::domain;
namespace json = platform::json;

// The step is finer than the minimum, so cutting by the wrong one is visible: 0.015 would shrink
// to 0.01. The key must equal the joined pair, BTC and USDT, for the lookup to succeed.
LinearSymbolTable btc_usdt() {
    ri_vevizidav::zoomex::models::linear::SymbolInfoResult btc;
    btc.name = "BTCUSDT";
    btc.lot_size_filter.min_trading_quantity = 0.01;
    btc.lot_size_filter.max_trading_quantity = 100;
    btc.lot_size_filter.quantity_step = 0.001;
    return {{"BTCUSDT", btc}};
}

// Fields not set here keep their defaults, which the first limit body below shows as Buy, position
// index 0, not reduce-only and GoodTillCancel. The price is set for market orders too, so a test
// can see that it is left out.
OrderRequest request(OrderType type, double quantity) {
    OrderRequest r;
    r.currency_pair = CurrencyPair("BTC", "USDT");
    r.order_type = type;
    r.quantity = quantity;
    r.price = 16500.5;
    return r;
}

// Returns the body as JSON, or "refused: " and the message. Keys are written in name order, which
// makes a comparison of the whole text stable.
std::string body_text(const OrderRequest& r) {
    const auto body = linear_order_body(r, btc_usdt());
    if (!body) return "refused: " + body.error().message();
    return json::to_string(json::Value(*body));
}

TEST(ZoomexLinearBody, KeysInOrderQuantityCutToTheStepAndPriceOnLimitsOnly) {
    // 0.0159 is 15.9 steps of 0.001 and is cut down to 15, giving 0.015. Rounding to the nearest
    // step would give 0.016, more than was asked for.
    OrderRequest limit = request(OrderType::limit(), 0.0159);
    limit.client_order_id = ClientOrderId("link-1");
    // Extras are accepted in both spellings and sent in one: stopLoss goes out as stop_loss. A
    // name the builder does not know, such as note, is dropped.
    limit.extra_params = ExtraParams{{"take_profit", "17000"}, {"stopLoss", "16000"}, {"note", "x"}};
    EXPECT_EQ(body_text(limit),
              R"({"close_on_trigger":false,"order_link_id":"link-1","order_type":"Limit","position_idx":"0",)"
              R"("price":"16500.5","qty":"0.015","reduce_only":false,"side":"Buy","stop_loss":"16000",)"
              R"("symbol":"BTCUSDT","take_profit":"17000","time_in_force":"GoodTillCancel"})");
    // The minimum 0.01 has fewer decimals than the step: 0.015 stays 0.015. A whole quantity shows no fraction.
    EXPECT_NE(body_text(request(OrderType::market(), 0.015)).find(R"("qty":"0.015")"), std::string::npos);
    const std::string market = body_text(request(OrderType::market(), 2.0));
    EXPECT_NE(market.find(R"("qty":"2")"), std::string::npos) << market;
    EXPECT_EQ(market.find("price"), std::string::npos) << market;
}

TEST(ZoomexLinearBody, LotBoundsAndUnknownPairsAreRefused) {
    // Both bounds are inclusive: exactly 0.01 and exactly 100 pass.
    EXPECT_EQ(body_text(request(OrderType::limit(), 0.01)).find("refused"), std::string::npos);
    EXPECT_EQ(body_text(request(OrderType::limit(), 100)).find("refused"), std::string::npos);
    EXPECT_EQ(body_text(request(OrderType::limit(), 0.00001)),
              "refused: The quantity is invalid: 1e-5, quantity must be within: 0.01, and: 100.0");
    // NaN compares false with every number, so a check written only as "below minimum or above
    // maximum" would let it through. The first 36 characters reach just far enough to show that it
    // was the value refused.
    EXPECT_EQ(body_text(request(OrderType::limit(), std::nan(""))).substr(0, 36),
              "refused: The quantity is invalid: Na");
    OrderRequest other = request(OrderType::limit(), 1);
    other.currency_pair = CurrencyPair("XRP", "USDT");
    EXPECT_TRUE(body_text(other).starts_with("refused: This currency pair is invalid: ")) << body_text(other);
}

TEST(ZoomexLinearBody, PositionIndexAndTimeInForceRows) {
    struct Row {
        OrderSide side;
        bool hedge;
        bool reduce;
        const char* position_idx;
    };
    // The index follows the position acted on, not the side alone. Without hedge mode it is 0.
    // With it, a Buy that opens and a Sell that reduces both act on 1, while a Sell that opens and
    // a Buy that reduces act on 2.
    for (const Row& row : {Row{OrderSide::Buy, false, true, "0"}, Row{OrderSide::Sell, false, false, "0"},
                           Row{OrderSide::Buy, true, false, "1"}, Row{OrderSide::Buy, true, true, "2"},
                           Row{OrderSide::Sell, true, false, "2"}, Row{OrderSide::Sell, true, true, "1"}}) {
        OrderRequest r = request(OrderType::limit(), 1);
        r.side = row.side;
        r.hedge_mode = row.hedge;
        r.reduce_only = row.reduce;
        const auto body = linear_order_body(r, btc_usdt());
        ASSERT_TRUE(body);
        EXPECT_EQ(*body->at("position_idx").if_string(), row.position_idx);
    }
    struct Tif {
        OrderType type;
        TimeInForce tif;
        bool post_only;
        const char* sent;  // nullptr: no time_in_force
    };
    // Order type is decided first, then post-only, then the requested value. A market order goes
    // out as ImmediateOrCancel even when post-only is set, and a post-only limit overrides FOK. A
    // stop-market order keeps its GTC, so the market rule must not be widened to it.
    const Tif rows[] = {
        {OrderType::limit(), TimeInForce::FOK, true, "PostOnly"},
        {OrderType::market(), TimeInForce::GTC, true, "ImmediateOrCancel"},
        {OrderType::limit(), TimeInForce::IOC, false, "ImmediateOrCancel"},
        {OrderType::limit(), TimeInForce::FOK, false, "FillOrKill"},
        {OrderType::limit(), TimeInForce::PostOnly, false, "PostOnly"},
        {OrderType::stop_market(Direction::Up, 1), TimeInForce::GTC, false, "GoodTillCancel"},
        {OrderType::limit(), TimeInForce::UNKNOWN, false, nullptr},
    };
    for (const Tif& row : rows) {
        OrderRequest r = request(row.type, 1);
        r.time_in_force = row.tif;
        r.post_only = row.post_only;
        const auto body = linear_order_body(r, btc_usdt());
        ASSERT_TRUE(body);
        const auto found = body->find("time_in_force");
        // An unknown time in force has to leave the key out altogether; a null or empty value
        // would still be sent.
        if (row.sent == nullptr) {
            EXPECT_EQ(found, body->end());
        } else {
            ASSERT_NE(found, body->end());
            EXPECT_EQ(*found->second.if_string(), row.sent);
        }
    }
}

// The tick is text, unlike the lot numbers, so it can fail to read and a test can pass one that
// does. The maximum is left unset.
std::vector<ri_vevizidav::zoomex::models::inverse::SymbolInfoResult> btc_usd(std::string tick = "0.5") {
    ri_vevizidav::zoomex::models::inverse::SymbolInfoResult btc;
    btc.name = "BTCUSD";
    btc.price_filter.tick_size = std::move(tick);
    btc.lot_size_filter.min_trading_quantity = 1;
    btc.lot_size_filter.quantity_step = 1;
    return {btc};
}

TEST(ZoomexInverseQuery, CheckedAndCutReduceOnlyAndClientIdCarried) {
    OrderRequest r = request(OrderType::market(), 12.7);
    r.currency_pair = CurrencyPair("BTC", "USD");
    r.price = 0;
    r.time_in_force = TimeInForce::IOC;
    r.reduce_only = true;
    r.client_order_id = ClientOrderId("link-2");
    r.extra_params = ExtraParams{{"close_on_trigger", "true"}, {"position_idx", "1"}, {"takeProfit", "20000"}};
    // Here 12.7 is cut to 12 by the step of 1, and a market order still carries its price, "0",
    // unlike the linear body. IOC keeps its short name. Of the extras, position_idx and takeProfit
    // get through, but close_on_trigger stays "false".
    const ri_vevizidav::zoomex::QueryParams expected{{"close_on_trigger", "false"},
                                                     {"order_link_id", "link-2"},
                                                     {"order_type", "Market"},
                                                     {"position_idx", "1"},
                                                     {"price", "0"},
                                                     {"qty", "12"},
                                                     {"reduce_only", "true"},
                                                     {"side", "Buy"},
                                                     {"symbol", "BTCUSD"},
                                                     {"take_profit", "20000"},
                                                     {"time_in_force", "IOC"}};
    EXPECT_EQ(inverse_order_params(r, btc_usd()), expected);
    r.reduce_only = false;
    r.extra_params = ExtraParams{{"reduce_only", "true"}};
    EXPECT_EQ(inverse_order_params(r, btc_usd())->at("reduce_only"), "true");  // the extra wins

    // The price cut to the tick; a maximum the list leaves out bounds nothing; a tick that does not read refuses.
    r.order_type = OrderType::limit();
    // 26000.74 is 52001.48 ticks of 0.5; cut to 52001 ticks it becomes 26000.5.
    r.price = 26000.74;
    r.quantity = 5000000;
    EXPECT_EQ(inverse_order_params(r, btc_usd())->at("price"), "26000.5");
    EXPECT_EQ(inverse_order_params(r, btc_usd())->at("qty"), "5000000");
    const auto unreadable = inverse_order_params(r, btc_usd("half"));
    ASSERT_FALSE(unreadable);
    // The error must carry this mark so that a caller can tell an order that never left from one
    // whose outcome is unknown.
    EXPECT_TRUE(is_refused_before_sending(unreadable.error()));
    EXPECT_TRUE(unreadable.error().message().starts_with("The tick size of BTCUSD does not read: "))
        << unreadable.error().message();
}

}  // namespace
}  // namespace order_body_test
