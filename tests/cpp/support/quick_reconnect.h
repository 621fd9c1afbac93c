#pragma once

// A private stream's reconnection for tests: the first attempt at once, the next 10 ms later, then at most 40 ms
// apart, so that a dropped connection is back within a test's wait; and, by default, a refused first connection
// that ends the construction at once instead of retrying.
//
//     auto listener = co_await create_order_update_listener(account, std::nullopt, retry, support::quick_reconnect(),
//                                                           std::nullopt, cache);

#include <chrono>

#include "zq_core/client/ws/reconnect_config.h"

namespace support {

inline zq_core::client::ws::WsReconnectConfig quick_reconnect(bool stop_after_first_failure = true) {
    using namespace std::chrono_literals;
    zq_core::client::ws::WsReconnectConfig reconnect;
    reconnect.retry_delays = zq_core::client::ws::SharedFn<zq_core::client::ws::ReconnectDelays()>([] {
        return zq_core::client::ws::ReconnectDelays{0ms, 10ms};
    });
    reconnect.stop_after_first_failure = stop_after_first_failure;
    reconnect.max_delay = 40ms;
    return reconnect;
}

}  // namespace support
