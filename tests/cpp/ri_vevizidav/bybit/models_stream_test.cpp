// The order stream's frames: the recorded replies and pushes read into the right variants and values; one recorded
// push mutated key by key; the envelope's cases.

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/stream_message.h"
#include "support/fixtures.h"

namespace ri_vevizidav::bybit::models {
namespace models_stream_test {
namespace {

namespace json = platform::json;

// The message of a frame that is valid JSON but fits no kind of message. It is the same whatever
// the cause, so a refused frame says nothing of which member failed. Text that is not valid JSON
// gets the JSON reader's own error instead, as the last rows of the Envelope table show.
constexpr const char* no_match = "data did not match any variant of untagged enum Message";

// Works on its own copy, so the loaded fixture stays as recorded, and changes only the first place
// where the searched text occurs. When that text is missing the expectation fails but the test
// goes on with unchanged text, so a later failure in the same case may only follow from this one.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(BybitStreamMessages, RecordedRepliesReadIntoOperations) {
    KN_LOAD_FIXTURE(auth, "bybit/v5/ws/private/auth.response.json");
    KN_LOAD_FIXTURE(subscribe, "bybit/v5/ws/private/subscribe.response.json");
    KN_LOAD_FIXTURE(pong, "bybit/v5/ws/private/pong.response.json");

    // Each reply is compared as a whole StreamMessage, which checks the chosen alternative and its
    // members at once: a reply read as the wrong kind of Operation fails even if the connection id
    // agrees.
    auto read_auth = parse_stream_message(*auth);
    ASSERT_TRUE(read_auth) << read_auth.error().display();
    EXPECT_EQ(*read_auth, StreamMessage(Operation(Authentication{true, "", "cejreaspqfh3sjdnldmg-p"})));
    auto read_subscribe = parse_stream_message(*subscribe);
    ASSERT_TRUE(read_subscribe);
    EXPECT_EQ(*read_subscribe, StreamMessage(Operation(Subscription{true, "", "cejreassvfrsfvb9v1a0-2m"})));
    auto read_pong = parse_stream_message(*pong);
    ASSERT_TRUE(read_pong);
    // The pong carries its time as text inside a list of arguments, and has no success flag to
    // compare.
    EXPECT_EQ(*read_pong, StreamMessage(Operation(Heartbeat{{"1675418560633"}, "cfcb4ocsvfriu23r3er0-1b"})));

    // The text form puts strings in quotes and escapes quotes within them, so the message denied
    // "x" appears with a backslash before each inner quote. Lists are written in brackets with the
    // same quoting for each item.
    EXPECT_EQ(operation_text(Operation(Authentication{false, "denied \"x\"", "c1"})),
              R"(Authentication { success: false, ret_msg: "denied \"x\"", conn_id: "c1" })");
    EXPECT_EQ(operation_text(Operation(Heartbeat{{"1", "2"}, "c"})), R"(Heartbeat { args: ["1", "2"], conn_id: "c" })");
}

// Follows one recorded push down its layers: message, push, order push, then the single record.
// Each pointer is asserted before it is used, so a push read as another kind ends the test with a
// failure instead of a null access.
TEST(BybitStreamMessages, RecordedOrderPushReadsEveryField) {
    KN_LOAD_FIXTURE(push, "bybit/v5/ws/private/order.push.json");
    auto message = parse_stream_message(*push);
    // The error itself only says that no variant matched, so rejection_reason is run on the same
    // text to add the cause to the failure output.
    ASSERT_TRUE(message) << message.error().display() << "\n" << rejection_reason(*push);
    const auto* response = std::get_if<StreamPush>(&*message);
    ASSERT_NE(response, nullptr);
    const auto* orders = std::get_if<OrderPush>(response);
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->id, "5923240c6880ab-c59f-420b-9adb-3639adc9dd90");
    // This is the time of the push, a plain JSON number in the envelope. The times inside the
    // record are sent as text and differ from it: the order was created at 1672364262444, 30 ms
    // before the push.
    EXPECT_EQ(orders->creationTime, 1672364262474u);
    ASSERT_EQ(orders->data.size(), 1u);
    const StreamOrder& o = orders->data[0];
    EXPECT_EQ(o.category, "option");
    EXPECT_EQ(o.symbol, "ETH-30DEC22-1400-C");
    EXPECT_EQ(o.orderId, "5cf98598-39a7-459e-97bf-76ca765ee020");
    EXPECT_EQ(o.isLeverage, std::nullopt);  // not sent for options
    EXPECT_EQ(o.side, zq_core::domain::OrderSide::Sell);
    EXPECT_EQ(o.orderType, StreamOrderType::Market);
    EXPECT_EQ(o.orderStatus, zq_core::domain::OrderStatus::Filled);
    EXPECT_EQ(o.timeInForce, zq_core::domain::TimeInForce::IOC);
    // Doubles are compared exactly here and below. That holds for a figure such as 0.358635 only
    // while the reader yields the same double as the compiler does for the literal, so a reader
    // that rounds differently would fail here.
    EXPECT_EQ(o.price, 72.5);
    EXPECT_EQ(o.qty, 1);
    EXPECT_EQ(o.avgPrice, std::optional<double>(75));
    // A figure that is not there must read as nullopt and not as zero, since a remaining quantity
    // of zero would say that the order is done.
    EXPECT_EQ(o.leavesQty, std::nullopt);
    EXPECT_EQ(o.cumExecValue, std::optional<double>(75));
    EXPECT_EQ(o.cumExecFee, std::optional<double>(0.358635));
    EXPECT_EQ(o.triggerPrice, std::nullopt);
    EXPECT_EQ(o.rejectReason, "EC_NoError");
    EXPECT_EQ(o.smpType, "None");
    EXPECT_EQ(o.createdTime, 1672364262444u);
    EXPECT_EQ(o.updatedTime, std::optional<std::uint64_t>(1672364262457u));
    EXPECT_FALSE(o.reduceOnly);
}

