#pragma once

// The outcome of each entry of a batch answer. Bybit answers a batch with one entry per order under
// "result.list" and, at the same place under "retExtInfo.list", that entry's own code and message: an entry
// whose code is not 0 was not placed, amended or cancelled, whatever its "result" entry says.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/free_value.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::bybit::models {

// One optional error per entry of a batch answer of `count` entries, from the same position of "retExtInfo.list":
// none for code 0, a non-zero "code" with its "msg" classified like a reply's return code. An entry whose outcome
// the answer does not state (no list, a shorter one, an item without "code" or with one that is no integer) is a
// ParsingError: the order may or may not have been placed, amended or cancelled.
std::vector<std::optional<zq_core::domain::ExchangeError>> batch_entry_errors(
    const std::unordered_map<std::string, platform::json::Value>& ret_ext_info, std::size_t count);

}  // namespace ri_vevizidav::bybit::models
