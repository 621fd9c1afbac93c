#pragma once

// The unified position listener of a Newex private client, on the kit's (zq_core/client/ws/topic_listener.h,
// push_records.h): every push of the raw listener as one list of unified positions; a position that does not convert
// is logged at ERROR and left out. The exchange's own: only its conversion (models/conversion.h).
//
//     auto positions = co_await start_position_stream(client);   // QueueReceiver<vector<UnifiedPosition>>

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/newex/ws/private/client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::newex::ws::private_ {

boost::asio::awaitable<std::expected<platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>,
                                     zq_core::domain::GeneralError>>
start_position_stream(const Client& client);

}  // namespace ri_vevizidav::newex::ws::private_