TEST(BybitStreamMessages, RecordedExecutionPushReadsEveryField) {
    KN_LOAD_FIXTURE(push, "bybit/v5/ws/private/execution.push.json");
    auto message = parse_stream_message(*push);
    ASSERT_TRUE(message) << message.error().display() << "\n" << rejection_reason(*push);
    // std::get throws when the message is not a push, which fails the test, while get_if gives
    // null for a push of another kind, and the assertion below catches that.
    const auto* executions = std::get_if<ExecutionPush>(&std::get<StreamPush>(*message));
    ASSERT_NE(executions, nullptr);
    EXPECT_EQ(executions->creationTime, 1746270400355u);
    ASSERT_EQ(executions->data.size(), 1u);
    const StreamExecution& e = executions->data[0];
    EXPECT_EQ(e.symbol, "BTCUSDT");
    EXPECT_EQ(e.execFee, 26.3725275);
    EXPECT_EQ(e.execPrice, 95900.1);
    EXPECT_EQ(e.markPrice, std::optional<double>(95901.48));
    EXPECT_EQ(e.indexPrice, std::nullopt);
    EXPECT_EQ(e.closedSize, std::optional<double>(0.5));
    // Zero is a value here and differs from nullopt. The execution record takes this member as a
    // number, while the order record reads a number in the same member as absent.
    EXPECT_EQ(e.isLeverage, std::optional<std::uint64_t>(0));
    // Side and stop order type stay plain text in an execution, unlike the order's side, which is
    // an enum. An unfamiliar word therefore has no enum to miss in these two members.
    EXPECT_EQ(e.side, "Sell");
    EXPECT_EQ(e.stopOrderType, "UNKNOWN");
    EXPECT_EQ(e.execTime, 1746270400353u);
    // The sequence needs a 64-bit integer: 140612148849382 is far above 4294967295, the largest
    // unsigned 32-bit value.
    EXPECT_EQ(e.seq, 140612148849382u);
    EXPECT_FALSE(e.isMaker);
}

// One change to the recorded order push (one record), and what becomes of the push: its record read, its record set
// aside (the push reads without it), or the push refused.
enum class Fate { Read, SetAside, Refused };
// The first occurrence of `from` in the recorded push is swapped for `to`, so `from` must match
// the fixture exactly, spaces included. `what` labels failures, and the order test also compares
// it with "empty data" and "key differing by case", so renaming either of those rows changes what
// is checked.
struct Mutation {
    const char* what;
    const char* from;
    const char* to;
    Fate fate;
};

