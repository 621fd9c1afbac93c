#pragma once

// What every exchange market client holds, filled once by its construction and never changed: its connection
// (market_connection.h, or the exchange's connection derived from it: REST client and host), its client id and its
// two instrument tables (symbol_tables.h), with their accessors, its closing and the clients' debug form. Each market's
// client derives from it, with its constructor protected, and adds its operations.
//
//     class Client : public MarketClientBase<Connection, models::InstrumentInfo> {
//         explicit Client(OpenedMarket opened)
//             : MarketClientBase(std::move(opened), &models::InstrumentInfo::symbol) {}
//     };
//
// built from what the construction opened (market_opening.h: its connection, id and instruments), the exchange's
// records keyed by their name. A market whose list holds more than its records names where they are
// (`&models::InstrumentList::list`).
//
// A built client may serve any number of operations at once; it must outlive its calls.
//
// An instrument listed since the client was built: a record of a list (positions, open orders) names a symbol the
// tables lack. The list's reader asks `instruments_listing(name)`, which asks the exchange for the list again (once,
// and at most once a minute however many records and readers ask: RefetchedTable) and answers the tables that list
// the name, the new list beside what the client was built with; only a record that still cannot be read fails,
// naming it. The tables the client was built with stay as they were (operations running at once read them).
//
//     for (auto& record : records) {
//         const auto tables = co_await instruments_listing(record.symbol);
//         auto position = models::to_unified_position(record, exchange(), tables.unified_symbol_info());
//         if (!position) co_return std::unexpected(std::move(position.error()));
//     }

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/client/rest/instrument_cache.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

// The two instrument tables of a market client, by the exchange's names.
template <class SymbolData>
struct InstrumentTables {
    std::unordered_map<std::string, SymbolData> symbol_info;
    UnifiedSymbolTable unified_symbol_info;

    bool contains(const std::string& name) const {
        return unified_symbol_info.contains(name) || symbol_info.contains(name);
    }
};

// The tables a list's record is read with: the client's own, or those of its list asked again since (held here).
template <class SymbolData>
class ListedInstruments {
public:
    using SymbolTable = std::unordered_map<std::string, SymbolData>;

    ListedInstruments(const SymbolTable& symbol_info, const UnifiedSymbolTable& unified_symbol_info)
        : symbol_info_(&symbol_info), unified_symbol_info_(&unified_symbol_info) {}
    explicit ListedInstruments(std::shared_ptr<const InstrumentTables<SymbolData>> later)
        : symbol_info_(&later->symbol_info),
          unified_symbol_info_(&later->unified_symbol_info),
          later_(std::move(later)) {}

    const SymbolTable& symbol_info() const { return *symbol_info_; }
    const UnifiedSymbolTable& unified_symbol_info() const { return *unified_symbol_info_; }
    ListedSymbols symbols() const { return ListedSymbols(*unified_symbol_info_, later_); }

private:
    const SymbolTable* symbol_info_;
    const UnifiedSymbolTable* unified_symbol_info_;
    std::shared_ptr<const InstrumentTables<SymbolData>> later_;
};

template <class Connection, class SymbolData>
class MarketClientBase {
public:
    using SymbolTable = std::unordered_map<std::string, SymbolData>;
    using Tables = InstrumentTables<SymbolData>;

    MarketClientBase(MarketClientBase&&) noexcept = default;
    MarketClientBase& operator=(MarketClientBase&&) noexcept = default;

    const Connection& connection() const { return connection_; }
    const auto& rest_client() const { return connection_.rest_client(); }
    // Closes the REST client's connections and joins its thread (ExchangeClient::close); later calls fail.
    auto close() const { return connection_.rest_client().close(); }
    // The REST host (no scheme).
    const std::string& base_url() const { return connection_.base_url(); }
    // The address of a request on the host: the connection's `url` (the shared one of market_connection.h, or the
    // exchange's signed one: Binance).
    template <class... Args>
    auto url(Args&&... args) const {
        return connection_.url(std::forward<Args>(args)...);
    }
    const std::string& client_id() const { return client_id_; }
    // The exchange's instrument records, by the exchange's instrument name.
    const SymbolTable& symbol_info() const { return symbol_info_; }
    const UnifiedSymbolTable& unified_symbol_info() const { return unified_symbol_info_; }

    // Whether tables list a name: one of them holds it under that name.
    struct ListsName {
        bool operator()(const SymbolTable& symbol_info, const UnifiedSymbolTable& unified_symbol_info,
                        const std::string& name) const {
            return symbol_info.contains(name) || unified_symbol_info.contains(name);
        }
    };

