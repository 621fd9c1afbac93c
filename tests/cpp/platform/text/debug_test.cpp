#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace demo {

// A small error record shaped like the ones the exchange layer builds on this layer.
struct RateLimited {
    std::optional<std::chrono::nanoseconds> retry_after;
};
enum class Kind { InvalidOrder, Authentication };
using ErrorType = std::variant<Kind, RateLimited>;

struct Error {
    ErrorType error_type;
    std::string message;
    std::optional<std::int64_t> code;
};

struct Point {
    int x;
    std::string y;
};

// Types found by a concept, the way other layers describe their records.
struct Tagged {
    static constexpr std::string_view tag = "Tagged";
    int value;
};
template <class T>
concept HasTag = requires {
    T::tag;
};

}  // namespace demo

template <>
struct platform::text::Debug<demo::ErrorType> {
    static void write(std::string& out, const demo::ErrorType& type) {
        if (const auto* rate = std::get_if<demo::RateLimited>(&type)) {
            DebugTuple(out, "RateLimit").field(rate->retry_after).finish();
        } else {
            out.append(std::get<demo::Kind>(type) == demo::Kind::InvalidOrder ? "InvalidOrder" : "Authentication");
        }
    }
};

template <>
struct platform::text::Debug<demo::Error> {
    static void write(std::string& out, const demo::Error& e) {
        DebugStruct(out, "ExchangeError")
            .field("error_type", e.error_type)
            .field("message", e.message)
            .field("code", e.code)
            .finish();
    }
};

template <>
struct platform::text::Debug<demo::Point> {
    static void write(std::string& out, const demo::Point& p) {
        DebugStruct(out, "Point").field("x", p.x).field("y", p.y).finish();
    }
};

template <demo::HasTag T>
struct platform::text::Debug<T> {
    static void write(std::string& out, const T& value) { DebugTuple(out, T::tag).field(value.value).finish(); }
};

