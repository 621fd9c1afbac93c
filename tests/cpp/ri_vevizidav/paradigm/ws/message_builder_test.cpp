// Paradigm's stream messages and address.

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"
#include "ri_vevizidav/paradigm/ws/private/message_builder.h"
#include "support/run_coroutine.h"

namespace ws_message_builder_test {
namespace {

using namespace ri_vevizidav::paradigm::ws::private_;
using zq_core::domain::Environment;

TEST(ParadigmStreamMessages, HeartbeatsSubscriptionsAndTheAddress) {
    // The key holds a slash, a plus, a space, an ampersand and an equals sign, since a raw `&` or
    // `=` would change how the query splits. `k/+ &=1` must come out as `k%2F%2B%20%26%3D1`, the
    // space as `%20` and not as `+`.
    const auto address = stream_address(Environment::Mainnet, "k/+ &=1");
    ASSERT_TRUE(address);
    EXPECT_EQ(*address,
              "wss://ws.api.fs.prod.paradigm.trade/v1/fs?api-key=k%2F%2B%20%26%3D1&cancel_on_disconnect=false");
    EXPECT_EQ(*shown_address(Environment::Mainnet),
              "wss://ws.api.fs.prod.paradigm.trade/v1/fs?api-key=***&cancel_on_disconnect=false");
    EXPECT_EQ(stream_address(Environment::Demo, "k").error().message(),
              "not implemented: Demo environment is not supported on Paradigm");

    const MessageBuilderParadigm builder(future_spread_private, *address);
    const std::string heartbeat = R"({"id":1,"jsonrpc":"2.0","method":"heartbeat"})";
    // The auth message is the same heartbeat as the ping, because the key already travels in the
    // address.
    EXPECT_EQ(builder.build_auth_message().payload, heartbeat);
    EXPECT_EQ(builder.build_ping_message().payload, heartbeat);
    EXPECT_EQ(support::run_to_result([&] { return builder.build_url(); }), *address);

    // The capture has to exist before the subscribe message is built, as the expected log line is
    // written during that call.
    platform::log::ScopedCapture capture;
    zq_core::domain::SubscriptionMessage entry;
    // The quote inside the topic checks JSON escaping: it must reach the payload as `\"`, or the
    // text would end the string early.
    entry.topic = "or\"ders";
    const auto subscribe = builder.build_subscribe_message(entry);
    EXPECT_EQ(subscribe.payload, R"({"jsonrpc":"2.0","method":"subscribe","params":{"channel":"or\"ders"}})");
    EXPECT_TRUE(
        capture->logged({.level = platform::log::Level::Info,
                         .message = "[build_subscription] Websocket subscription message " + subscribe.payload}));
}

}  // namespace
}  // namespace ws_message_builder_test
