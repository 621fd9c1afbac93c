/*
 * Pins the text that values take as display text and inside fmt::format. Specialisations of
 * Display and Debug for a few demo types come first, because a specialisation has to be declared
 * before the first use that would instantiate it. The tests then reach them by two routes: a
 * direct call to display, and fmt::format, where {} leads to Display::write and {:?} to
 * Debug::write. The wrapper tests cover values whose plain {} form belongs to fmt itself.
 */
#include "platform/text/display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

// Its own namespace: debug_test.cpp, linked into the same executable, has other types of the same names.
namespace display_demo {

struct Error {
    std::string type;
    std::string message;
    // Written through write_debug, so the Display text ends in None or, for 10001, in Some(10001).
    std::optional<std::int64_t> code;
};

enum class Side { Buy, Sell };
// Unscoped on purpose of coverage: PlainB converts implicitly to the integer 1, yet must format as
// "B" through its Display.
enum Plain { PlainA, PlainB };

}  // namespace display_demo

// "Type: <type> Message: <message> Code <optional code>", the way the exchange error reads in messages.
template <>
struct platform::text::Display<display_demo::Error> {
    static void write(std::string& out, const display_demo::Error& e) {
        out.append("Type: ").append(e.type).append(" Message: ").append(e.message).append(" Code ");
        write_debug(out, e.code);
    }
};

template <>
struct platform::text::Debug<display_demo::Error> {
    static void write(std::string& out, const display_demo::Error& e) {
        // Leaves out type and code, so the Debug text cannot be mistaken for the Display text when
        // a test checks which one fmt picked.
        DebugStruct(out, "Error").field("message", e.message).finish();
    }
};

// Side gets a Display but no Debug; the test that expects {:?} to be refused depends on that.
template <>
struct platform::text::Display<display_demo::Side> {
    static void write(std::string& out, display_demo::Side side) {
        out.append(side == display_demo::Side::Buy ? "buy" : "sell");
    }
};

template <>
struct platform::text::Display<display_demo::Plain> {
    static void write(std::string& out, display_demo::Plain value) {
        out.append(value == display_demo::PlainA ? "A" : "B");
    }
};

namespace platform::text {
namespace display_test {
namespace {

TEST(Display, BuiltInForms) {
    EXPECT_EQ(display(std::string("as is \"quoted\"\n")), "as is \"quoted\"\n");
    EXPECT_EQ(display(std::string_view("view")), "view");
    EXPECT_EQ(display("literal"), "literal");
    // A null pointer gives empty text and is not read as a string.
    EXPECT_EQ(display(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(display(true), "true");
    EXPECT_EQ(display(-42), "-42");
    EXPECT_EQ(display(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(display('x'), "x");
    EXPECT_EQ(display(U'\u00b5'), "\u00b5");
    EXPECT_EQ(display(1.0), "1");
    EXPECT_EQ(display(0.00012), "0.00012");
    EXPECT_EQ(display(1e21), "1000000000000000000000");
    EXPECT_EQ(display(0.1f), "0.1");
    EXPECT_EQ(display(Verbatim{"raw"}), "raw");

    std::string out = "n=";
    write_display(out, 7u);
    EXPECT_EQ(out, "n=7");
}

TEST(Display, ExchangeErrorExample) {
    // An empty message still keeps the spaces on both sides of it, hence two spaces before Code.
    EXPECT_EQ(display(display_demo::Error{"RateLimit(None)", "", std::nullopt}),
              "Type: RateLimit(None) Message:  Code None");
    EXPECT_EQ(display(display_demo::Error{"InvalidOrder", "too small", 10001}),
              "Type: InvalidOrder Message: too small Code Some(10001)");
    EXPECT_EQ(display(display_demo::Error{"Unknown", "x", -1}), "Type: Unknown Message: x Code Some(-1)");
}

TEST(DisplayFmt, OwnDisplayTypesFormatDirectly) {
    const display_demo::Error error{"Timeout", "late", std::nullopt};
    EXPECT_EQ(fmt::format("error: {}", error), "error: Type: Timeout Message: late Code None");
    EXPECT_EQ(fmt::format("{:?}", error), R"(Error { message: "late" })");
    EXPECT_EQ(fmt::format("{} {}", display_demo::Side::Sell, display_demo::PlainB), "sell B");
    // fmt::runtime leaves the check of the format string to run time, so the refusal arrives as an
    // exception the test can catch.
    EXPECT_THROW(static_cast<void>(fmt::format(fmt::runtime("{:?}"), display_demo::Side::Buy)), fmt::format_error);
}

TEST(DisplayFmt, Wrappers) {
    EXPECT_EQ(fmt::format("{}", debug_arg(std::optional<int>(1))), "Some(1)");
    EXPECT_EQ(fmt::format("{}", debug_arg(std::string("q"))), R"("q")");
    EXPECT_EQ(fmt::format("{}", debug_arg(std::vector<double>{1.0, 0.5})), "[1.0, 0.5]");
    EXPECT_EQ(fmt::format("{}", display_arg(100.0)), "100");
    // Width and alignment apply to the finished text: one character padded to six columns gives
    // five spaces and then 1.
    EXPECT_EQ(fmt::format("[{:>6}]", debug_arg(1)), "[     1]");
    EXPECT_EQ(fmt::format("{}", debug_pretty_arg(std::vector<int>{1})), "[\n    1,\n]");
    // fmt's own forms of the built-in types are untouched.
    EXPECT_EQ(fmt::format("{} {}", 42, std::string("s")), "42 s");
}

}  // namespace
}  // namespace display_test
}  // namespace platform::text