    // The tables that list `name` (as `lists(symbol_info, unified_symbol_info, name)` tells: a client whose lists
    // name instruments otherwise than its tables do says how): the client's own when they do; else those of the list
    // asked again for it (see above), the client's own when it still lacks the name, the list cannot be asked again,
    // or the asking failed (a WARN under the market's log target).
    template <class Lists = ListsName>
    boost::asio::awaitable<ListedInstruments<SymbolData>> instruments_listing(std::string name,
                                                                              Lists lists = {}) const {
        if (lists(symbol_info_, unified_symbol_info_, name) || !listings_) {
            co_return ListedInstruments<SymbolData>(symbol_info_, unified_symbol_info_);
        }
        const std::shared_ptr<Listings> listings = listings_;
        const auto fetch = [this, &listings,
                            &name]() -> boost::asio::awaitable<std::expected<Tables, domain::GeneralError>> {
            auto fetched = co_await listings->refetch(connection_, name);
            if (!fetched) co_return std::unexpected(std::move(fetched.error()));
            // What the client was built with stays listed beside the new list (a position of an instrument the
            // exchange has delisted since still reads).
            for (const auto& [key, record] : symbol_info_) fetched->symbol_info.try_emplace(key, record);
            for (const auto& [key, info] : unified_symbol_info_) fetched->unified_symbol_info.try_emplace(key, info);
            co_return std::move(*fetched);
        };
        auto later = co_await listings->since.holding(name, fetch);
        if (!lists(later->symbol_info, later->unified_symbol_info, name)) {
            co_return ListedInstruments<SymbolData>(symbol_info_, unified_symbol_info_);
        }
        co_return ListedInstruments<SymbolData>(std::move(later));
    }
    // The tables a whole list is read with: the client's own, or, for the first of `names` they lack, those of the
    // list asked again for it (instruments_listing: once for the list).
    template <class Lists = ListsName>
    boost::asio::awaitable<ListedInstruments<SymbolData>> instruments_listing(std::vector<std::string> names,
                                                                              Lists lists = {}) const {
        for (std::string& name : names) {
            if (!lists(symbol_info_, unified_symbol_info_, name)) co_return co_await instruments_listing(name, lists);
        }
        co_return ListedInstruments<SymbolData>(symbol_info_, unified_symbol_info_);
    }
    boost::asio::awaitable<ListedSymbols> symbols_listing(std::string name) const {
        const auto tables = co_await instruments_listing(std::move(name));
        co_return tables.symbols();
    }
    // The same as a lookup for readers several markets share; it refers to the client, which outlives its calls.
    SymbolsListing symbols_listing() const {
        return [this](std::string name) { return symbols_listing(std::move(name)); };
    }

protected:
    MarketClientBase(Connection connection, std::string client_id, SymbolTable symbol_info,
                     UnifiedSymbolTable unified_symbol_info)
        : connection_(std::move(connection)),
          client_id_(std::move(client_id)),
          symbol_info_(std::move(symbol_info)),
          unified_symbol_info_(std::move(unified_symbol_info)) {}

    // From what the construction opened (an OpenedMarket): the records `records(information)` gives (the information
    // itself when it is the list of records) under the names `key_of` gives, and the unified table; the list asked
    // again as the construction says (`refetch`), read the same way.
    template <class Opened, class KeyOf, class Records = std::identity>
    MarketClientBase(Opened opened, KeyOf key_of, Records records = {})
        : MarketClientBase(std::move(opened.connection), std::move(opened.client_id),
                           keyed_records(std::move(std::invoke(records, opened.instruments.information)), key_of),
                           std::move(opened.instruments.unified)) {
        if (!opened.refetch) return;
        auto refetch =
            [again = std::move(opened.refetch), key_of, records](
                const Connection& connection,
                const std::string& name) -> boost::asio::awaitable<std::expected<Tables, domain::GeneralError>> {
            auto loaded = co_await again(connection, name);
            if (!loaded) co_return std::unexpected(std::move(loaded.error()));
            co_return Tables{keyed_records(std::move(std::invoke(records, loaded->information)), key_of),
                             std::move(loaded->unified)};
        };
        listings_ = std::make_shared<Listings>(std::move(refetch), std::string(connection_.target()));
    }

    // The list asked again since the construction (`refetch(connection, name)`), and how.
    using Refetch = std::function<boost::asio::awaitable<std::expected<Tables, domain::GeneralError>>(
        const Connection&, const std::string& name)>;

    // A client built from its tables (the constructor that takes them) asks its list again for an instrument listed
    // since with `refetch`, its log target `log_target`; without it, it keeps the tables it was built with.
    void ask_again_with(Refetch refetch, std::string log_target) {
        listings_ = std::make_shared<Listings>(std::move(refetch), std::move(log_target));
    }

    Connection connection_;
    std::string client_id_;
    SymbolTable symbol_info_;
    UnifiedSymbolTable unified_symbol_info_;

private:
    struct Listings {
        Listings(Refetch again, std::string log_target)
            : refetch(std::move(again)), since(Tables{}, {}, std::move(log_target)) {}
        Refetch refetch;
        RefetchedTable<Tables> since;
    };
    std::shared_ptr<Listings> listings_;  // none: the construction names no way to ask again
};

// Fields an exchange shows of its clients beside the common ones: nothing.
struct NoExtraFields {
    void operator()(platform::text::DebugStruct&) const {}
};

// The debug form of a market client: Client { rest_client: .., base_url: "..", client_id: "..", <the exchange's
// fields>, symbol_info: {..}, unified_symbol_info: {..} }. `extra(DebugStruct&)` adds the exchange's fields
// (Binance: `rkey: HMAC_SHA256`; OKX: `env: Mainnet`).
template <class Client, class ExtraFields = NoExtraFields>
void write_market_client_debug(std::string& out, const Client& client, ExtraFields extra = {}) {
    platform::text::DebugStruct s(out, "Client");
    s.field("rest_client", client.rest_client())
        .field("base_url", client.base_url())
        .field("client_id", client.client_id());
    extra(s);
    s.field("symbol_info", client.symbol_info()).field("unified_symbol_info", client.unified_symbol_info());
    s.finish();
}

}  // namespace zq_core::client::rest