// Pins how much damage an order push survives. A fault in a member the update can do without costs
// only that member, a fault in one it needs sets the record aside, and a fault in the envelope
// refuses the whole push.
TEST(BybitStreamMessages, MutatedOrderPush) {
    KN_LOAD_FIXTURE(push, "bybit/v5/ws/private/order.push.json");
    // Rows that remove a member take its trailing comma along, which keeps the JSON valid, so that
    // the missing key is tested and not the syntax. Rows that add isLeverage put it in front of
    // "symbol", because the recorded option order has none. The small integers show the limit: 255
    // still fits, while 256 reads as absent. "empty data" closes the list early and moves the
    // record under an unknown key, so the push reads with no record at all. creationTime belongs
    // to the envelope, which is why its faults refuse the push while a bad createdTime does not.
    const std::vector<Mutation> table{
        {"unknown keys of any kind are skipped", R"("placeType": "price",)", R"("x": {"a": [1, null]}, "y": null,)",
         Fate::Read},
        {"missing required key", R"("qty": "1",)", "", Fate::SetAside},
        {"missing optional figure", R"("avgPrice": "75",)", "", Fate::Read},
        {"missing filled value", R"("cumExecValue": "75",)", "", Fate::Read},
        {"empty filled value", R"("cumExecValue": "75")", R"("cumExecValue": "")", Fate::Read},
        {"null optional number", R"("avgPrice": "75")", R"("avgPrice": null)", Fate::Read},
        {"empty optional number", R"("avgPrice": "75")", R"("avgPrice": "")", Fate::Read},
        {"empty required number", R"("qty": "1")", R"("qty": "")", Fate::SetAside},
        {"unreadable required number", R"("cumExecQty": "1")", R"("cumExecQty": "one")", Fate::SetAside},
        {"empty price", R"("price": "72.5")", R"("price": "")", Fate::Read},
        {"number as JSON number", R"("price": "72.5")", R"("price": 72.5)", Fate::Read},
        {"quantity as JSON number", R"("qty": "1")", R"("qty": 1)", Fate::Read},
        {"repeated key", R"("qty": "1",)", R"("qty": "1", "qty": "1",)", Fate::SetAside},
        {"repeated key the update does without", R"("smpType": "None",)", R"("smpType": "a", "smpType": "b",)",
         Fate::Read},
        {"unreadable price of the fill", R"("avgPrice": "75")", R"("avgPrice": "75 USDT")", Fate::SetAside},
        {"repeated unknown key", R"("placeType": "price",)", R"("placeType": "a", "placeType": "b",)", Fate::Read},
        {"isLeverage null", R"("symbol")", R"("isLeverage": null, "symbol")", Fate::Read},
        {"isLeverage empty", R"("symbol")", R"("isLeverage": "", "symbol")", Fate::Read},
        {"isLeverage number (reads as absent)", R"("symbol")", R"("isLeverage": 1, "symbol")", Fate::Read},
        {"small integer in range", R"("smpGroup": 0)", R"("smpGroup": 255)", Fate::Read},
        {"small integer out of range (reads as absent)", R"("positionIdx": 0)", R"("positionIdx": 256)", Fate::Read},
        {"small integer as text (reads as absent)", R"("positionIdx": 0)", R"("positionIdx": "0")", Fate::Read},
        {"boolean as text (reads as absent)", R"("reduceOnly": false)", R"("reduceOnly": "false")", Fate::Read},
        {"negative time (reads as absent)", R"("createdTime": "1672364262444")", R"("createdTime": "-1")", Fate::Read},
        {"time as JSON number", R"("createdTime": "1672364262444")", R"("createdTime": 1672364262444)", Fate::Read},
        {"empty optional time", R"("updatedTime": "1672364262457")", R"("updatedTime": "")", Fate::Read},
        {"missing optional time", R"("updatedTime": "1672364262457",)", "", Fate::Read},
        {"unknown status", R"("orderStatus": "Filled")", R"("orderStatus": "Expired")", Fate::SetAside},
        {"Bybit's spot spelling", R"("orderStatus": "Filled")", R"("orderStatus": "PartiallyFilledCanceled")",
         Fate::Read},
        {"unknown side", R"("side": "Sell")", R"("side": "Short")", Fate::SetAside},
        {"unknown time in force (reads as absent)", R"("timeInForce": "IOC")", R"("timeInForce": "GoodTillDate")",
         Fate::Read},
        {"order type UNKNOWN", R"("orderType": "Market")", R"("orderType": "UNKNOWN")", Fate::Read},
        {"unknown order type (reads as absent)", R"("orderType": "Market")", R"("orderType": "StopLimit")", Fate::Read},
        {"order type in another case (reads as absent)", R"("orderType": "Market")", R"("orderType": "Unknown")",
         Fate::Read},
        {"order type as number (reads as absent)", R"("orderType": "Market")", R"("orderType": 1)", Fate::Read},
        {"key differing by case", R"("orderId")", R"("OrderId")", Fate::SetAside},
        {"empty data", R"("data": [)", R"("data": [], "unused": [)", Fate::Read},
        {"topic with market", R"("topic": "order")", R"("topic": "order.linear")", Fate::Read},
        {"topic capitalised", R"("topic": "order")", R"("topic": "Order")", Fate::Read},
        {"topic upper case", R"("topic": "order")", R"("topic": "ORDER")", Fate::Refused},
        {"creationTime as text", R"("creationTime": 1672364262474)", R"("creationTime": "1672364262474")",
         Fate::Refused},
        {"creationTime with fraction", R"("creationTime": 1672364262474)", R"("creationTime": 1672364262474.0)",
         Fate::Refused},
    };
    for (const auto& mutation : table) {
        // Each row starts again from the recorded push, so changes do not add up and rows can be
        // moved or removed freely.
        const std::string text = replaced(*push, mutation.from, mutation.to);
        auto read = parse_stream_message(text);
        // An assertion and not an expectation, because the lines below use the value or the error
        // according to the row's fate, and either would be wrong after a mismatch.
        ASSERT_EQ(read.has_value(), mutation.fate != Fate::Refused) << mutation.what;
        if (!read) {
            EXPECT_EQ(read.error().display(), no_match) << mutation.what;
            continue;
        }
        const auto& orders = std::get<OrderPush>(std::get<StreamPush>(*read));
        // The one row that is Read and still yields no record. Without this exception the size
        // check below would expect one.
        const bool empty_data = std::string_view(mutation.what) == "empty data";
        // One record was sent, so it ends up in exactly one place: in data when Read, in unread
        // when SetAside. For the row without "qty" this means data holds 0 and unread holds 1.
        EXPECT_EQ(orders.data.size(), mutation.fate == Fate::Read && !empty_data ? 1u : 0u) << mutation.what;
        // Asserted because the first unread entry is indexed right after it.
        ASSERT_EQ(orders.data.unread.size(), mutation.fate == Fate::SetAside ? 1u : 0u) << mutation.what;
        if (mutation.fate == Fate::SetAside) {
            // Set aside with its order id, whatever the member that failed.
            EXPECT_EQ(orders.data.unread[0].index, 0u) << mutation.what;
            // In that row the key itself was changed to "OrderId", and keys are compared by exact
            // case, so there is no "orderId" left to look up in the kept record.
            if (std::string_view(mutation.what) != "key differing by case") {
                EXPECT_EQ(orders.data.unread[0].text_member("orderId"), "5cf98598-39a7-459e-97bf-76ca765ee020")
                    << mutation.what;
            }
        }
    }
}

