// The listen-key message builder of the user-data streams, without a network: its frames, its debug form and a
// listen-key request that cannot be made.

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/async/task.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/binance/ws/private/message_builder.h"

namespace stream_message_builder_test {
namespace {

using namespace ri_vevizidav::binance::ws::private_;
using platform::net::ws::Message;
using zq_core::domain::Environment;

// The messages are fillers: authentication, subscribing and unsubscribing send the same empty ping
// as the keep-alive, whatever the channel.
TEST(BinanceListenKeyBuilder, EveryMessageIsAnEmptyPingAndOnlyTheEndpointShows) {
    const ListenKeyBuilder builder(linear_private, "builder-key", Environment::Mainnet, "wss://fstream.binance.com/ws");
    for (const auto& message :
         {builder.build_auth_message(), builder.build_subscribe_message({"position", {}, {}}),
          builder.build_unsubscribe_message({"position", {}, {}}), builder.build_ping_message()}) {
        EXPECT_EQ(message, Message::ping());
        EXPECT_TRUE(message.payload.empty());
    }
    // The exact comparison also keeps the key "builder-key" out of the debug text.
    EXPECT_EQ(platform::text::debug(builder), R"(MessageBuilder { endpoint: "wss://fstream.binance.com/ws" })");
}

TEST(BinanceListenKeyBuilder, AnEnvironmentWithoutAddressFailsTheOpeningWithItsText) {
    // Opened before the URL is built, so that the error logged on the way is captured.
    platform::log::ScopedCapture capture;
    platform::async::Runtime pool{1};
    const ListenKeyBuilder builder(linear_private, "builder-key", Environment::Demo, "wss://fstream.binance.com/ws");
    // build_url runs as a task on the pool's single thread, and get blocks the test until it has
    // finished.
    auto url = platform::async::spawn_future(pool.executor(), builder.build_url()).get();
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error(), "not implemented: Demo environment is not supported on Binance");
    // The log line must appear exactly once, under the linear market's target because
    // linear_private was passed, and must repeat the returned error text.
    EXPECT_EQ(capture->count({.level = platform::log::Level::Error,
                              .target = "ri_vevizidav::binance::linear::ws::private::message_builder",
                              .message = "Error while getting listen key: " + url.error()}),
              1u);
}

}  // namespace
}  // namespace stream_message_builder_test
