// JSON forms of the core records: symbol information, the order type, order ids, display-text fields.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/json/json.h"
#include "platform/text/debug_containers.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/subscription_message.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/utils/lenient_number.h"

namespace zq_core::domain {
namespace json_forms_test {
namespace {

namespace json = platform::json;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::sys_days;

// The base text the tests below read or alter. It leaves out option_info and quanto_multiplier,
// spells the pair with a dash and ends with an unknown key holding nested values.
constexpr std::string_view kSymbolInfo =
    R"({"symbol":"BTC-USDT","quantity_precision":3,"price_precision":1,"exchange":"bybit_linear",)"
    R"("tick_size":0.1,"max_qty":100.0,"min_qty":0.001,"max_amount":1000000.0,"min_amount":5.0,"extra":[1,{}]})";

// Gives the message of a failed read. A successful read returns a fixed phrase instead, so the
// comparison fails readably and the error of a good result is never accessed.
template <class T>
std::string read_error(std::string_view text) {
    auto r = json::from_str<T>(text);
    if (r) return "read fine";
    return r.error().message();
}

TEST(UnifiedSymbolInfoJson, ReadsWithOptionalFieldsAbsentAndSkipsUnknownKeys) {
    auto info = json::from_str<UnifiedSymbolInfo>(kSymbolInfo);
    ASSERT_TRUE(info.has_value()) << info.error().display();
    EXPECT_EQ(info->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(info->quantity_precision, 3);
    EXPECT_EQ(info->exchange, exchanges::BybitLinear);
    EXPECT_EQ(info->min_qty, 0.001);
    EXPECT_EQ(info->option_info, std::nullopt);
    EXPECT_EQ(info->quanto_multiplier, std::nullopt);

    // Writing normalises the record: the pair gets a slash, absent optional fields appear as null
    // and the unknown key is gone. The quantity step is the exception, left out altogether when it
    // has no value. Keys come in a fixed order, not the order of the input.
    EXPECT_EQ(json::to_string(*info),
              R"({"symbol":"BTC/USDT","quantity_precision":3,"price_precision":1,"option_info":null,)"
              R"("exchange":"bybit_linear","tick_size":0.1,"max_qty":100.0,"min_qty":0.001,"max_amount":1000000.0,)"
              R"("min_amount":5.0,"quanto_multiplier":null})");
    // Reading the written text gives an equal record, so the explicit nulls mean the same as the
    // absent keys did.
    EXPECT_EQ(json::from_str<UnifiedSymbolInfo>(json::to_string(*info)), info);
}

TEST(UnifiedSymbolInfoJson, RefusesBadFields) {
    // Replaces the first occurrence in a copy of the base text. The searched part must be there
    // exactly as written, since a failed find makes replace throw std::out_of_range.
    auto with = [](std::string_view from, std::string_view to) {
        std::string text(kSymbolInfo);
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The trailing comma is cut along with the field so that the text stays valid JSON and the
    // missing field is the one fault.
    EXPECT_EQ(read_error<UnifiedSymbolInfo>(with(R"("tick_size":0.1,)", "")), "missing field `tick_size`");
    // Precision is an unsigned 8-bit number: 256 and -1 have the right type but the wrong range,
    // while 1.5 and a quoted 3 are refused by type. The two kinds of refusal carry different
    // messages.
    EXPECT_EQ(read_error<UnifiedSymbolInfo>(with(R"("quantity_precision":3)", R"("quantity_precision":256)")),
              "invalid value: integer `256`, expected u8");
    EXPECT_EQ(read_error<UnifiedSymbolInfo>(with(R"("quantity_precision":3)", R"("quantity_precision":-1)")),
              "invalid value: integer `-1`, expected u8");
    EXPECT_EQ(read_error<UnifiedSymbolInfo>(with(R"("quantity_precision":3)", R"("quantity_precision":1.5)")),
              "invalid type: floating point `1.5`, expected u8");
    EXPECT_EQ(read_error<UnifiedSymbolInfo>(with(R"("quantity_precision":3)", R"("quantity_precision":"3")")),
              "invalid type: string \"3\", expected u8");
    // A repeated key is refused; neither the first nor the last value wins.
    EXPECT_EQ(read_error<UnifiedSymbolInfo>(with(R"("min_qty":0.001)", R"("min_qty":0.001,"min_qty":1)")),
              "duplicate field `min_qty`");

    // 255 is the largest value that fits and has to be accepted, which fixes the limit between
    // this and the 256 refused above.
    auto max = json::from_str<UnifiedSymbolInfo>(with(R"("quantity_precision":3)", R"("quantity_precision":255)"));
    ASSERT_TRUE(max.has_value());
    EXPECT_EQ(max->quantity_precision, 255);
}

TEST(UnifiedSymbolInfoJson, ArrayForm) {
    // Values are taken by position, in the order the writer uses for its keys. Eleven elements are
    // enough: the twelfth, the quantity step, may be left off and then stays empty, although the
    // length error below speaks of 12.
    auto info = json::from_str<UnifiedSymbolInfo>(R"(["ETH/USDT",2,2,null,"okx_linear",0.01,10,0.01,1e6,1,0.1])");
    ASSERT_TRUE(info.has_value()) << info.error().display();
    EXPECT_EQ(info->exchange, exchanges::OkxLinear);
    EXPECT_EQ(info->quanto_multiplier, 0.1);
    EXPECT_EQ(info->quantity_step, std::nullopt);
    // OKX's inverse lot in USD, which no count of decimals says, reads and is written back.
    auto lots = json::from_str<UnifiedSymbolInfo>(R"(["BTC/USD",0,1,null,"okx_inverse",0.1,1e6,100,1e4,1,100,100])");
    ASSERT_TRUE(lots.has_value()) << lots.error().display();
    EXPECT_EQ(lots->quantity_step, 100.0);
    // With a value present the quantity step is written, as the last key.
    EXPECT_TRUE(json::to_string(*lots).ends_with(R"("quanto_multiplier":100.0,"quantity_step":100.0})"));
    EXPECT_EQ(read_error<UnifiedSymbolInfo>(R"(["ETH/USDT",2,2])"),
              "invalid length 3, expected struct UnifiedSymbolInfo with 12 elements");
    EXPECT_EQ(read_error<UnifiedOptionInfo>(R"([1.0,"USDT","P"])"),
              "invalid length 3, expected struct UnifiedOptionInfo with 4 elements");
}

// A time with an offset is converted on reading, and the offset itself is not kept: 16:00 at
// +08:00 is stored and written as 08:00 UTC. The short option type `c` is likewise written back as
// `Call`.
TEST(UnifiedOptionInfoJson, DeliveryTimeIsRfc3339InUtc) {
    auto info = json::from_str<UnifiedOptionInfo>(
        R"({"price":70000,"settle_coin":"USDT","option_type":"c","delivery_time":"2024-03-29T16:00:00+08:00","x":1})");
    ASSERT_TRUE(info.has_value()) << info.error().display();
    EXPECT_EQ(info->option_type, OptionType::Call);
    // Built from a calendar date plus hours, so the expected value does not pass through the
    // parser being tested.
    EXPECT_EQ(info->delivery_time, sys_days(std::chrono::year(2024) / 3 / 29) + hours(8));
    EXPECT_EQ(json::to_string(*info),
              R"({"price":70000.0,"settle_coin":"USDT","option_type":"Call","delivery_time":"2024-03-29T08:00:00Z"})");

    // A fraction of a second is written when there is one, in milliseconds as `.250`; whole
    // seconds are written without it.
    UnifiedOptionInfo fractional = *info;
    fractional.delivery_time += milliseconds(250);
    EXPECT_NE(json::to_string(fractional).find(R"("delivery_time":"2024-03-29T08:00:00.250Z")"), std::string::npos);

    EXPECT_EQ(read_error<UnifiedOptionInfo>(
                  R"({"price":1,"settle_coin":"USDT","option_type":"CALLS","delivery_time":"2024-03-29T08:00:00Z"})"),
              "unknown variant `CALLS`, expected `Put` or `Call`");
    // An unfinished object: each check below appends its own delivery time and the closing brace.
    const std::string option = R"({"price":1,"settle_coin":"USDT","option_type":"P","delivery_time":)";
    EXPECT_EQ(read_error<UnifiedOptionInfo>(option + "1711699200000}"),
              "invalid type: integer `1711699200000`, expected an RFC 3339 formatted date and time string");
    // A date without a time ends too early, whereas month 13 has the right shape but an impossible
    // value, so the messages differ. An integer timestamp is refused by type.
    EXPECT_EQ(read_error<UnifiedOptionInfo>(option + R"("2024-03-29"})"), "premature end of input");
    EXPECT_EQ(read_error<UnifiedOptionInfo>(option + R"("2024-13-29T00:00:00Z"})"), "input is out of range");
    EXPECT_EQ(read_error<UnifiedOptionInfo>(R"({"price":1,"settle_coin":"USDT","option_type":"P"})"),
              "missing field `delivery_time`");
}

// Checks an option record inside a symbol record, built in code and not read from text, so the
// writer is tested on its own before the round trip.
TEST(UnifiedSymbolInfoJson, OptionInfoNestsAndRoundTrips) {
    UnifiedSymbolInfo info;
    info.symbol = CurrencyPair("BTC", "USDT");
    info.exchange = exchanges::BybitOption;
    // Positional initialisation: strike price, settlement coin, option type, delivery time.
    // Reordering the members would change the meaning here.
    info.option_info =
        UnifiedOptionInfo{70000.0, "USDT", OptionType::Put, sys_days(std::chrono::year(2026) / 3 / 27) + hours(8)};
    info.quanto_multiplier = 1.0;
    const std::string text = json::to_string(info);
    EXPECT_NE(text.find(R"("option_info":{"price":70000.0,"settle_coin":"USDT","option_type":"Put",)"
                        R"("delivery_time":"2026-03-27T08:00:00Z"})"),
              std::string::npos)
        << text;
    EXPECT_EQ(json::from_str<UnifiedSymbolInfo>(text), info);
}

// ---- OrderType ----

TEST(OrderTypeJson, ReadsUnitAndStopForms) {
    struct Case {
        std::string_view text;
        OrderType expected;
    };
    // Types without a trigger are read from a plain string or from an object whose value is null.
    // The stop types need a payload, either an array with direction before price or an object
    // whose keys may come in either order, with unknown keys ignored. The reader does not check
    // the sign of the price: -1.5 is accepted.
    const Case cases[] = {
        {R"("MARKET")", OrderType::market()},
        {R"("limit")", OrderType::limit()},
        {R"("post_only")", OrderType::limit_maker()},
        {R"("Block trade-Limit")", OrderType::block_trade_limit()},
        {R"({"BlockTrade":null})", OrderType::block_trade()},
        {R"({"STOP_LIMIT":["Down",25000.5]})", OrderType::stop_limit(Direction::Down, 25000.5)},
        {R"({"stop_market":{"trigger_price":3,"x":[],"trigger_direction":"Up"}})",
         OrderType::stop_market(Direction::Up, 3.0)},
        {R"({"StopLimit":{"trigger_direction":"Down","trigger_price":-1.5}})",
         OrderType::stop_limit(Direction::Down, -1.5)},
    };
    for (const Case& c : cases) {
        auto r = json::from_str<OrderType>(c.text);
        ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error().display();
        EXPECT_EQ(*r, c.expected) << c.text;
        // Checked by itself, so the price is covered whatever the equality of OrderType compares.
        EXPECT_EQ(r->trigger_price, c.expected.trigger_price) << c.text;
    }
}

TEST(OrderTypeJson, RefusesWithTheReaderErrors) {
    // A stop type given as a bare string is recognised but lacks its payload, so it fails
    // differently from an unknown name. Aliases are not uniform: `STOP_LIMIT` is a known spelling,
    // `BLOCK_TRADE` is not. Inside the payload the direction is case-sensitive and the price must
    // be a number, not text. A type without a trigger takes null and nothing else.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"("StopMarket")", "invalid type: unit variant, expected struct variant"},
        {R"("STOP_LIMIT")", "invalid type: unit variant, expected struct variant"},
        {R"("BLOCK_TRADE")",
         "unknown variant `BLOCK_TRADE`, expected one of `Market`, `Limit`, `StopMarket`, `StopLimit`, "
         "`LimitMaker`, `BlockTrade`, `BlockTradeLimit`"},
        {R"({"Stop":["Up",1]})",
         "unknown variant `Stop`, expected one of `Market`, `Limit`, `StopMarket`, `StopLimit`, `LimitMaker`, "
         "`BlockTrade`, `BlockTradeLimit`"},
        {R"({"StopMarket":{"trigger_price":1}})", "missing field `trigger_direction`"},
        {R"({"StopMarket":{"trigger_direction":"Up","trigger_price":1,"trigger_price":2}})",
         "duplicate field `trigger_price`"},
        {R"({"StopMarket":["Up"]})", "invalid length 1, expected struct variant OrderType::StopMarket with 2 elements"},
        {R"({"StopLimit":[]})", "invalid length 0, expected struct variant OrderType::StopLimit with 2 elements"},
        {R"({"StopLimit":["up",1]})", "unknown variant `up`, expected `Up` or `Down`"},
        {R"({"StopLimit":["Up","1"]})", "invalid type: string \"1\", expected f64"},
        {R"({"Limit":1})", "invalid type: integer `1`, expected unit"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(read_error<OrderType>(text), message) << text;
    EXPECT_FALSE(json::from_str<OrderType>("1").has_value());
    EXPECT_FALSE(json::from_str<OrderType>("null").has_value());
    // The object form names exactly one type, so two keys are refused even if each would be valid
    // alone.
    EXPECT_FALSE(json::from_str<OrderType>(R"({"Limit":null,"Market":null})").has_value());
}

// One value of each order type, the stop types with a very small and a fractional price, must come
// back equal from its own text.
TEST(OrderTypeJson, WritesCanonicalNamesAndReadsThemBack) {
    const OrderType types[] = {OrderType::market(),
                               OrderType::limit(),
                               OrderType::limit_maker(),
                               OrderType::block_trade(),
                               OrderType::block_trade_limit(),
                               OrderType::stop_market(Direction::Up, 1e-7),
                               OrderType::stop_limit(Direction::Down, 25000.5)};
    for (const OrderType& type : types) {
        const std::string text = json::to_string(type);
        EXPECT_EQ(json::from_str<OrderType>(text), type) << text;
    }
    // Whatever alias was read, the writer uses the canonical name, and for stop types the object
    // form with the direction first.
    EXPECT_EQ(json::to_string(OrderType::limit_maker()), R"("LimitMaker")");
    EXPECT_EQ(json::to_string(OrderType::stop_limit(Direction::Down, 25000.5)),
              R"({"StopLimit":{"trigger_direction":"Down","trigger_price":25000.5}})");
    // An empty optional is written as null, although null is no valid order type by itself.
    EXPECT_EQ(json::to_string(std::optional<OrderType>()), "null");
}

// ---- order ids ----

TEST(OrderIdJson, IdsAreBareStrings) {
    // An id is written as a plain JSON string with no object around it, and a quotation mark
    // inside it is escaped.
    EXPECT_EQ(json::to_string(ClientOrderId("a\"1")), R"("a\"1")");
    EXPECT_EQ(json::to_string(std::vector<ClientOrderId>{ClientOrderId("a-1"), ClientOrderId("b_2")}),
              R"(["a-1","b_2"])");
    EXPECT_EQ(json::to_string(ExchangeOrderId("123")), R"("123")");
    EXPECT_EQ(json::from_str<ClientOrderId>(R"("x")"), ClientOrderId("x"));
    // A number is not turned into text, so an exchange that sends numeric ids needs another reader
    // for that field.
    EXPECT_EQ(read_error<ExchangeOrderId>("123"), "invalid type: integer `123`, expected a string");
}

// ---- serialize_as_display ----

struct DisplayFields {
    // One field each of floating-point, integer and enum type, to show that the display writer
    // works for all three.
    double price = 0.0;
    std::int64_t count = 0;
    Exchange exchange = exchanges::BybitLinear;
};

}  // namespace
}  // namespace json_forms_test
}  // namespace zq_core::domain

// The price combines two adapters: a reader taking a number or text, and the writer giving display
// text. The count and the exchange name the writer alone.
template <>
struct platform::json::Describe<zq_core::domain::json_forms_test::DisplayFields> {
    using T = zq_core::domain::json_forms_test::DisplayFields;
    using Number = zq_core::utils::ReadWrite<zq_core::utils::StringOrFloat, zq_core::utils::AsDisplay>;
    static constexpr auto description =
        json::record<T>("DisplayFields", json::field(&T::price, "price").with<Number>(),
                        json::field(&T::count, "count").with<zq_core::utils::AsDisplay>(),
                        json::field(&T::exchange, "exchange").with<zq_core::utils::AsDisplay>());
};

namespace zq_core::domain {
namespace json_forms_test {
namespace {

TEST(SerializeAsDisplay, WritesTheDisplayTextAsAString) {
    // Display text never uses an exponent, so 1e-7 and 1e21 are spelled out digit by digit, and
    // 1000.0 loses its `.0`. The sign of negative zero is kept. Infinity and NaN have no JSON
    // number form, and as strings they can still be written.
    const std::pair<double, std::string_view> floats[] = {
        {1000.0, R"("1000")"},      {0.25, R"("0.25")"},
        {1e-7, R"("0.0000001")"},   {1e21, R"("1000000000000000000000")"},
        {-0.0, R"("-0")"},          {std::numeric_limits<double>::infinity(), R"("inf")"},
        {std::nan(""), R"("NaN")"},
    };
    for (const auto& [value, text] : floats) {
        // A new string for each value, since the output object writes into it and earlier text
        // would spoil the comparison.
        std::string out;
        json::Output o(out);
        utils::serialize_as_display(o, value);
        EXPECT_EQ(out, text);
    }

    // Every value comes out as a string, the integer included.
    const DisplayFields fields{std::numeric_limits<double>::infinity(), 0, exchanges::GateIoSpot};
    const std::string text = json::to_string(fields);
    EXPECT_EQ(text, R"({"price":"inf","count":"0","exchange":"gate_io_spot"})");
    // The number-or-text reader takes the written text back, infinity included.
    auto back = json::from_str<DisplayFields>(R"({"price":"inf","count":0,"exchange":"gate_io_spot"})");
    // The text read back gives the count as a plain 0, because the lenient reader was set for the
    // price field alone.
    ASSERT_TRUE(back.has_value()) << back.error().display();
    EXPECT_EQ(back->price, std::numeric_limits<double>::infinity());
}

// ---- subscription messages in sets ----

TEST(SubscriptionMessageHash, EqualMessagesCollapseInASet) {
    // The name, the pair and the parameters all count towards equality. The messages below differ
    // from this one in a single respect each, apart from the plain copy.
    const SubscriptionMessage depth{"orderbook", CurrencyPair("BTC", "USDT"), {{"depth", "50"}}};
    SubscriptionMessage copy = depth;
    SubscriptionMessage deeper = depth;
    deeper.params["depth"] = "200";
    SubscriptionMessage other_pair = depth;
    other_pair.currency_pair = CurrencyPair("ETH", "USDT");
    const SubscriptionMessage bare{"orderbook", CurrencyPair("BTC", "USDT"), {}};

    std::unordered_set<SubscriptionMessage> set{depth, copy, deeper, other_pair, bare, bare};
    // Six inserts leave four: the copy merges with the original and the repeated bare message with
    // itself.
    EXPECT_EQ(set.size(), 4u);
    // Equal messages must hash alike, or an unordered set could keep both and subscribe twice to
    // the same stream.
    EXPECT_EQ(std::hash<SubscriptionMessage>{}(depth), std::hash<SubscriptionMessage>{}(copy));
    EXPECT_TRUE(set.contains(deeper));
    EXPECT_FALSE(set.contains(SubscriptionMessage{"trades", CurrencyPair("BTC", "USDT"), {}}));
}

}  // namespace
}  // namespace json_forms_test
}  // namespace zq_core::domain