// One change to the recorded execution push: a record without one of its figures reads with what is there; only one
// that cannot say which order filled, by how much or at what price is set aside.
TEST(BybitStreamMessages, AnExecutionReadsWithoutItsOptionalFigures) {
    KN_LOAD_FIXTURE(push, "bybit/v5/ws/private/execution.push.json");
    // No row expects Refused: whatever is missing from the record, the push around it still reads.
    // The set-aside rows lack a price, a quantity or an order id. Fee, value, time and the other
    // figures listed may be absent, and where the empty text is tried for them, the record still
    // reads.
    const std::vector<Mutation> table{
        {"no fee", R"("execFee": "26.3725275",)", "", Fate::Read},
        {"empty fee", R"("execFee": "26.3725275")", R"("execFee": "")", Fate::Read},
        {"no value", R"("execValue": "47950.05",)", "", Fate::Read},
        {"empty value", R"("execValue": "47950.05")", R"("execValue": "")", Fate::Read},
        {"no order quantity", R"("orderQty": "0.5",)", "", Fate::Read},
        {"no time", R"("execTime": "1746270400353",)", "", Fate::Read},
        {"empty time", R"("execTime": "1746270400353")", R"("execTime": "")", Fate::Read},
        {"no quantity left", R"("leavesQty": "0",)", "", Fate::Read},
        {"empty quantity left", R"("leavesQty": "0")", R"("leavesQty": "")", Fate::Read},
        {"no fee rate", R"("feeRate": "0.00055",)", "", Fate::Read},
        {"no client order id", R"("orderLinkId": "",)", "", Fate::Read},
        {"no sequence", R"("seq": 140612148849382,)", "", Fate::Read},
        {"no price", R"("execPrice": "95900.1",)", "", Fate::SetAside},
        {"no quantity", R"("execQty": "0.5",)", "", Fate::SetAside},
        {"empty quantity", R"("execQty": "0.5")", R"("execQty": "")", Fate::SetAside},
        {"no order id", R"("orderId": "9aac161b-8ed6-450d-9cab-c5cc67c21784",)", "", Fate::SetAside},
    };
    for (const auto& mutation : table) {
        auto read = parse_stream_message(replaced(*push, mutation.from, mutation.to));
        // Holds for the whole table, since its rows use only Read and SetAside. It must come
        // before the push is taken out of the result.
        ASSERT_TRUE(read.has_value()) << mutation.what;
        const auto& executions = std::get<ExecutionPush>(std::get<StreamPush>(*read));
        EXPECT_EQ(executions.data.size(), mutation.fate == Fate::Read ? 1u : 0u) << mutation.what;
        EXPECT_EQ(executions.data.unread.size(), mutation.fate == Fate::SetAside ? 1u : 0u) << mutation.what;
    }
    // The table only counts records, so one of its cases is read again to see the values: the
    // missing time is nullopt and not zero, and the neighbouring value keeps its 47950.05.
    const auto without_time = parse_stream_message(replaced(*push, R"("execTime": "1746270400353",)", ""));
    ASSERT_TRUE(without_time.has_value());
    // A reference into the result above, valid because that result is a named local that outlives
    // it. Taking it from a temporary would leave it dangling.
    const StreamExecution& e = std::get<ExecutionPush>(std::get<StreamPush>(*without_time)).data[0];
    EXPECT_EQ(e.execTime, std::nullopt);
    EXPECT_EQ(e.execValue, std::optional<double>(47950.05));
}

