#pragma once

// The holder counts behind WsExchangeClient::hold_topic and release_topic.

#include <cstddef>
#include <map>

#include "platform/async/mutex.h"
#include "zq_core/client/ws/exchange_client.h"

namespace zq_core::client::ws {

struct WsExchangeClient::Holds {
    // Taken for a whole hold or release, so a count never changes while its subscription is on its way.
    platform::async::AsyncMutex turn;
    // Touched only with `turn` taken.
    std::map<domain::SubscriptionMessage, std::size_t> holders;
};

}  // namespace zq_core::client::ws
