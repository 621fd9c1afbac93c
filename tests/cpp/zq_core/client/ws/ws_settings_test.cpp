/*
 * Pins the default retry, heartbeat and reconnect settings of the websocket client, so that a
 * changed default shows up as a failing test. It also checks how reconnect settings behave when
 * copied, with their callbacks shared and their delays handed out anew, and how an unknown error
 * is worded.
 */
#include <chrono>
#include <limits>

#include <gtest/gtest.h>

#include "platform/text/debug.h"
#include "zq_core/client/ws/reconnect_config.h"
#include "zq_core/client/ws/retry_config.h"
#include "zq_core/client/ws/ws_error.h"

namespace ws_settings_test {
namespace {

using namespace zq_core::client::ws;
using namespace std::chrono_literals;

TEST(WsRetrySettings, DefaultsAreTheTradersValuesAndNoLimitMeansTheLargestCount) {
    const WsRetryConfig retry;
    EXPECT_EQ(retry.retry.max_tries(), 5u);
    EXPECT_EQ(retry.retry.retry_interval, 1s);
    EXPECT_EQ(retry.timeout, 10s);
    const HeartbeatConfig heartbeat;
    EXPECT_EQ(heartbeat.retry, retry.retry);
    EXPECT_EQ(heartbeat.timeout, 10s);
    EXPECT_EQ(heartbeat.interval, 20s);

    // Without a limit the count is the largest `size_t`, so a loop can compare against it with no
    // special case.
    const RetryConfig unlimited{std::nullopt, 250ms};
    EXPECT_EQ(unlimited.max_tries(), std::numeric_limits<std::size_t>::max());

    EXPECT_EQ(platform::text::debug(heartbeat),
              "HeartbeatConfig { retry: RetryConfig { max_retries: Some(5), retry_interval: 1s }, timeout: 10s, "
              "interval: 20s }");
}

TEST(WsReconnectSettings, DefaultScheduleIsFiveTriesOf100msAndEachCallGivesAFreshOne) {
    const auto options = default_reconnect_options();
    EXPECT_FALSE(options.stop_after_first_failure);
    auto first = options.retry_delays();
    EXPECT_EQ(first, ReconnectDelays(5, 100ms));
    // Uses up the first schedule; the next call must still give all five delays, or a second
    // reconnect would have none left.
    first.clear();
    EXPECT_EQ(options.retry_delays().size(), 5u);
    options.on_connected();  // the default callbacks do nothing
    options.on_disconnected();
    options.on_connect_failed();
}

TEST(WsReconnectSettings, CopiesShareTheirCallbacks) {
    auto calls = std::make_shared<int>(0);
    WsReconnectConfig original;
    original.on_connected = SharedFn<void()>([calls] { ++*calls; });
    const WsReconnectConfig copy = original;
    original.on_connected();
    copy.on_connected();
    EXPECT_EQ(*calls, 2);
    // One owner is `calls`, the other the lambda's capture. Had the copy duplicated the lambda,
    // there would be three.
    EXPECT_EQ(calls.use_count(), 2);  // one callable, held by both copies
    EXPECT_TRUE(copy.on_connected == original.on_connected);
    // Equality follows the callable's identity, not its behavior: both of these do nothing, yet
    // they differ.
    EXPECT_FALSE(copy.on_disconnected == copy.on_connect_failed);
}

TEST(WsErrorText, UnknownShowsItsGeneralError) {
    const WsError error(zq_core::domain::GeneralError("This exchange has no support yet"));
    EXPECT_EQ(error.kind(), WsError::Kind::Unknown);
    EXPECT_EQ(platform::text::display(error), "Unknown: This exchange has no support yet");
    EXPECT_EQ(platform::text::debug(error), "Unknown(This exchange has no support yet)");
    EXPECT_EQ(error.unknown()->message(), "This exchange has no support yet");
}

}  // namespace
}  // namespace ws_settings_test
