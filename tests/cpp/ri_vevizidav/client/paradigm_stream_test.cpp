// Paradigm's private stream client, used directly (its stream carries no positions, orders or wallets the system
// reads, so the factory builds no listener of it), against the private-stream stand-in: the key in the address and
// never in the log, the heartbeat as the first frame of every connection and as the keep-alive, a reconnection after a
// drop.

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/paradigm_stand_ins.h"
#include "ri_vevizidav/paradigm/ws/private/client.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace paradigm_stream_test {
namespace {

using namespace std::chrono_literals;
using namespace zq_core::domain;
namespace paradigm_private = ri_vevizidav::paradigm::ws::private_;

constexpr const char* heartbeat = R"({"id":1,"jsonrpc":"2.0","method":"heartbeat"})";

TEST(ParadigmStream, ConnectsWithTheKeyAndTheHeartbeatAndReconnects) {
    auto& stream = paradigm_stand_ins().paradigm_stream;
    platform::log::ScopedCapture capture;
    platform::async::Runtime pool{2};
    const auto run = [&](auto task) { return support::run_on_pool(pool, std::move(task), 20s); };
    zq_core::client::ws::StreamSettings settings;
    settings.retry_config = {{3, 1s}, 10s};
    settings.heartbeat_config = zq_core::client::ws::HeartbeatConfig{};
    settings.heartbeat_config->interval = 200ms;
    const std::size_t before = stream.connections();
    auto client = run(paradigm_private::Client::create(paradigm_private::future_spread_private, std::move(settings),
                                                       "paradigm-key", "acct-7", Environment::Mainnet));
    ASSERT_TRUE(client) << client.error().to_string();
    EXPECT_EQ(client->exchange(), exchanges::ParadigmFutureSpreadDashboard);
    EXPECT_EQ(client->client_id(), "acct-7");

    // The first frame is the heartbeat, and heartbeats follow.
    ASSERT_TRUE(stream.wait_until(
        [&](const auto& s) { return s.connections() > before && s.client_texts(before + 1).size() >= 2; }));
    for (const auto& text : stream.client_texts(before + 1)) EXPECT_EQ(text, heartbeat);
    EXPECT_EQ(stream.targets().back(), "/v1/fs?api-key=paradigm-key&cancel_on_disconnect=false");

    // A dropped connection is opened again, the heartbeat first.
    ASSERT_TRUE(stream.act(support::StreamAction::drop()));
    ASSERT_TRUE(stream.wait_until(
        [&](const auto& s) { return s.connections() > before + 1 && !s.client_texts(before + 2).empty(); }));
    EXPECT_EQ(stream.client_texts(before + 2).front(), heartbeat);
    EXPECT_EQ(stream.bad_logins(), 0u);
    client->ws_client()->close();
    EXPECT_EQ(capture->count({.contains = "paradigm-key"}), 0u) << capture->report();
}

}  // namespace
}  // namespace paradigm_stream_test
