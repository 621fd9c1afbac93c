#pragma once

// The unified position listener of Paradigm's private client: a stream that has ended (topic_listener.h). Every call
// gives another ended stream; none touches the connection.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/paradigm/ws/private/client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::paradigm::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>,
                                     zq_core::domain::GeneralError>>
start_position_stream(const Client& client);

}  // namespace ri_vevizidav::paradigm::ws::private_
