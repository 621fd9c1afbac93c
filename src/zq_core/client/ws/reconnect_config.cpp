/*
 * Builds the default reconnect options, whose `retry_delays` calls the schedule function defined
 * here.
 */
#include "zq_core/client/ws/reconnect_config.h"

namespace zq_core::client::ws {

ReconnectDelays reconnect_backoff() { return ReconnectDelays(5, std::chrono::milliseconds(100)); }

WsReconnectConfig default_reconnect_options() { return WsReconnectConfig{}; }

}  // namespace zq_core::client::ws
