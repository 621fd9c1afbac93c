#pragma once

// The line written for each record of a list that did not read (platform/json/partial_list.h), a private stream's
// push or a REST answer alike: the list's other records go on, this one is named with what was wrong.
//
//     log_unread_records(target, client_id, "position", "symbol", push->data.unread);
//     // WARN "[id]: A position record (BTCUSDT) of the push was not read: `size`: invalid type: null, expected f64"
//     log_unread_records(target, client_id, "open order", "ordId", page.unread, "list");
//     // WARN "[id]: An open order record (1234) of the list was not read: missing field `pnl`"

#include <string_view>
#include <vector>

#include "platform/json/partial_list.h"

namespace zq_core::utils {

// `name_key`: the record's member that names it (its symbol, its order id); a record without one is named by its
// place in the list. `holder`: what holds the list ("push", "list").
void log_unread_records(std::string_view log_target, std::string_view client_id, std::string_view noun,
                        std::string_view name_key, const std::vector<platform::json::UnreadElement>& unread,
                        std::string_view holder = "push");

}  // namespace zq_core::utils
