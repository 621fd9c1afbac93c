/*
 * Checks the texts an exchange error produces and how such an error behaves once wrapped in a
 * general error. Factory functions build the error from a kind, a message and an optional code,
 * and the display and debug forms are compared character for character. Wrapping keeps the typed
 * error reachable, and adding context puts a new message on top while the original stays in the
 * chain below.
 */
#include "zq_core/domain/exchange_error.h"

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::domain {
namespace exchange_error_test {
namespace {

using namespace std::chrono_literals;

// The layout is fixed, so an empty message leaves two spaces before `Code`. A rate limit prints
// its optional wait inside the kind, in the larger unit once it reaches a second: 1500ms is
// `1.5s`, 250ms stays `250ms`. Negative codes are kept as they are.
TEST(ExchangeError, DisplayTexts) {
    const std::pair<ExchangeError, std::string> cases[] = {
        {ExchangeError::rate_limit(std::nullopt), "Type: RateLimit(None) Message:  Code None"},
        {ExchangeError::rate_limit(1500ms), "Type: RateLimit(Some(1.5s)) Message:  Code None"},
        {ExchangeError::rate_limit(250ms), "Type: RateLimit(Some(250ms)) Message:  Code None"},
        {ExchangeError::make(ExchangeErrorKind::InvalidOrder, "bad qty", 10001),
         "Type: InvalidOrder Message: bad qty Code Some(10001)"},
        {ExchangeError::make(ExchangeErrorKind::Unknown, "x", -1), "Type: Unknown Message: x Code Some(-1)"},
        {ExchangeError::authentication("denied"), "Type: Authentication Message: denied Code None"},
        {ExchangeError::parsing_error("Unable to parse order: eof"),
         "Type: ParsingError Message: Unable to parse order: eof Code None"},
        {ExchangeError::timeout("late"), "Type: Timeout Message: late Code None"},
        {ExchangeError::send_error("GET failed"), "Type: Send Message: GET failed Code None"},
        {ExchangeError::make(ExchangeErrorKind::UnviableParameter, "", std::nullopt),
         "Type: UnviableParameter Message:  Code None"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(platform::text::display(error), text);
}

// Unlike the display form, the debug form quotes the message and escapes the quotation marks
// within it.
TEST(ExchangeError, DebugForm) {
    EXPECT_EQ(platform::text::debug(ExchangeError::make(ExchangeErrorKind::InvalidOrder, "say \"no\"", 7)),
              "ExchangeError { error_type: InvalidOrder, message: \"say \\\"no\\\"\", code: Some(7) }");
    EXPECT_EQ(platform::text::debug(ExchangeError::rate_limit(2s)),
              "ExchangeError { error_type: RateLimit(Some(2s)), message: \"\", code: None }");
}

TEST(GeneralError, WrapsAndChains) {
    const auto inner = ExchangeError::make(ExchangeErrorKind::InsufficientFunds, "no money", 110007);
    // Wrapping adds no text of its own: the display is the inner one, and the typed error, code
    // included, can be fetched back.
    const GeneralError wrapped = to_general_error(inner);
    EXPECT_EQ(platform::text::display(wrapped), platform::text::display(inner));
    ASSERT_NE(wrapped.get_if<ExchangeError>(), nullptr);
    EXPECT_EQ(wrapped.get_if<ExchangeError>()->code, 110007);
    // Asking for a type that is not held gives a null pointer, so callers have to test before
    // dereferencing.
    EXPECT_EQ(wrapped.get_if<int>(), nullptr);

    // Context becomes the new outermost layer. get_if looks at that layer alone and so no longer
    // sees the exchange error, while find walks down the causes and does.
    const GeneralError outer = wrapped.context("place order failed");
    EXPECT_EQ(platform::text::display(outer), "place order failed");
    EXPECT_EQ(outer.get_if<ExchangeError>(), nullptr);
    ASSERT_NE(outer.find<ExchangeError>(), nullptr);
    // The detailed text appends the cause under its own heading; an error without a cause, as
    // below, prints just its message.
    EXPECT_EQ(outer.detailed(), "place order failed\n\nCaused by:\n    " + platform::text::display(inner));
    EXPECT_EQ(GeneralError("Invalid symbol: BTC").detailed(), "Invalid symbol: BTC");
}

}  // namespace
}  // namespace exchange_error_test
}  // namespace zq_core::domain
