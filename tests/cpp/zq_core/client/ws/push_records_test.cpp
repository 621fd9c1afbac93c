// The kit's reading of a topic's pushes and the conversion of their records, on a made-up venue's push: what a push
// that does not read, a record that does not read or convert, and a record passed over cost, and the lines each
// leaves.

#include "zq_core/client/ws/push_records.h"

#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/json/partial_list.h"
#include "platform/log/capture_sink.h"
#include "zq_core/domain/general_error.h"

namespace push_records_test {

// A plain aggregate, so the tests can write records as {"BTCUSDT", 1}. Since `size` is a double, a
// quoted figure such as "x" makes the record unreadable.
struct VenuePosition {
    std::string symbol;
    double size = 0;
};

// The list keeps the records that read and sets aside those that do not, so one bad record does
// not cost the whole push.
struct VenuePush {
    platform::json::PartialList<VenuePosition> data;
};

}  // namespace push_records_test

// A specialization has to be declared in a namespace that encloses the template, and before the
// first read that needs it, so the test namespace closes here and reopens below.
template <>
struct platform::json::Describe<push_records_test::VenuePosition> {
    using T = push_records_test::VenuePosition;
    static constexpr auto description =
        record<T>("VenuePosition", field(&T::symbol, "symbol"), field(&T::size, "size"));
};

template <>
struct platform::json::Describe<push_records_test::VenuePush> {
    using T = push_records_test::VenuePush;
    static constexpr auto description = record<T>("VenuePush", field(&T::data, "data"));
};

namespace push_records_test {
namespace {

using namespace zq_core::client::ws;
using platform::log::Level;
using platform::net::ws::Message;

constexpr const char* target = "venue::positions";

TEST(PushRecords, APushIsReadWholeWithItsUnreadRecordsNamedAndTheOnesPassedOverDropped) {
    platform::log::ScopedCapture capture;
    const PushLines lines{target, "venue-1", "position"};
    // The predicate answers true for a record to keep. The "symbol" argument names the field whose
    // value identifies an unread record in its log line.
    const auto read = [&](const std::string& text) {
        return read_records<VenuePush>(lines, Message::text(text), &VenuePush::data, "symbol",
                                       [](const VenuePosition& p) { return p.symbol != "ETHUSDT"; });
    };

    // One record for each outcome: BTCUSDT reads and is kept, SOLUSDT has a string where a number
    // belongs, and ETHUSDT reads but the predicate turns it down. One of the three is left.
    const auto push = read(R"({"data":[{"symbol":"BTCUSDT","size":1},{"symbol":"SOLUSDT","size":"x"},)"
                           R"({"symbol":"ETHUSDT","size":2}]})");
    ASSERT_TRUE(push.has_value());
    ASSERT_EQ(push->data.size(), 1u);
    EXPECT_EQ(push->data[0].symbol, "BTCUSDT");
    // Matched by its beginning because the reader's own reason follows the colon. The record is
    // named SOLUSDT although it never became a `VenuePosition`.
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .target = target,
                              .contains = "[venue-1]: A position record (SOLUSDT) of the push was not read: "}),
              1u)
        << capture->report();

    // Nothing left once the records that did not read or were passed over are gone; a push that does not read.
    EXPECT_FALSE(read(R"({"data":[{"symbol":"ETHUSDT","size":2}]})").has_value());
    EXPECT_FALSE(read(R"({"data":[]})").has_value());
    // An object where the list belongs fails the push itself, unlike the two reads above, which
    // come to nothing because no record is left.
    EXPECT_FALSE(read(R"({"data":{}})").has_value());
    // The capture has been open since the first read, so a count of one also shows that the two
    // pushes left without records wrote no such line.
    EXPECT_EQ(
        capture->count(
            {.level = Level::Warn, .target = target, .contains = "[venue-1]: Failed to read position response: "}),
        1u)
        << capture->report();
}

