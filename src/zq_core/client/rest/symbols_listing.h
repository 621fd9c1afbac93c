#pragma once

// What a reader of an exchange's records (a list of a market client, a private stream's pushes) reads a record of an
// instrument with, for every exchange: the unified table that lists the record's instrument. A market client answers
// it from its own table, or from its list asked again for an instrument listed since it was built
// (market_client_base.h: `instruments_listing`, once, at most once a minute); a private stream asks its market's
// client so (zq_core/client/ws/private_client.h), the one way a name the tables lack is looked for again.
//
//     const ListedSymbols listed = co_await listing(record.symbol);   // SymbolsListing
//     auto position = to_unified_position(record, exchange, listed.unified_symbol_info());

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "zq_core/client/rest/symbol_tables.h"

namespace zq_core::client::rest {

// The unified table a record is read with (the exchange's records left aside): the reader's own, or that of its
// market's list asked again since (held here).
class ListedSymbols {
public:
    explicit ListedSymbols(const UnifiedSymbolTable& own) : table_(&own) {}
    ListedSymbols(const UnifiedSymbolTable& later, std::shared_ptr<const void> holder)
        : table_(&later), holder_(std::move(holder)) {}

    const UnifiedSymbolTable& unified_symbol_info() const { return *table_; }

private:
    const UnifiedSymbolTable* table_;
    std::shared_ptr<const void> holder_;
};

// How a reader asks for the table that lists a name (MarketClientBase::symbols_listing).
using SymbolsListing = std::function<boost::asio::awaitable<ListedSymbols>(std::string name)>;

// The tables of the instruments a list of records names (`name_of(record)`: a member pointer or a function of the
// record), each the one that lists it, asked of `listing` once per name; `tables(name)` is a name's.
class ListedTables {
public:
    template <class Records, class NameOf>
    static boost::asio::awaitable<ListedTables> of(const Records& records, const NameOf& name_of,
                                                   const SymbolsListing& listing) {
        ListedTables listed;
        for (const auto& record : records) {
            std::string name(std::invoke(name_of, record));
            if (listed.find(name) != nullptr) continue;
            auto table = co_await listing(name);
            listed.tables_.emplace_back(std::move(name), std::move(table));
        }
        co_return listed;
    }

    // The table of `name` (one of the records'); an empty one for a name none of them carries.
    const UnifiedSymbolTable& operator()(std::string_view name) const {
        static const UnifiedSymbolTable none;
        const auto* found = find(name);
        return found != nullptr ? found->unified_symbol_info() : none;
    }

private:
    const ListedSymbols* find(std::string_view name) const {
        for (const auto& [listed, table] : tables_) {
            if (listed == name) return &table;
        }
        return nullptr;
    }

    std::vector<std::pair<std::string, ListedSymbols>> tables_;
};

// A market's whole unified table as a private stream takes it when it opens, and how it asks its market's list again
// for a name the table lacks (through the market client it was read with, which the listing keeps; empty: it cannot).
struct ListedTable {
    UnifiedSymbolTable table;
    SymbolsListing listing;
};

}  // namespace zq_core::client::rest
