// Bybit's recorded v5 order answers read into the Bybit records, and the reading rules that decide whether an
// answer is taken or refused.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/batch.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models_reading.h"

namespace ri_vevizidav::bybit::models {
namespace models_test {
namespace {

namespace json = platform::json;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

// read_ok reports a failed read without stopping the test and hands back an empty record, so one
// bad answer shows up as several failures: the read error first, then the values compared with
// defaults.
TEST(BybitRecords, OrderAnswers) {
    LOAD_BYBIT(create, "order/create.response.json");
    const auto placed = read_ok<Response<CreateOrderResult>>(*create);
    EXPECT_EQ(placed.ret_code, 0);
    EXPECT_EQ(placed.ret_msg, "OK");
    // The members are given in declaration order, the exchange's order id before the client's own.
    // Swapped ids would fail here, as the two texts differ.
    EXPECT_EQ(placed.result, (CreateOrderResult{"1321003749386327552", "spot-test-postonly"}));
    EXPECT_TRUE(placed.ret_ext_info.empty());
    EXPECT_EQ(placed.time, 1672211918471u);

    LOAD_BYBIT(amend, "order/amend.response.json");
    EXPECT_FALSE(read_ok<Response<ReplaceOrderResult>>(*amend).result.order_id.empty());
    LOAD_BYBIT(cancel, "order/cancel.response.json");
    EXPECT_FALSE(read_ok<Response<CancelOrderResult>>(*cancel).result.order_id.empty());

    LOAD_BYBIT(realtime, "order/realtime.response.json");
    // The result is moved into a local of its own, so the reference to the list entry below stays
    // valid after the temporary envelope is gone.
    const auto orders = read_ok<Response<GetOrderResult>>(*realtime).result;
    EXPECT_EQ(orders.category, "linear");
    // The cursor is kept percent-encoded as it was received: %3D is not turned into an equals
    // sign.
    EXPECT_EQ(orders.next_page_cursor, "page_args%3Dfd4300ae-7847-404e-b947-b46980a4d140%26symbol%3D6%26");
    ASSERT_EQ(orders.list.size(), 1u);
    const GetOrderData& order = orders.list[0];
    EXPECT_EQ(order.order_id, "fd4300ae-7847-404e-b947-b46980a4d140");
    EXPECT_EQ(order.order_link_id, "test-000005");
    EXPECT_EQ(order.price, 1600.0);
    EXPECT_EQ(order.qty, 0.1);
    EXPECT_EQ(order.side, OrderSide::Buy);
    EXPECT_EQ(order.position_idx, 1u);
    // The answer has "0" here, which is a real zero. The empty texts of the next two members read
    // as nullopt, so an average price of zero and an unknown figure stay distinct.
    EXPECT_EQ(order.avg_price, 0.0);
    EXPECT_EQ(order.order_iv, std::nullopt);               // ""
    EXPECT_EQ(order.last_price_on_created, std::nullopt);  // ""
    EXPECT_EQ(order.time_in_force, TimeInForce::GTC);
    EXPECT_EQ(order.order_type, OrderType::limit());
    EXPECT_EQ(order.take_profit, 2500.0);
    EXPECT_FALSE(order.reduce_only);
    EXPECT_EQ(order.created_time, 1684738540559u);
}

// Changes one member of the recorded order at a time. This answer is read more strictly than the
// order stream: a bad entry refuses the whole answer instead of being set aside.
TEST(BybitRecords, OrderEntryRules) {
    LOAD_BYBIT(realtime, "order/realtime.response.json");
    // Copies the recording and replaces the first match. When the text is not found, the
    // expectation names it and std::string::replace then throws, which ends the test.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = *realtime;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    using R = Response<GetOrderResult>;
    // Only the first 13 characters are compared, the length of "invalid type:", because the rest
    // describes the value that was found.
    EXPECT_EQ(read_error<R>(with(R"("avgPrice": "0",)", R"("avgPrice": null,)")).substr(0, 13), "invalid type:");
    EXPECT_EQ(read_error<R>(with(R"("avgPrice": "0",)", "")), "missing field `avgPrice`");
    // For this figure "UNKNOWN" and null both mean no value. The key itself is still required, as
    // the removal two lines below shows.
    EXPECT_EQ(read_ok<R>(with(R"("orderIv": "",)", R"("orderIv": "UNKNOWN",)")).result.list[0].order_iv, std::nullopt);
    EXPECT_EQ(read_ok<R>(with(R"("orderIv": "",)", R"("orderIv": null,)")).result.list[0].order_iv, std::nullopt);
    EXPECT_EQ(read_error<R>(with(R"("orderIv": "",)", "")), "missing field `orderIv`");
    // A time of "INF" becomes the largest unsigned 64-bit value instead of an error, so it sorts
    // after all real times.
    EXPECT_EQ(
        read_ok<R>(with(R"("createdTime": "1684738540559")", R"("createdTime": "INF")")).result.list[0].created_time,
        std::numeric_limits<std::uint64_t>::max());
    // read_error returns "(read)" on success, so this form means refused, with no claim about the
    // wording. The order stream reads a position index sent as text as absent, while here it fails
    // the answer.
    EXPECT_NE(read_error<R>(with(R"("positionIdx": 1,)", R"("positionIdx": "1",)")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("reduceOnly": false,)", R"("reduceOnly": "false",)")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("orderType": "Limit",)", R"("orderType": "StopMarket",)")), "(read)");
    // Both copies hold the same value and the entry is refused all the same: the repetition
    // counts, not a contradiction.
    EXPECT_EQ(read_error<R>(
                  with(R"("orderId": "fd4300ae-7847-404e-b947-b46980a4d140",)", R"("orderId": "a", "orderId": "a",)")),
              "duplicate field `orderId`");
}

TEST(BybitRecords, Envelope) {
    using R = Response<CreateOrderResult>;
    // The inner result stays valid throughout, so a refusal of a built body can only come from the
    // envelope members that vary.
    const std::string result = R"({"orderId":"1","orderLinkId":"c"})";
    // The arguments are pasted in as raw JSON, not as values: passing 0 gives a number, while
    // passing it with its own quotes gives a text.
    auto body = [&](const std::string& code, const std::string& ext, const std::string& time) {
        return R"({"retCode":)" + code + R"(,"retMsg":"OK","result":)" + result + R"(,"retExtInfo":)" + ext +
               R"(,"time":)" + time + "}";
    };
    // The smallest signed 32-bit code and the largest unsigned 64-bit time are both accepted. The
    // next line goes one past the upper limit of the code, 2147483647, and is refused.
    EXPECT_EQ(read_ok<R>(body("-2147483648", "{}", "18446744073709551615")).ret_code, INT32_MIN);
    EXPECT_NE(read_error<R>(body("2147483648", "{}", "0")), "(read)");
    EXPECT_NE(read_error<R>(body("\"0\"", "{}", "0")), "(read)");
    EXPECT_NE(read_error<R>(body("0.0", "{}", "0")), "(read)");
    EXPECT_NE(read_error<R>(body("0", "{}", "-1")), "(read)");
    EXPECT_NE(read_error<R>(body("0", "null", "0")), "(read)");
    // Three members are sent under two names, hence a size of 2. Repeats are tolerated inside this
    // free-form object, while a repeated member of the envelope is an error.
    const auto ext = read_ok<R>(body("0", R"({"list":[{"code":0}],"a":null,"a":1})", "0")).ret_ext_info;
    ASSERT_EQ(ext.size(), 2u);
    EXPECT_TRUE(ext.at("list").is_array());
    EXPECT_EQ(ext.at("a"), json::Value(1));  // a repeated member keeps its last value

    // The keys must be spelt as Bybit sends them. The field's name in the record, ret_code, is no
    // alias: it is passed over, and retCode then counts as missing.
    EXPECT_EQ(
        read_error<R>(
            R"({"ret_code":0,"ret_msg":"OK","result":{"orderId":"1","orderLinkId":"c"},"retExtInfo":{},"time":1})"),
        "missing field `retCode`");
    // Both retMsg and time are absent, and the error names the one that comes first in the record.
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"result":{"orderId":"1","orderLinkId":"c"},"retExtInfo":{}})"),
              "missing field `retMsg`");
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"retMsg":"","result":null,"retExtInfo":{},"time":1})").substr(0, 13),
              "invalid type:");
    // The repetition is reported although several other members are missing too, so it is noticed
    // while reading, before completeness is checked.
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"retCode":0})"), "duplicate field `retCode`");
    // A record may also come as a list in declaration order, but then its length must match: three
    // elements where five are needed.
    EXPECT_EQ(read_error<R>(R"([0,"OK",{"orderId":"1","orderLinkId":"c"}])"),
              "invalid length 3, expected struct Response with 5 elements");
    // The list form works at both levels at once: the third element is itself a list that fills
    // the order id and the client's id.
    EXPECT_EQ(read_ok<R>(R"([0,"OK",["1","c"],{},7])").result, (CreateOrderResult{"1", "c"}));
    EXPECT_NE(read_error<R>(body("0", "{}", "0") + " x"), "(read)");
    // The missing member belongs to the inner result, yet the message names only the member and
    // not the path to it.
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"retMsg":"OK","result":{"orderId":"1"},"retExtInfo":{},"time":1})"),
              "missing field `orderLinkId`");
}