// Sends three records of which only the middle one is unreadable, and checks that its neighbours
// on both sides still arrive, in their order, while the bad one is kept with its place, its id and
// the reason.
TEST(BybitStreamMessages, AnUnreadableRecordCostsOnlyItself) {
    KN_LOAD_FIXTURE(push, "bybit/v5/ws/private/order.push.json");
    // The recorded record, then one whose filled quantity is no number and one without its filled value.
    const auto record_start = push->find("{", push->find("\"data\""));
    // Searches backwards from the last closing bracket to the last brace before it. Together with
    // the first brace after "data" this frames the record, provided the push holds a single record
    // and its data list is the last array in the text. A fixture with two records would be cut out
    // as one piece.
    const auto record_end = push->rfind("}", push->rfind("]"));
    const std::string record = push->substr(record_start, record_end - record_start + 1);
    // The inner call spoils the filled quantity and the outer one gives the copy its own order id,
    // so that the results can be told apart.
    const std::string bad = replaced(replaced(record, R"("cumExecQty": "1")", R"("cumExecQty": "one")"),
                                     "5cf98598-39a7-459e-97bf-76ca765ee020", "bad-1");
    // This copy merely lacks a figure that may be absent, so it must still be read, although it
    // comes after a bad record.
    const std::string valueless = replaced(replaced(record, R"("cumExecValue": "75",)", ""),
                                           "5cf98598-39a7-459e-97bf-76ca765ee020", "valueless-1");
    // Puts the frame back together: everything before the record, the three records separated by
    // commas, then the tail from just behind the original closing brace.
    const std::string text =
        push->substr(0, record_start) + record + ", " + bad + ", " + valueless + push->substr(record_end + 1);
    auto read = parse_stream_message(text);
    ASSERT_TRUE(read) << read.error().display();
    const auto& orders = std::get<OrderPush>(std::get<StreamPush>(*read));
    ASSERT_EQ(orders.data.size(), 2u);
    EXPECT_EQ(orders.data[0].orderId, "5cf98598-39a7-459e-97bf-76ca765ee020");
    EXPECT_EQ(orders.data[0].cumExecValue, std::optional<double>(75));
    // The good records close up: the third record sent is the second one read. Positions in data
    // are therefore not positions in the received list once something was set aside.
    EXPECT_EQ(orders.data[1].orderId, "valueless-1");
    EXPECT_EQ(orders.data[1].cumExecValue, std::nullopt);
    ASSERT_EQ(orders.data.unread.size(), 1u);
    const auto& unread = orders.data.unread[0];
    // The index counts places in the received list, so the second record has index 1 although it
    // is the first and only entry of unread.
    EXPECT_EQ(unread.index, 1u);
    EXPECT_EQ(unread.text_member("orderId"), "bad-1");
    EXPECT_EQ(unread.member, "cumExecQty");
    // The reason is put together from the member's name in backquotes and the reader's error, so
    // it can be logged without the record itself.
    EXPECT_EQ(unread.reason(), "`cumExecQty`: error while parsing a float");
}

