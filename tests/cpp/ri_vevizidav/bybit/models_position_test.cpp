// Bybit's recorded v5 position answers (REST list and private stream) read into the Bybit records, and the
// reading rules that decide whether an answer is taken or refused.

#include <gtest/gtest.h>

#include <string>

#include "ri_vevizidav/bybit/models/position.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models_reading.h"

namespace ri_vevizidav::bybit::models {
namespace models_position_test {
namespace {

// Covers two position records that differ in strictness. The one in the REST list refuses an
// answer when a needed field such as markPrice is missing or has the wrong JSON type. The one from
// the private stream insists on little and lets other unreadable values pass as absent. Both tests
// read a recorded message first, then change valid JSON by text replacement and read it again, so
// a failure points to the changed place.
TEST(BybitRecords, PositionList) {
    LOAD_BYBIT(body, "position/list.inverse.response.json");
    const auto positions = read_ok<Response<GetPositionResult>>(*body).result;
    EXPECT_EQ(positions.category, "inverse");
    // Stops the test on an empty list, because the reference below needs a first element.
    ASSERT_EQ(positions.list.size(), 1u);
    const PositionInfo& p = positions.list[0];
    EXPECT_EQ(p.position_index, 0);  // "positionIdx"
    EXPECT_EQ(p.symbol, "BTCUSD");
    EXPECT_EQ(p.side, "Sell");
    EXPECT_EQ(p.size, 300.0);
    EXPECT_EQ(p.average_entry_price, 27464.50441675);  // "avgPrice"
    EXPECT_EQ(p.leverage, 10.0);
    EXPECT_EQ(p.liquidation_price, std::nullopt);  // "liqPrice": ""
    EXPECT_EQ(p.bankruptcy_price, 999999.0);       // "bustPrice"
    EXPECT_EQ(p.position_im, 0.00010923);          // "positionIM"
    EXPECT_EQ(p.auto_add_margin, 1);
    EXPECT_EQ(p.updated_time, 1697673600012u);
    EXPECT_EQ(p.position_status, "Normal");

    // Works on a copy, so the cases do not affect one another. A search text that is not in the
    // recorded answer makes replace throw.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = *body;
        return text.replace(text.find(from), from.size(), to);
    };
    using R = Response<GetPositionResult>;
    // Both spellings fill the same field, so an object holding the two is refused, and the message
    // names positionIndex whichever spelling was sent.
    EXPECT_EQ(read_error<R>(with(R"("positionIdx": 0,)", R"("positionIdx": 0, "positionIndex": 0,)")),
              "duplicate field `positionIndex`");
    EXPECT_EQ(read_error<R>(with(R"("markPrice": "28224.50",)", "")), "missing field `markPrice`");
    // Unlike the instrument filters, this record takes the price only as text, so the same value
    // without quotes is refused.
    EXPECT_NE(read_error<R>(with(R"("markPrice": "28224.50",)", R"("markPrice": 28224.5,)")), "(read)");
    // An empty size is refused, whereas an empty liqPrice above reads as no value.
    EXPECT_NE(read_error<R>(with(R"("size": "300",)", R"("size": "",)")), "(read)");
    EXPECT_EQ(read_ok<R>(with(R"("autoAddMargin": 1,)", "")).result.list[0].auto_add_margin, std::nullopt);
    // The field may be left out, but a value that is present must fit: 256 is the first number
    // that needs more than eight bits.
    EXPECT_NE(read_error<R>(with(R"("autoAddMargin": 1,)", R"("autoAddMargin": 256,)")), "(read)");
}

TEST(BybitRecords, StreamPosition) {
    LOAD_BYBIT(body, "ws/private/position.push.json");
    using Message = PrivateWsResponse<Position>;
    const Message message = read_ok<Message>(*body);
    EXPECT_EQ(message.topic, "position");
    EXPECT_EQ(message.creation_time, 1697682317044u);
    ASSERT_EQ(message.data.size(), 1u);
    const Position& p = message.data[0];
    EXPECT_EQ(p.position_index, 2);
    // An empty side is a value in its own right and is kept, not refused.
    EXPECT_EQ(p.side, "");
    EXPECT_EQ(p.leverage, 10.0);
    EXPECT_EQ(p.position_im, 0.0);
    EXPECT_EQ(p.liquidation_price, 0.0);
    EXPECT_EQ(p.bankruptcy_price, std::nullopt);
    EXPECT_EQ(p.cum_realised_pnl, -25.06579337);
    EXPECT_EQ(p.updated_time, 1697682317038u);
    EXPECT_TRUE(p.is_linear());
    EXPECT_FALSE(p.is_inverse());

    // The object is left open on purpose: a case adds "}" alone, or a comma, more keys and then
    // the brace.
    const std::string base = R"({"positionIdx":0,"tradeMode":0,"riskId":1,"symbol":"BTCUSDT","side":"Buy","size":"1",)"
                             R"("entryPrice":"2","markPrice":"3","positionValue":"2","positionIM":"","positionMM":"",)"
                             R"("unrealisedPnl":"0","cumRealisedPnl":"0","createdTime":"1","updatedTime":"2",)"
                             R"("tpslMode":"Full","positionStatus":"Normal")";
    const Position minimal = read_ok<Position>(base + "}");
    EXPECT_EQ(minimal.leverage, std::nullopt);
    EXPECT_EQ(minimal.take_profit, std::nullopt);
    EXPECT_EQ(minimal.category, std::nullopt);
    // With no category given, the position counts as linear.
    EXPECT_TRUE(minimal.is_linear());
    EXPECT_EQ(read_ok<Position>(base + R"(,"takeProfit":"1,000.5"})").take_profit, 1000.5);
    EXPECT_EQ(read_ok<Position>(base + R"(,"takeProfit":1.5})").take_profit, 1.5);
    // The category is compared by exact case, so "Linear" is not linear. A category that is
    // present but unmatched does not fall back to the default for an absent one.
    EXPECT_EQ(read_ok<Position>(base + R"(,"category":"Linear"})").is_linear(), false);
    EXPECT_EQ(read_ok<Position>(base + R"(,"positionIndex":1})").position_index, 0);  // given twice: absent
    // Numbers read from a JSON number or its text alike.
    std::string text_risk = base;
    // The count of 10 is the length of the text searched for, "riskId":1 with its quotes, and must
    // change along with it.
    text_risk.replace(text_risk.find(R"("riskId":1)"), 10, R"("riskId":"7")");
    EXPECT_EQ(read_ok<Position>(text_risk + "}").risk_id, 7u);
    std::string numeric_size = base;
    numeric_size.replace(numeric_size.find(R"("size":"1")"), 10, R"("size":0.01)");
    EXPECT_EQ(read_ok<Position>(numeric_size + "}").size, 0.01);
    // One key left out, or holding a value that does not read: only the symbol, side and size are needed; every
    // other key reads as absent.
    struct Case {
        // The text to cut from the base object, including its trailing comma, so that removing it
        // leaves valid JSON.
        const char* key;
        // The exact message expected, or null when the position must still read.
        const char* refusal;
        const char* value = "";  // the key's replacement (none: left out)
    };
    // The first five rows swap in a value of the wrong form; the others drop the key. For a needed
    // key the two fail differently: size gives a parsing error when it is "one" and a
    // missing-field error when it is gone.
    const Case left_out[] = {
        {R"("size":"1",)", "error while parsing a float", R"("size":"one",)"},
        {R"("side":"Buy",)", "invalid type: integer `1`, expected a string", R"("side":1,)"},
        {R"("positionIdx":0,)", nullptr, R"("positionIdx":"0",)"},
        {R"("markPrice":"3",)", nullptr, R"("markPrice":{},)"},
        {R"("createdTime":"1",)", nullptr, R"("createdTime":"yesterday",)"},
        {R"("symbol":"BTCUSDT",)", "missing field `symbol`"},
        {R"("side":"Buy",)", "missing field `side`"},
        {R"("size":"1",)", "missing field `size`"},
        {R"("markPrice":"3",)", nullptr},
        {R"("entryPrice":"2",)", nullptr},
        {R"("positionIM":"",)", nullptr},
        {R"("positionIdx":0,)", nullptr},
        {R"("tradeMode":0,)", nullptr},
        {R"("riskId":1,)", nullptr},
        {R"("positionValue":"2",)", nullptr},
        {R"("unrealisedPnl":"0",)", nullptr},
        {R"("cumRealisedPnl":"0",)", nullptr},
        {R"("createdTime":"1",)", nullptr},
        {R"("updatedTime":"2",)", nullptr},
        {R"("tpslMode":"Full",)", nullptr},
    };
    for (const auto& [key, refusal, value] : left_out) {
        // The extra last key closes the object and shares the text with the case, so every row's
        // key is followed by something.
        std::string text = base + R"(,"end":0})";
        text.replace(text.find(key), std::string_view(key).size(), value);
        if (refusal != nullptr) {
            EXPECT_EQ(read_error<Position>(text), refusal) << key;
            // A refused text yields no record, so the field checks below do not apply to it.
            continue;
        }
        const Position read = read_ok<Position>(text);
        // Losing one optional key must not disturb the needed fields, so symbol and size are
        // checked again for each row that reads.
        EXPECT_EQ(read.symbol, "BTCUSDT") << key;
        EXPECT_EQ(read.size, 1.0) << key;
    }
    std::string timeless = base + "}";
    const std::string_view update_time = R"("updatedTime":"2",)";
    timeless.erase(timeless.find(update_time), update_time.size());
    // A missing time stays distinguishable from a time of zero, since it reads as no value.
    EXPECT_EQ(read_ok<Position>(timeless).updated_time, std::nullopt);
    EXPECT_EQ(read_ok<Position>(base + "}").mark_price, 3.0);
}

}  // namespace
}  // namespace models_position_test
}  // namespace ri_vevizidav::bybit::models
