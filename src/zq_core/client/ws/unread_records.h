#pragma once

// The line a private listener writes for each record of a push that did not read (platform/json/partial_list.h):
// the push's other records go on, this one is named with what was wrong.
//
//     log_unread_records(target, client_id, "position", "symbol", push->data.unread);
//     // WARN "[id]: A position record (BTCUSDT) of the push was not read: `size`: invalid type: null, expected f64"

#include <string_view>
#include <vector>

#include "platform/json/partial_list.h"

namespace zq_core::client::ws {

// `name_key`: the record's member that names it (its symbol, its order id); a record without one is named by its
// place in the push.
void log_unread_records(std::string_view log_target, std::string_view client_id, std::string_view noun,
                        std::string_view name_key, const std::vector<platform::json::UnreadElement>& unread);

}  // namespace zq_core::client::ws