// Checks which outer shapes count as a message at all, using small handwritten frames instead of
// recordings.
TEST(BybitStreamMessages, Envelope) {
    // The error is matched as a prefix, because a JSON syntax error may go on after the quoted
    // words with further detail.
    struct Case {
        const char* document;
        bool reads;
        const char* error;  // when refused: the error text (the envelope's, or the JSON reader's start)
    };
    // An operation may carry an unknown member such as req_id, and "unsubscribe" is taken like the
    // other confirmations. A pong without its args is refused, and so are a ping, a success flag
    // sent as text and a repeated "op". The next rows are valid JSON of other kinds: a text, a
    // number, null and a list. The last three are not one complete document, so they get the JSON
    // reader's error; in the final row it is the second object after the closing brace that causes
    // it.
    const std::vector<Case> table{
        {R"({"success":false,"ret_msg":"denied","op":"auth","conn_id":"c","req_id":"1"})", true, ""},
        {R"({"op":"pong","conn_id":"c"})", false, no_match},
        {R"({"op":"ping","args":[],"conn_id":"c"})", false, no_match},
        {R"({"success":"true","ret_msg":"","op":"auth","conn_id":"c"})", false, no_match},
        {R"({"success":true,"ret_msg":"","op":"auth","op":"auth","conn_id":"c"})", false, no_match},
        {R"({"success":true,"ret_msg":"","op":"unsubscribe","conn_id":"c"})", true, ""},
        {R"({"foo":1})", false, no_match},
        {R"("order")", false, no_match},
        {"5", false, no_match},
        {"null", false, no_match},
        {"[]", false, no_match},
        {"", false, "EOF while parsing a value"},
        {R"({"op":"auth")", false, "EOF while parsing an object"},
        {R"({"op":"pong","args":[],"conn_id":"c"} {})", false, "trailing characters"},
    };
    for (const auto& c : table) {
        auto read = parse_stream_message(c.document);
        // An expectation, so that one wrong frame does not hide the rows after it. The error is
        // touched only inside the check for a failed read.
        EXPECT_EQ(read.has_value(), c.reads) << c.document;
        if (!read) {
            EXPECT_TRUE(read.error().display().starts_with(c.error)) << c.document << ": " << read.error().display();
        }
    }
    // An Operation that also carries a push's members is an Operation.
    auto both =
        parse_stream_message(R"({"op":"subscribe","success":true,"ret_msg":"","conn_id":"c","topic":"order","id":"1",)"
                             R"("creationTime":1,"data":[]})");
    // The frame has op, success and conn_id as well as topic, id, creationTime and data, so both
    // readings would have what they need. This fixes which of them wins.
    ASSERT_TRUE(both);
    EXPECT_TRUE(std::holds_alternative<Operation>(*both));
}

}  // namespace
}  // namespace models_stream_test
}  // namespace ri_vevizidav::bybit::models