namespace platform::text {
namespace debug_test {
namespace {

using namespace std::chrono_literals;

TEST(DebugScalars, NumbersAndBooleans) {
    EXPECT_EQ(debug(true), "true");
    EXPECT_EQ(debug(false), "false");
    EXPECT_EQ(debug(0), "0");
    EXPECT_EQ(debug(-42), "-42");
    EXPECT_EQ(debug(std::int8_t{-5}), "-5");
    EXPECT_EQ(debug(std::uint8_t{200}), "200");
    EXPECT_EQ(debug(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(debug(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(debug(1.0), "1.0");
    EXPECT_EQ(debug(1e-7), "1e-7");
    EXPECT_EQ(debug(0.5f), "0.5");
}

TEST(DebugText, QuotedAndEscaped) {
    const struct {
        std::string_view text;
        const char* debug;
    } cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"it's", R"("it's")"},
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {std::string_view("nul\0byte", 8), R"("nul\0byte")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"{braces} [and] (parens)", R"x("{braces} [and] (parens)")x"},
        // Printable non-ASCII stays as it is.
        {"caf\u00e9 \u65e5\u672c \U0001F680", "\"caf\u00e9 \u65e5\u672c \U0001F680\""},
        // Invisible and combining characters are escaped.
        {"\u00a0", R"("\u{a0}")"},
        {"\u0085", R"("\u{85}")"},
        {"zero\u200bwidth", R"("zero\u{200b}width")"},
        {"line\u2028sep", R"("line\u{2028}sep")"},
        {"e\u0301", R"("e\u{301}")"},
        {"\ufeff", R"("\u{feff}")"},
        // Bytes that are not UTF-8 show as the replacement character, one per broken sequence.
        {"fo\xff", "\"fo\uFFFD\""},
        {"\xe2\x82", "\"\uFFFD\""},
        {"\xe2\x82x", "\"\uFFFDx\""},
        {"\xc0\xaf", "\"\uFFFD\uFFFD\""},
        {"\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(debug(c.text), c.debug) << c.text;
        EXPECT_EQ(debug(std::string(c.text)), c.debug) << c.text;
    }
    EXPECT_EQ(debug("literal"), R"("literal")");
    const char* pointer = "pointer";
    EXPECT_EQ(debug(pointer), R"("pointer")");
    EXPECT_EQ(debug(static_cast<const char*>(nullptr)), "null");
}

TEST(DebugText, Characters) {
    EXPECT_EQ(debug('a'), "'a'");
    EXPECT_EQ(debug('\''), R"('\'')");
    EXPECT_EQ(debug('"'), R"('"')");
    EXPECT_EQ(debug('\n'), R"('\n')");
    EXPECT_EQ(debug('\0'), R"('\0')");
    EXPECT_EQ(debug(U'\u00e9'), "'\u00e9'");
    EXPECT_EQ(debug(U'\u200b'), R"('\u{200b}')");
}

TEST(DebugText, ByteStrings) {
    EXPECT_EQ(debug(ByteString{"fo\xff"}), R"(b"fo\xff")");
    EXPECT_EQ(debug(ByteString{std::string_view("\t\"\0\\\n\r\x7f\x80", 8)}), R"(b"\t\"\0\\\n\r\x7f\x80")");
    EXPECT_EQ(debug(ByteString{""}), R"(b"")");
}

TEST(DebugStd, OptionalsAndResults) {
    EXPECT_EQ(debug(std::optional<int>(1)), "Some(1)");
    EXPECT_EQ(debug(std::optional<int>()), "None");
    EXPECT_EQ(debug(std::nullopt), "None");
    EXPECT_EQ(debug(std::optional<std::string>("a")), R"(Some("a"))");
    EXPECT_EQ(debug(std::optional<std::optional<int>>(std::optional<int>())), "Some(None)");
    EXPECT_EQ(debug(std::optional<std::int64_t>(-10001)), "Some(-10001)");
    EXPECT_EQ(debug(std::expected<int, std::string>(7)), "Ok(7)");
    EXPECT_EQ(debug(std::expected<int, std::string>(std::unexpect, "bad")), R"(Err("bad"))");
    EXPECT_EQ(debug(std::expected<void, int>()), "Ok(())");
}

TEST(DebugStd, Sequences) {
    EXPECT_EQ(debug(std::vector<int>{1, 2, 3}), "[1, 2, 3]");
    EXPECT_EQ(debug(std::vector<int>{}), "[]");
    EXPECT_EQ(debug(std::vector<std::string>{"a", "b"}), R"(["a", "b"])");
    EXPECT_EQ(debug(std::vector<bool>{true, false}), "[true, false]");
    EXPECT_EQ(debug(std::vector<std::vector<int>>{{1}, {}}), "[[1], []]");
    EXPECT_EQ(debug(std::deque<double>{1.0, 0.5}), "[1.0, 0.5]");
    EXPECT_EQ(debug(std::array<int, 2>{4, 5}), "[4, 5]");
    const int raw[] = {7, 8};
    EXPECT_EQ(debug(raw), "[7, 8]");
    EXPECT_EQ(debug(std::span<const int>(raw)), "[7, 8]");
    EXPECT_EQ(debug(as_list(std::set<int>{2, 1})), "[1, 2]");
}

TEST(DebugStd, MapsSetsAndTuples) {
    EXPECT_EQ(debug(std::map<std::string, int>{{"a", 1}, {"b", 2}}), R"({"a": 1, "b": 2})");
    EXPECT_EQ(debug(std::map<int, int>{}), "{}");
    EXPECT_EQ(debug(std::unordered_map<std::string, std::vector<int>>{{"k", {1}}}), R"({"k": [1]})");
    const std::vector<std::pair<std::string, int>> pairs{{"y", 2}, {"x", 1}};
    EXPECT_EQ(debug(as_map(pairs)), R"({"y": 2, "x": 1})");
    EXPECT_EQ(debug(pairs), R"([("y", 2), ("x", 1)])");
    EXPECT_EQ(debug(std::set<int>{2, 1}), "{1, 2}");
    EXPECT_EQ(debug(std::set<int>{}), "{}");
    EXPECT_EQ(debug(std::pair<int, std::string>(1, "a")), R"((1, "a"))");
    EXPECT_EQ(debug(std::tuple<int, bool, double>(1, true, 2.0)), "(1, true, 2.0)");
    EXPECT_EQ(debug(std::tuple<int>(1)), "(1,)");
    EXPECT_EQ(debug(std::tuple<>()), "()");
    EXPECT_EQ(debug(std::monostate{}), "()");
}

TEST(DebugStd, OwningPointersShowThePointee) {
    EXPECT_EQ(debug(std::make_unique<int>(5)), "5");
    EXPECT_EQ(debug(std::make_shared<std::string>("s")), R"("s")");
    EXPECT_EQ(debug(std::unique_ptr<int>()), "null");
    EXPECT_EQ(debug(std::optional<std::shared_ptr<int>>(std::make_shared<int>(3))), "Some(3)");
}

TEST(DebugBuilders, RecordsAndTuples) {
    EXPECT_EQ(debug(demo::Point{1, "a"}), R"(Point { x: 1, y: "a" })");

    std::string out;
    DebugStruct(out, "Empty").finish();
    EXPECT_EQ(out, "Empty");

    out.clear();
    DebugTuple(out, "Unit").finish();
    EXPECT_EQ(out, "Unit");

    out.clear();
    DebugTuple(out, "Some").field(1).finish();
    EXPECT_EQ(out, "Some(1)");

    out.clear();
    DebugStruct(out, "Wrapper")
        .field("point", demo::Point{-1, ""})
        .field_with("raw", [](std::string& o) { o.append("<opaque>"); })
        .field("name", Verbatim{"Client"})
        .finish();
    EXPECT_EQ(out, R"(Wrapper { point: Point { x: -1, y: "" }, raw: <opaque>, name: Client })");

    out.clear();
    DebugStruct(out, "Partial").field("a", 1).finish_non_exhaustive();
    EXPECT_EQ(out, "Partial { a: 1, .. }");
    out.clear();
    DebugStruct(out, "Hidden").finish_non_exhaustive();
    EXPECT_EQ(out, "Hidden { .. }");

    out.clear();
    DebugList(out).entry(1).entry_with([](std::string& o) { o.append("two"); }).finish();
    EXPECT_EQ(out, "[1, two]");
    out.clear();
    DebugMap(out).entry(std::string("k"), 1).finish();
    EXPECT_EQ(out, R"({"k": 1})");
    out.clear();
    DebugSet(out).entry(1).entry(2).finish();
    EXPECT_EQ(out, "{1, 2}");
}

TEST(DebugBuilders, AppendToTheCallersText) {
    std::string out = "prefix ";
    write_debug(out, std::vector<int>{1});
    out += " ";
    write_debug(out, demo::Point{2, "b"});
    EXPECT_EQ(out, R"(prefix [1] Point { x: 2, y: "b" })");
}

TEST(DebugBuilders, ConstrainedSpecializationsFromOtherLayers) {
    EXPECT_EQ(debug(demo::Tagged{3}), "Tagged(3)");
    EXPECT_EQ(debug(std::vector<demo::Tagged>{{1}, {2}}), "[Tagged(1), Tagged(2)]");
    static_assert(HasDebug<demo::Tagged>);
    static_assert(!HasDebug<demo::Kind>);
}

TEST(DebugExamples, ExchangeErrorForms) {
    const demo::Error rate_limited{demo::RateLimited{std::nullopt}, "", std::nullopt};
    EXPECT_EQ(debug(rate_limited), R"(ExchangeError { error_type: RateLimit(None), message: "", code: None })");
    EXPECT_EQ(debug(demo::ErrorType{demo::RateLimited{2s}}), "RateLimit(Some(2s))");
    EXPECT_EQ(debug(demo::ErrorType{demo::RateLimited{250ms}}), "RateLimit(Some(250ms))");
    EXPECT_EQ(debug(demo::ErrorType{demo::RateLimited{1500ms}}), "RateLimit(Some(1.5s))");
    EXPECT_EQ(debug(demo::ErrorType{demo::RateLimited{1800s}}), "RateLimit(Some(1800s))");
    const demo::Error invalid{demo::Kind::InvalidOrder, "qty \"0\" too small", 10001};
    EXPECT_EQ(debug(invalid),
              R"(ExchangeError { error_type: InvalidOrder, message: "qty \"0\" too small", code: Some(10001) })");
    const demo::Error negative{demo::Kind::Authentication, "bad key", -2015};
    EXPECT_EQ(debug(negative),
              R"(ExchangeError { error_type: Authentication, message: "bad key", code: Some(-2015) })");
}

TEST(DebugPretty, OneEntryPerLineWithTrailingCommas) {
    std::string out;
    write_debug_pretty(out, demo::Point{1, "a"});
    EXPECT_EQ(out,
              "Point {\n"
              "    x: 1,\n"
              "    y: \"a\",\n"
              "}");

    const std::map<std::string, std::vector<demo::Point>> trades{{"BTC/USDT", {{1, "a\nb"}}}, {"ETH/USDT", {}}};
    EXPECT_EQ(debug_pretty(trades),
              "{\n"
              "    \"BTC/USDT\": [\n"
              "        Point {\n"
              "            x: 1,\n"
              "            y: \"a\\nb\",\n"
              "        },\n"
              "    ],\n"
              "    \"ETH/USDT\": [],\n"
              "}");

    EXPECT_EQ(debug_pretty(std::optional<int>(2)), "Some(\n    2,\n)");
    EXPECT_EQ(debug_pretty(std::optional<int>()), "None");
    EXPECT_EQ(debug_pretty(std::tuple<int>(1)), "(\n    1,\n)");
    EXPECT_EQ(debug_pretty(std::set<int>{1, 2}), "{\n    1,\n    2,\n}");
    EXPECT_EQ(debug_pretty(std::vector<int>{}), "[]");

    out.clear();
    const bool was = debug_alternate();
    write_debug_pretty(out, std::vector<int>{1});
    EXPECT_EQ(debug_alternate(), was);
    EXPECT_EQ(debug(std::vector<int>{1, 2}), "[1, 2]");
}

TEST(DebugPretty, NonExhaustiveRecord) {
    struct Half {};
    std::string out;
    const bool previous = detail::debug_alternate;
    detail::debug_alternate = true;
    DebugStruct(out, "Half").field("a", 1).finish_non_exhaustive();
    detail::debug_alternate = previous;
    EXPECT_EQ(out, "Half {\n    a: 1,\n    ..\n}");
}

}  // namespace
}  // namespace debug_test
}  // namespace platform::text