TEST(PushRecords, ARecordThatDoesNotConvertCostsItselfOrItsPush) {
    using Converted = std::expected<std::string, zq_core::domain::GeneralError>;
    // A negative size stands for any conversion failure; the symbol goes into the error so that
    // the log line can be matched in full.
    const auto convert = [](const VenuePosition& p) -> Converted {
        if (p.size < 0) return std::unexpected(zq_core::domain::GeneralError("negative size of " + p.symbol));
        return p.symbol;
    };
    // The failing record sits in the middle, so the expected BTCUSDT and SOLUSDT also show that
    // conversion goes on after a failure and keeps the order.
    const std::vector<VenuePosition> mixed{{"BTCUSDT", 1}, {"ETHUSDT", -1}, {"SOLUSDT", 2}};
    const std::vector<VenuePosition> failing{{"ETHUSDT", -1}};
    struct Case {
        UnconvertedRecord unconverted;
        Level level;
        std::vector<VenuePosition> records;
        // Empty optional: the push is gone. An empty vector is a different answer: the push stands
        // and held no records.
        std::optional<std::vector<std::string>> unified;
    };
    // With LeftOut, `mixed` loses only ETHUSDT and warns, while `failing` has nothing left and
    // yields no push. With DropsPush the one failure costs BTCUSDT and SOLUSDT too. An empty input
    // is not a failure and gives an empty list.
    const Case cases[] = {
        {UnconvertedRecord::LeftOut, Level::Warn, mixed, std::vector<std::string>{"BTCUSDT", "SOLUSDT"}},
        {UnconvertedRecord::LeftOut, Level::Error, failing, std::nullopt},
        {UnconvertedRecord::DropsPush, Level::Error, mixed, std::nullopt},
        {UnconvertedRecord::LeftOut, Level::Warn, {}, std::vector<std::string>{}},
    };
    for (const Case& c : cases) {
        // Opened anew for each case, so that lines of an earlier case do not enter the count.
        platform::log::ScopedCapture capture;
        SCOPED_TRACE(c.records.size());
        EXPECT_EQ(
            convert_records<std::string>({target, "venue-1", "position", c.level, c.unconverted}, c.records, convert),
            c.unified);
        // The level is part of the match, so a failure logged at another level than the case
        // passes in would count as zero.
        EXPECT_EQ(capture->count({.level = c.level,
                                  .target = target,
                                  .message = "[venue-1]: Failed to convert to unified position: negative size of "
                                             "ETHUSDT"}),
                  c.records.empty() ? 0u : 1u)
            << capture->report();
    }
}

// A venue's "NaN", "inf" or "-inf" where it sends a number is no number: a position whose size is one is refused as
// one whose size does not read, and its other figures that are one read as absent, whatever their sign.
TEST(PushRecords, APositionFigureThatIsNotAFiniteNumberReadsAsOneThatDoesNotRead) {
    using zq_core::domain::UnifiedPosition;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // This conversion succeeds for every record, so the refusals expected below come from
    // `convert_records` checking the finished position, not from the lambda.
    const auto convert =
        [nan, inf](const VenuePosition& p) -> std::expected<UnifiedPosition, zq_core::domain::GeneralError> {
        UnifiedPosition position;
        // The first three letters are the base: "BTCUSDT" gives "BTC".
        position.symbol = zq_core::domain::CurrencyPair(p.symbol.substr(0, 3), "USDT");
        position.quantity = p.size;
        position.entry_price = nan;
        position.liquidation_price = inf;
        position.unrealized_pnl = -inf;
        position.cumulative_realized_pnl = -inf;
        position.value = 2.5;
        return position;
    };
    platform::log::ScopedCapture capture;
    // The quantities become NaN, -inf and 3, so only the last record survives, although its other
    // figures are not finite either.
    const std::vector<VenuePosition> records{{"BTCUSDT", nan}, {"SOLUSDT", -inf}, {"ETHUSDT", 3}};
    const auto unified =
        convert_records<UnifiedPosition>({target, "venue-1", "position", Level::Warn}, records, convert);
    ASSERT_TRUE(unified);
    ASSERT_EQ(unified->size(), 1u);
    EXPECT_EQ((*unified)[0].quantity, 3.0);
    // Plain figures fall back to zero, whereas the optional `cumulative_realized_pnl` becomes
    // empty. The finite 2.5 passes unchanged.
    EXPECT_EQ((*unified)[0].entry_price, 0.0);
    EXPECT_EQ((*unified)[0].liquidation_price, 0.0);
    EXPECT_EQ((*unified)[0].unrealized_pnl, 0.0);
    EXPECT_EQ((*unified)[0].cumulative_realized_pnl, std::nullopt);
    EXPECT_EQ((*unified)[0].value, 2.5);
    // The two refusals are worded differently: NaN is not a number at all, -inf is a number but
    // not a finite one. Each is logged once.
    for (const char* size : {"a number (NaN)", "a finite number (-inf)"}) {
        EXPECT_EQ(capture->count({.level = Level::Warn,
                                  .target = target,
                                  .message = std::string("[venue-1]: Failed to convert to unified position: its size "
                                                         "is not ") +
                                             size}),
                  1u)
            << capture->report();
    }
}

}  // namespace
}  // namespace push_records_test
