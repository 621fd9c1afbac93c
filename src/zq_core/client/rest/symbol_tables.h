#pragma once

// The two instrument tables every market client keeps: the exchange's own records and their unified form, each
// under the exchange's instrument name.

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zq_core/domain/symbol_info.h"

namespace zq_core::client::rest {

using UnifiedSymbolTable = std::unordered_map<std::string, domain::UnifiedSymbolInfo>;

// The records under the name `key_of` gives (a member pointer such as &Record::symbol, or a function); a later
// record of a name replaces an earlier one.
template <class Record, class KeyOf>
std::unordered_map<std::string, Record> keyed_records(std::vector<Record> records, KeyOf key_of) {
    std::unordered_map<std::string, Record> table;
    table.reserve(records.size());
    for (Record& record : records) {
        std::string key(std::invoke(key_of, record));
        table.insert_or_assign(std::move(key), std::move(record));
    }
    return table;
}

}  // namespace zq_core::client::rest
