// The Paradigm position listener through the factory, against the private-stream stand-in: the key in the address,
// the heartbeat as the first frame of every connection, a reconnection after a drop, and a position stream that
// ends at once.

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace paradigm_listener_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;

constexpr const char* heartbeat = R"({"id":1,"jsonrpc":"2.0","method":"heartbeat"})";

TEST(ParadigmListener, ConnectsWithTheHeartbeatReconnectsAndItsPositionStreamEnds) {
    auto& stream = paradigm_stand_ins().paradigm_stream;
    platform::log::ScopedCapture capture;
    platform::async::Runtime pool{2};
    const auto run = [&](auto task) { return support::run_on_pool(pool, std::move(task), 20s); };
    const auto credentials = ExchangeCredentials::make(exchanges::ParadigmFutureSpreadDashboard, Environment::Mainnet,
                                                       "paradigm-key", "cGFyYWRpZ20tc2VjcmV0");
    const zq_core::client::ws::WsRetryConfig retry{{3, 1s}, 10s};
    zq_core::client::ws::HeartbeatConfig heartbeats;
    heartbeats.interval = 200ms;
    const std::size_t before = stream.connections();
    auto listener = run(create_position_listener(credentials, "acct-7", retry, {}, heartbeats, new_string_cache(10)));
    ASSERT_TRUE(listener) << listener.error().to_string();
    EXPECT_EQ((*listener)->exchange(), exchanges::ParadigmFutureSpreadDashboard);
    EXPECT_EQ((*listener)->client_id(), "acct-7");
    const std::string shown = "wss://ws.api.fs.prod.paradigm.trade/v1/fs?api-key=***&cancel_on_disconnect=false";
    EXPECT_EQ(run((*listener)->base_url()), shown);
    EXPECT_EQ(platform::text::debug(**listener), "Client { endpoint: \"" + shown + "\" }");

    // The first frame is the heartbeat, and heartbeats follow.
    ASSERT_TRUE(stream.wait_until(
        [&](const auto& s) { return s.connections() > before && s.client_texts(before + 1).size() >= 2; }));
    for (const auto& text : stream.client_texts(before + 1)) EXPECT_EQ(text, heartbeat);
    EXPECT_EQ(stream.targets().back(), "/v1/fs?api-key=paradigm-key&cancel_on_disconnect=false");

    // The position stream ends at once, every time it is asked for.
    for (int i = 0; i < 2; ++i) {
        auto positions = run((*listener)->unified_position_listener());
        ASSERT_TRUE(positions) << positions.error().to_string();
        EXPECT_FALSE(support::receive_within(pool, *positions, "the end of the position stream"));
    }

    // A dropped connection is opened again, the heartbeat first.
    ASSERT_TRUE(stream.act(support::StreamAction::drop()));
    ASSERT_TRUE(stream.wait_until(
        [&](const auto& s) { return s.connections() > before + 1 && !s.client_texts(before + 2).empty(); }));
    EXPECT_EQ(stream.client_texts(before + 2).front(), heartbeat);
    EXPECT_EQ(stream.bad_logins(), 0u);
    listener->reset();
    EXPECT_EQ(capture->count({.contains = "paradigm-key"}), 0u) << capture->report();
}

}  // namespace
}  // namespace paradigm_listener_test
