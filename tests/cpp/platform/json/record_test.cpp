#include <gtest/gtest.h>

#include "example_records.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace platform::json::testing {
namespace record_test {
namespace {

constexpr const char* kOrder =
    R"({"orderId":"o-1","qty":"1,000.5","side":"BUY","createdTime":1700000000000,"extra":{"deep":[1,{"x":null}]},)"
    R"("fills":[{"id":"f1","price":2},{"id":"f2","price":2.5}]})";

TEST(JsonRecord, ReadsObjectFormWithAliasesCodecsDefaultsAndUnknownKeys) {
    auto order = from_str<Order>(kOrder);
    ASSERT_TRUE(order) << order.error().display();
    EXPECT_EQ(order->order_id, "o-1");
    EXPECT_EQ(order->qty, 1000.5);
    EXPECT_FALSE(order->trigger_price);
    EXPECT_EQ(order->side, Side::Buy);
    EXPECT_EQ(order->created, 1700000000000);
    ASSERT_EQ(order->fills.size(), 2u);
    EXPECT_EQ(order->fills[1].id, "f2");
    EXPECT_EQ(order->fills[0].price, 2.0);
    EXPECT_EQ(order->retries, 7u);  // defaulted: keeps the default member value

    auto aliased = from_str<Order>(
        R"({"order_id":"o-2","qty":3,"triggerPrice":4.5,"side":"sell","createdTime":1,"fills":[],"retries":2})");
    ASSERT_TRUE(aliased) << aliased.error().display();
    EXPECT_EQ(aliased->order_id, "o-2");
    EXPECT_EQ(aliased->qty, 3.0);
    EXPECT_EQ(aliased->trigger_price, 4.5);
    EXPECT_EQ(aliased->side, Side::Sell);
    EXPECT_EQ(aliased->retries, 2u);
}

TEST(JsonRecord, WritesDeclarationOrderAndRoundTrips) {
    auto order = from_str<Order>(kOrder);
    ASSERT_TRUE(order);
    const std::string text = to_string(*order);
    EXPECT_EQ(text, R"({"orderId":"o-1","qty":"1000.5","side":"Buy","createdTime":1700000000000,)"
                    R"("fills":[{"id":"f1","price":2.0},{"id":"f2","price":2.5}],"retries":7})");
    order->trigger_price = 0.25;
    auto back = from_str<Order>(to_string(*order));
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(back->trigger_price, 0.25);
    EXPECT_EQ(to_string(*back), to_string(*order));

    Fill fill{"a", 1.5};
    EXPECT_EQ(to_string_pretty(std::vector<Fill>{fill}), "[\n  {\n    \"id\": \"a\",\n    \"price\": 1.5\n  }\n]");
    EXPECT_EQ(to_string_pretty(std::vector<Fill>{}), "[]");
}

// A streaming Output hands its text on in pieces as it goes, in both forms; joined, they are the whole text, and
// its buffer never holds more than the threshold and the value being written.
TEST(JsonRecord, AStreamingOutputHandsItsTextOnInPiecesThatJoinToTheWholeText) {
    std::vector<Order> orders;
    for (int i = 0; i < 200; ++i) {
        Order order;
        order.order_id = "o-" + std::to_string(i);
        order.qty = i * 0.5;
        order.fills = {Fill{"f" + std::to_string(i), 2.5}, Fill{"g", 1e-7}};
        orders.push_back(order);
    }
    for (const bool pretty : {false, true}) {
        std::string buffer;
        std::vector<std::size_t> pieces;
        std::string joined;
        Output out(
            buffer,
            [&](std::string_view piece) {
                pieces.push_back(piece.size());
                joined.append(piece);
            },
            256, pretty);
        Writer<std::vector<Order>>::write(out, orders);
        EXPECT_LE(buffer.size(), 256u + 128u);
        out.flush();
        EXPECT_TRUE(buffer.empty());
        EXPECT_EQ(joined, pretty ? to_string_pretty(orders) : to_string(orders));
        ASSERT_GT(pieces.size(), 10u);
        for (const std::size_t piece : pieces) EXPECT_LT(piece, 256u + 128u);
    }
}

TEST(JsonRecord, DebugFormFollowsTheDescription) {
    auto order = from_str<Order>(kOrder);
    ASSERT_TRUE(order);
    EXPECT_EQ(text::debug(*order),
              "Order { order_id: \"o-1\", qty: 1000.5, trigger_price: None, side: Buy, created: 1700000000000, "
              "fills: [Fill { id: \"f1\", price: 2.0 }, Fill { id: \"f2\", price: 2.5 }], retries: 7 }");
    EXPECT_EQ(text::display(Side::Sell), "sell");
    EXPECT_EQ(written_form(Side::Sell), "Sell");
}

TEST(JsonRecord, ReadsArrayForm) {
    auto fill = from_str<Fill>(R"(["x", 3])");
    ASSERT_TRUE(fill) << fill.error().display();
    EXPECT_EQ(fill->id, "x");
    EXPECT_EQ(fill->price, 3.0);
    // A defaulted field may be left off the end.
    auto order = from_str<Order>(R"(["o", 1, null, "Buy", 5, []])");
    ASSERT_TRUE(order) << order.error().display();
    EXPECT_EQ(order->retries, 7u);
}

struct ErrorCase {
    const char* name;
    const char* text;
    const char* display;
    const char* without_input = nullptr;  // the form without input text; none: the same as `display`
};

class JsonRecordErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JsonRecordErrors, ShowTheSystemTexts) {
    auto order = from_str<Order>(GetParam().text);
    ASSERT_FALSE(order);
    EXPECT_EQ(order.error().display(), GetParam().display);
    const char* without_input = GetParam().without_input ? GetParam().without_input : GetParam().display;
    EXPECT_EQ(order.error().display_without_input(), without_input);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonRecordErrors,
    ::testing::Values(
        ErrorCase{"missing_first_in_declaration_order", R"({"qty":1})", "missing field `orderId` at line 1 column 9"},
        ErrorCase{"missing_codec_field", R"({"orderId":"a","side":"Buy","createdTime":1,"fills":[]})",
                  "missing field `qty` at line 1 column 55"},
        ErrorCase{"duplicate", R"({"orderId":"a","orderId":"b"})", "duplicate field `orderId` at line 1 column 24"},
        ErrorCase{"duplicate_through_alias", R"({"orderId":"a","order_id":"b"})",
                  "duplicate field `orderId` at line 1 column 25"},
        ErrorCase{"wrong_kind_for_record", R"("abc")",
                  "invalid type: string \"abc\", expected struct Order at line 1 column 5",
                  "invalid type: string, expected struct Order at line 1 column 5"},
        ErrorCase{"wrong_kind_null", "null", "invalid type: null, expected struct Order at line 1 column 4"},
        ErrorCase{"integer_for_string", R"({"orderId":5})",
                  "invalid type: integer `5`, expected a string at line 1 column 12",
                  "invalid type: integer, expected a string at line 1 column 12"},
        ErrorCase{"unknown_variant", R"({"orderId":"a","qty":1,"side":"Hold"})",
                  "unknown variant `Hold`, expected `Buy` or `Sell` at line 1 column 36",
                  "unknown variant, expected `Buy` or `Sell` at line 1 column 36"},
        ErrorCase{"codec_error_positioned_after_member", R"({"orderId":"a","qty":null, "side":"Buy"})",
                  "data did not match any variant of untagged enum StringOrFloat at line 1 column 25"},
        ErrorCase{"nested_record_error",
                  R"({"orderId":"a","qty":1,"side":"Buy","createdTime":1,"fills":[{"id":"x","price":"p"}]})",
                  "invalid type: string \"p\", expected f64 at line 1 column 82",
                  "invalid type: string, expected f64 at line 1 column 82"},
        ErrorCase{"nested_missing", R"({"orderId":"a","qty":1,"side":"Buy","createdTime":1,"fills":[{"id":"x"}]})",
                  "missing field `price` at line 1 column 71"},
        ErrorCase{"float_for_integer", R"({"orderId":"a","qty":1,"side":"Buy","createdTime":1.5})",
                  "invalid type: floating point `1.5`, expected i64 at line 1 column 53",
                  "invalid type: floating point, expected i64 at line 1 column 53"},
        ErrorCase{"out_of_range", R"({"orderId":"a","qty":1,"side":"Buy","createdTime":1,"fills":[],"retries":-1})",
                  "invalid value: integer `-1`, expected u32 at line 1 column 75",
                  "invalid value: integer, expected u32 at line 1 column 75"},
        ErrorCase{"array_too_short", R"(["a"])",
                  "invalid length 1, expected struct Order with 7 elements at line 1 column 5"},
        ErrorCase{"array_too_long", R"(["o", 1, null, "Buy", 5, [], 1, 2])", "trailing characters at line 1 column 33"},
        ErrorCase{"syntax", R"({"orderId":"a",)", "EOF while parsing a value at line 1 column 15"}),
    [](const auto& info) { return std::string(info.param.name); });

// A tolerant field whose value does not read, or that is given twice, reads as absent (the default-constructed
// value, also where a failed read had begun to fill it); the record reads on. Other fields stay strict.
struct TolerantCase {
    const char* name;
    const char* text;
    Tolerant expected;
};

class JsonRecordTolerant : public ::testing::TestWithParam<TolerantCase> {};

TEST_P(JsonRecordTolerant, ReadsWhatDoesNotReadAsAbsent) {
    auto read = from_str<Tolerant>(GetParam().text);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(*read, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonRecordTolerant,
    ::testing::Values(TolerantCase{"all_read", R"({"id":"a","count":5,"price":2.5,"steps":[4],"side":"Buy"})",
                                   Tolerant{"a", 5, 2.5, {4}, Side::Buy}},
                      TolerantCase{"all_absent", R"({"id":"a"})", Tolerant{"a"}},
                      TolerantCase{"text_for_integer", R"({"id":"a","count":"5","price":2.5})", Tolerant{"a", 3, 2.5}},
                      TolerantCase{"out_of_range", R"({"id":"a","count":-1})", Tolerant{"a"}},
                      TolerantCase{"object_for_optional", R"({"id":"a","price":{"p":1},"count":4})", Tolerant{"a", 4}},
                      TolerantCase{"list_failing_midway", R"({"id":"a","steps":[7,8,"x",9]})", Tolerant{"a"}},
                      TolerantCase{"unknown_variant", R"({"id":"a","side":"Hold"})", Tolerant{"a"}},
                      TolerantCase{"given_twice", R"({"id":"a","count":5,"count":6,"count":7})", Tolerant{"a"}},
                      TolerantCase{"array_form", R"(["a", "x", 1.5, null])", Tolerant{"a", 3, 1.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonRecord, ATolerantRecordStaysStrictForItsOtherFields) {
    auto wrong = from_str<Tolerant>(R"({"id":5,"count":"x"})");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().display(), "invalid type: integer `5`, expected a string at line 1 column 7");
    auto missing = from_str<Tolerant>(R"({"count":"x"})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(), "missing field `id` at line 1 column 13");
    auto twice = from_str<Tolerant>(R"({"id":"a","id":"b"})");
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().display(), "duplicate field `id` at line 1 column 14");
}

TEST(JsonRecord, DenyUnknownFields) {
    EXPECT_TRUE(from_str<Strict>(R"({"a":1})"));
    auto strict = from_str<Strict>(R"({"a":1,"b":2})");
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().display(), "unknown field `b`, expected `a` at line 1 column 10");
    EXPECT_EQ(strict.error().display_without_input(), "unknown field, expected `a` at line 1 column 10");
}

TEST(JsonRecord, ErrorsWithoutTextHaveNoPosition) {
    auto doc = parse(R"({"a":"x"})");
    ASSERT_TRUE(doc);
    auto strict = from_value<Strict>(doc->root());
    ASSERT_FALSE(strict);
    EXPECT_EQ(text::display(strict.error()), "invalid type: string \"x\", expected i32");
}

}  // namespace
}  // namespace record_test
}  // namespace platform::json::testing
