// The factory's Newex streams against its stand-ins: the order updates of a push, the unified positions of a push,
// each read whole (a record the stream leaves out is said at WARN: nothing is).

#include "platform/async/runtime.h"
#include "platform/log/capture_sink.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/client/newex_stand_ins.h"
#include "support/fixtures.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/newex.h"

namespace newex_listener_test {
namespace {

using namespace std::chrono_literals;
using namespace ri_vevizidav::client;
using namespace zq_core::domain;
using platform::log::Level;

ExchangeCredentials account() {
    return ExchangeCredentials::make(exchanges::NewexLinear, Environment::Mainnet, "newex-key", "newex-secret");
}

class NewexListenerTest : public ::testing::Test {
protected:
    template <class T>
    T on_pool(platform::async::Awaitable<T> task) {
        return support::run_on_pool(pool, std::move(task), 20s);
    }

    // What the streams said, shown when a case fails: a push read whole says nothing at WARN or above on the clients'
    // targets (the process's own lines, the endpoint overrides read with the first client, are not the stream's).
    void expect_nothing_said_amiss() {
        std::size_t amiss = 0;
        for (const auto& event : capture->events()) {
            const bool client = event.target.starts_with("ri_vevizidav::") || event.target.starts_with("zq_core::");
            if (client && event.level <= Level::Warn) ++amiss;
        }
        EXPECT_EQ(amiss, 0u) << capture->report();
    }

    platform::log::ScopedCapture capture;
    support::NewexPrivateStandIn& stream = newex_stand_ins().newex_stream;
    zq_core::client::ws::WsRetryConfig retry{{1, 1h}, 5s};
    SharedCache cache = new_string_cache(100);
    platform::async::Runtime pool{2};
};

TEST_F(NewexListenerTest, AnOrderPushGivesItsUpdates) {
    KN_LOAD_FIXTURE(push, "newex/orders.push.json");
    stream.plan({.after_subscription = {support::StreamAction::push(*push)}});
    auto listener = on_pool(create_order_update_listener(account(), std::nullopt, retry, {}, std::nullopt, cache));
    ASSERT_TRUE(listener) << listener.error().to_string();
    auto receiver = on_pool((*listener)->unified_order_update_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    auto updates = support::receive_within(pool, *receiver, "the pushed order's update");
    ASSERT_TRUE(updates && updates->updates.size() == 1) << capture->report();
    EXPECT_EQ(updates->updates[0].exchange_order_id, "7003");
    EXPECT_EQ(updates->updates[0].status, OrderStatus::Filled);
    EXPECT_EQ(updates->updates[0].price, 30050.0);
    expect_nothing_said_amiss();
}

TEST_F(NewexListenerTest, APositionPushGivesItsUnifiedPositions) {
    KN_LOAD_FIXTURE(push, "newex/positions.push.json");
    stream.plan({.after_subscription = {support::StreamAction::push(*push)}});
    auto listener = on_pool(create_position_listener(account(), std::nullopt, retry, {}, std::nullopt, cache));
    ASSERT_TRUE(listener) << listener.error().to_string();
    auto receiver = on_pool((*listener)->unified_position_listener());
    ASSERT_TRUE(receiver) << receiver.error().to_string();
    auto positions = support::receive_within(pool, *receiver, "the pushed positions");
    ASSERT_TRUE(positions && positions->size() == 1) << capture->report();
    EXPECT_EQ((*positions)[0].symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ((*positions)[0].position_side, PositionSide::OneWayLong);
    EXPECT_EQ((*positions)[0].quantity, 0.01);
    expect_nothing_said_amiss();
}

}  // namespace
}  // namespace newex_listener_test