TEST(BybitRecords, BatchAnswers) {
    LOAD_BYBIT(create, "order/create-batch.response.json");
    const auto created = read_ok<Response<CreateBatchOrderInfo>>(*create);
    ASSERT_EQ(created.result.list.size(), 2u);
    // Compares all five members. The creation time stays text in this record and is not turned
    // into a number.
    EXPECT_EQ(created.result.list[1],
              (CreateBatchOrderResult{"1666800494330512129", "spot-atom-03", "spot", "ATOMUSDT", "1713434102752"}));
    LOAD_BYBIT(amend, "order/amend-batch.response.json");
    EXPECT_FALSE(read_ok<Response<ReplaceBatchOrderInfo>>(*amend).result.list.empty());
    LOAD_BYBIT(cancel, "order/cancel-batch.response.json");
    EXPECT_EQ(read_ok<Response<CancelBatchOrderInfo>>(*cancel).result.list.size(), 2u);

    // A created entry needs its time. A cancelled entry has only four members, so the same
    // four-element list reads as the one type and is refused as the other just below.
    EXPECT_EQ(read_error<CreateBatchOrderResult>(R"({"orderId":"1","orderLinkId":"","category":"spot","symbol":"X"})"),
              "missing field `createAt`");
    EXPECT_EQ(read_ok<CancelBatchOrderResult>(R"(["1","c","spot","X"])"),
              (CancelBatchOrderResult{"1", "c", "spot", "X"}));
    EXPECT_EQ(read_error<CreateBatchOrderResult>(R"(["1","c","spot","X"])"),
              "invalid length 4, expected struct CreateBatchOrderResult with 5 elements");
    EXPECT_EQ(read_error<CancelBatchOrderInfo>("[]"),
              "invalid length 0, expected struct CancelBatchOrderInfo with 1 element");
    // One bad entry fails the whole answer.
    EXPECT_NE(
        read_error<CancelBatchOrderInfo>(R"({"list":[{"orderId":"1","orderLinkId":"","category":"spot","symbol":"X"},)"
                                         R"({"orderId":"1","orderLinkId":"","category":"spot","symbol":5}]})"),
        "(read)");
    // Items are written with Bybit's keys, in declaration order.
    EXPECT_EQ(json::to_string(created.result.list[0]),
              R"({"orderId":"1666800494330512128","orderLinkId":"spot-btc-03","category":"spot","symbol":"BTCUSDT",)"
              R"("createAt":"1713434102752"})");
    // An empty client id is written out, not dropped, so the text keeps both keys.
    EXPECT_EQ(json::to_string(CreateOrderResult{"1", ""}), R"({"orderId":"1","orderLinkId":""})");
}

}  // namespace
}  // namespace models_test
}  // namespace ri_vevizidav::bybit::models
