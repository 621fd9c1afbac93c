// Binance's recorded answers as records: orders of every type, positions, the order book, the funding rate and
// the balances.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/linear/models/account.h"
#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/models/order_book.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/unified_order.h"

namespace answers_test {
namespace {

namespace json = platform::json;
namespace bm = ri_vevizidav::binance::models;
using namespace ri_vevizidav::binance;
using namespace ri_vevizidav::binance::linear::models;
using namespace zq_core::domain;

// Each row takes the same recorded cancel answer and replaces three members of it, so the trigger
// price of 9300 in the expected stop types comes from the recording and not from the row.
TEST(BinanceOrderRecords, AnswerTextsTable) {
    struct Case {
        std::string type;
        std::string side;
        std::string tif;
        OrderType expected_type;
        TimeInForce expected_tif;
    };
    // The direction of a stop follows from type and side together: a STOP kind triggers the way
    // the order trades, so BUY gives Up and SELL gives Down, and a TAKE_PROFIT kind is the
    // reverse. A trailing stop reads like STOP_MARKET. GTX reads as PostOnly and GTE_GTC as plain
    // GTC; GTD reads as UNKNOWN instead of failing the whole order.
    const std::vector<Case> cases = {
        {"LIMIT", "BUY", "GTX", OrderType::limit(), TimeInForce::PostOnly},
        {"MARKET", "SELL", "GTE_GTC", OrderType::market(), TimeInForce::GTC},
        {"STOP", "BUY", "GTD", OrderType::stop_limit(Direction::Up, 9300), TimeInForce::UNKNOWN},
        {"TAKE_PROFIT", "BUY", "GTC", OrderType::stop_limit(Direction::Down, 9300), TimeInForce::GTC},
        {"STOP_MARKET", "SELL", "GTC", OrderType::stop_market(Direction::Down, 9300), TimeInForce::GTC},
        {"TAKE_PROFIT_MARKET", "SELL", "GTC", OrderType::stop_market(Direction::Up, 9300), TimeInForce::GTC},
        {"TRAILING_STOP_MARKET", "BUY", "GTC", OrderType::stop_market(Direction::Up, 9300), TimeInForce::GTC},
    };
    KN_LOAD_FIXTURE(text, "binance/usdm/order/cancel.response.json");
    for (const auto& c : cases) {
        auto doc = json::from_str<json::Value>(*text);
        (*doc->if_object())["type"] = json::Value(c.type);
        (*doc->if_object())["side"] = json::Value(c.side);
        (*doc->if_object())["timeInForce"] = json::Value(c.tif);
        auto record = read_order<CancelOrderResult>(json::to_string(*doc));
        ASSERT_TRUE(record) << c.type << ": " << record.error().display();
        EXPECT_EQ(record->order_type, c.expected_type) << c.type << c.side;
        EXPECT_EQ(record->time_in_force, c.expected_tif) << c.tif;
        // The written record reads back to itself (the stop kinds in the core's form).
        EXPECT_EQ(read_order<CancelOrderResult>(json::to_string(*record)).value(), *record) << c.type;
    }
}

TEST(BinanceOrderRecords, RecordedAnswersConvert) {
    KN_LOAD_FIXTURE(placed, "binance/usdm/order/new.response.json");
    auto record = read_order<CreateOrderResult>(*placed);
    ASSERT_TRUE(record) << record.error().display();
    auto order = bm::to_unified_order(*record);
    EXPECT_EQ(order.exchange_order_id.value, "22542179");
    EXPECT_EQ(order.client_order_id.value, "testOrder");
    EXPECT_EQ(order.price, 0.0);
    EXPECT_EQ(order.quantity, 10.0);
    EXPECT_EQ(order.is_reduce_only, false);
    EXPECT_EQ(order.exchange, exchanges::BinanceLinear);
    // The unified order keeps the exchange's record whole in orig, so what the answer said stays
    // reachable after the conversion.
    EXPECT_EQ(order.orig, *record);

    KN_LOAD_FIXTURE(amended, "binance/usdm/order/modify.response.json");
    // The second read runs only on failure: gtest evaluates the streamed message only when the
    // check does not hold, so error() is not called on a record that was read.
    EXPECT_TRUE(read_order<ReplaceOrderResult>(*amended)) << read_order<ReplaceOrderResult>(*amended).error().display();
    KN_LOAD_FIXTURE(open, "binance/usdm/order/open-orders.response.json");
    auto orders = read_orders<GetOrderResult>(*open);
    ASSERT_TRUE(orders) << orders.error().display();
    EXPECT_EQ(orders->at(0).order_type, OrderType::stop_market(Direction::Up, 9300));
    // What an open order has filled: "executedQty", "cumQuote", "avgPrice"; the informational ones may be left
    // out, and then say nothing.
    const auto nothing_filled = bm::to_unified_order(orders->at(0));
    EXPECT_EQ(nothing_filled.filled_quantity, 0.0);
    EXPECT_EQ(nothing_filled.filled_value, 0.0);
    EXPECT_EQ(nothing_filled.average_price, 0.0);
    // A copy of the recorded order with amounts that agree: 0.004 at an average of 26000 makes the
    // 104 in "cumQuote".
    GetOrderResult part_filled = orders->at(0);
    part_filled.executed_qty = "0.004";
    part_filled.cum_quote = "104";
    part_filled.avg_price = "26000";
    const auto part = bm::to_unified_order(part_filled);
    EXPECT_EQ(part.filled_quantity, 0.004);
    EXPECT_EQ(part.filled_value, 104.0);
    EXPECT_EQ(part.average_price, 26000.0);
    EXPECT_EQ(part.price, 0.0);  // still the order's own price
    // An empty text stands for a member left out and becomes nullopt, which a caller can tell from
    // the 0.0 of an order that has filled nothing.
    part_filled.cum_quote.clear();
    part_filled.avg_price.clear();
    const auto unstated = bm::to_unified_order(part_filled);
    EXPECT_EQ(unstated.filled_value, std::nullopt);
    EXPECT_EQ(unstated.average_price, std::nullopt);
    // The executed quantity is not one of the optional members: an answer without it fails to
    // read, and the message names the record's field, not the JSON key "executedQty".
    EXPECT_EQ(json::from_str<CreateOrderResult>(R"({"clientOrderId":"a"})").error().message(),
              "missing field `executed_qty`");
}

TEST(BinancePositionsAndMarketData, RecordedAnswersConvert) {
    // The conversions below find the pair by the exchange's symbol in this table, so a symbol
    // without an entry cannot be converted. The rest of the entry keeps its defaults.
    bm::SymbolInfoMap table;
    table["BTCUSDT"].symbol = CurrencyPair("BTC", "USDT");
    KN_LOAD_FIXTURE(risk, "binance/usdm/position/position-risk-v2.response.json");
    auto positions = json::from_str<std::vector<bm::PositionRisk>>(*risk);
    ASSERT_TRUE(positions) << positions.error().display();
    auto closed = bm::into_unified(positions->at(0), exchanges::BinanceLinear, table);
    ASSERT_TRUE(closed) << closed.error().message();
    EXPECT_EQ(closed->position_side, PositionSide::Closed);
    EXPECT_EQ(closed->margin, PositionMargin::Isolated);

    bm::PositionRisk shorted = positions->at(0);
    shorted.position_amount = -0.5;
    shorted.entry_price = 100;
    shorted.margin_type = "cross";
    auto short_position = bm::into_unified(shorted, exchanges::BinanceLinear, table);
    // The sign of the amount gives the side but does not carry over to the margin: 0.5 at 100 is a
    // notional of 50, and the expected margin is a tenth of it, 5.0.
    EXPECT_EQ(short_position->position_side, PositionSide::OneWayShort);
    EXPECT_EQ(short_position->initial_margin, 5.0);
    // The margin type is matched in its exact case: "cross" converts, while "ISOLATED" in capitals
    // becomes an error and not a default.
    shorted.margin_type = "ISOLATED";
    EXPECT_EQ(bm::into_unified(shorted, exchanges::BinanceLinear, table).error().message(),
              "Unknown margin type: ISOLATED");
    // The largest unsigned 64-bit number does not fit a signed 64-bit count. The margin type is
    // set back to a valid one so that its error cannot hide this one; rfind(text, 0) gives 0 only
    // when the message starts with the text.
    shorted.update_time = 18446744073709551615ull;
    shorted.margin_type = "cross";
    EXPECT_EQ(
        bm::into_unified(shorted, exchanges::BinanceLinear, table).error().message().rfind("Invalid updateTime", 0),
        0u);

    KN_LOAD_FIXTURE(depth, "binance/usdm/market/depth.response.json");
    auto book = json::from_str<bm::OrderBookSnapshot>(*depth);
    ASSERT_TRUE(book) << book.error().display();
    // The depth answer as read yields no listed symbol, so the caller has to fill in the one it
    // asked for before converting.
    EXPECT_EQ(bm::into_unified(*book, table, exchanges::BinanceLinear).error().message(), "Symbol not found");
    book->symbol = "BTCUSDT";
    auto unified = bm::into_unified(*book, table, exchanges::BinanceLinear);
    ASSERT_TRUE(unified);
    EXPECT_EQ(unified->asks.at(0).price, 4.000002);
    EXPECT_FALSE(json::from_str<bm::OrderBookSnapshot>(R"({"lastUpdateId":1,"bids":[[1,2]],"asks":[]})"));

    KN_LOAD_FIXTURE(premium, "binance/usdm/market/premium-index.response.json");
    auto rate = json::from_str<FundingRateData>(*premium);
    ASSERT_TRUE(rate);
    EXPECT_EQ(to_unified_funding_rate(*rate, exchanges::BinanceLinear, table)->funding_rate, 0.00038246);
    // With an empty table the same record still reads but does not convert: the pair is looked up,
    // not worked out from the text "BTCUSDT".
    EXPECT_EQ(to_unified_funding_rate(*rate, exchanges::BinanceLinear, {}).error().message(),
              "cannot find symbol info for symbol: BTCUSDT");

    KN_LOAD_FIXTURE(account, "binance/usdm/account/account-v2.response.json");
    auto balance = json::from_str<GetBalanceResult>(*account);
    ASSERT_TRUE(balance) << balance.error().display();
    auto balances = to_unified_balance(std::move(*balance));
    ASSERT_EQ(balances.size(), 1u);
    EXPECT_EQ(balances[0].coin, "USDT");
    EXPECT_EQ(balances[0].available_balance, 23.72469206);
}

}  // namespace
}  // namespace answers_test
