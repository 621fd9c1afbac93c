#pragma once

// The two instrument tables every market client keeps: the exchange's own records and their unified form, each
// under the exchange's instrument name; and the one lookup of an instrument in the unified table that
// `find_symbol_info` answers with.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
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

// The entry under `key` alone, or "Unable to find symbol info for <key>" when the table has none.
inline std::expected<UnifiedSymbolTable, domain::GeneralError> listed_symbol(const UnifiedSymbolTable& table,
                                                                             const std::string& key) {
    const auto found = table.find(key);
    if (found == table.end()) return std::unexpected(domain::GeneralError("Unable to find symbol info for " + key));
    return UnifiedSymbolTable{{found->first, found->second}};
}

// The whole table without a pair; with one, its entry under the pair in `exchange`'s form (BTC/USDT on Gmex) alone.
inline std::expected<UnifiedSymbolTable, domain::GeneralError> listed_symbol(
    const UnifiedSymbolTable& table, const std::optional<domain::CurrencyPair>& pair, domain::Exchange exchange) {
    if (!pair) return table;
    return listed_symbol(table, pair->to_exchange_symbol(exchange));
}

}  // namespace zq_core::client::rest
