// Ring buffer, error-logging helper and topic readers.

#include <gtest/gtest.h>

#include <stdexcept>

#include "kestrelon/datasource/topic.h"
#include "kestrelon/utils/log_error.h"
#include "kestrelon/utils/ring_buffer.h"
#include "platform/log/capture_sink.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::utils {
namespace utils_utils_test {
namespace {

using platform::log::Level;

TEST(RingBufferTest, AFullBufferDropsItsOldestValue) {
    RingBuffer<int> buffer(3);
    // With room for three, pushing 4 drops 1 and pushing 5 drops 2, which leaves 3, 4, 5 from
    // oldest to newest.
    for (int i = 1; i <= 5; ++i) buffer.push(i);
    EXPECT_EQ(buffer.size(), 3u);
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.end()), (std::vector{3, 4, 5}));
    EXPECT_EQ(buffer.front(), 3);
    EXPECT_EQ(buffer.back(), 5);
    EXPECT_EQ(platform::text::debug(buffer), "[3, 4, 5]");

    RingBuffer<int> single(0);  // never holds less than the latest value
    single.push(1);
    single.push(2);
    // A capacity of 0 behaves as 1: the push of 2 drops the 1.
    EXPECT_EQ(std::vector<int>(single.begin(), single.end()), (std::vector{2}));
}

TEST(LogErrorTest, PassesResultsThroughAndLogsFailuresOnce) {
    // The capture has to be in place before the first call, as the counts below rest on the events
    // it collects.
    platform::log::ScopedCapture capture;
    std::expected<int, zq_core::domain::GeneralError> ok = 5;
    EXPECT_EQ(log_error(ok), ok);
    EXPECT_EQ(capture->count(), 0u);

    // The context becomes the outer message and "connection refused" stays beneath it, so the
    // logged text shows which of the two was taken.
    auto inner = zq_core::domain::GeneralError("connection refused").context("Failed to fetch secrets");
    std::expected<int, zq_core::domain::GeneralError> failed = std::unexpected(inner);
    EXPECT_EQ(log_error(failed), failed);
    // std::runtime_error has no equality operator, so this result can only be checked for failure,
    // not compared with its input as above.
    std::expected<void, std::runtime_error> empty = std::unexpected(std::runtime_error(""));
    EXPECT_FALSE(log_error(empty));

    const auto events = capture->matching({.level = Level::Error, .target = "kestrelon::utils"});
    // One event for each failure, in call order. An empty message is still logged.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, "Failed to fetch secrets");  // the outermost message only
    EXPECT_EQ(events[1].message, "");
}

TEST(TopicTest, ReadsPairAndIntervalOfCandleTopics) {
    // The dashes separate the parts of a topic: the interval is the second and the pair the third,
    // itself split at the slash.
    auto pair = datasource::currency_pair_from_topic("candles-1m-BTC/USDT-bybit_linear");
    ASSERT_TRUE(pair);
    EXPECT_EQ(*pair, (zq_core::domain::CurrencyPair{"BTC", "USDT"}));
    EXPECT_EQ(datasource::interval_from_topic("candles-4h-BTC/USDT-x"), zq_core::domain::Interval::FourHour);
    // A topic that ends after its first part gives no value for either reader.
    EXPECT_FALSE(datasource::currency_pair_from_topic("candles"));
    EXPECT_FALSE(datasource::interval_from_topic("candles"));
}

}  // namespace
}  // namespace utils_utils_test
}  // namespace kestrelon::utils
