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

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "zq_core/client/rest/symbol_tables.h"

namespace zq_core::client::rest {

template <class Connection, class SymbolData>
class MarketClientBase {
public:
    using SymbolTable = std::unordered_map<std::string, SymbolData>;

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

protected:
    MarketClientBase(Connection connection, std::string client_id, SymbolTable symbol_info,
                     UnifiedSymbolTable unified_symbol_info)
        : connection_(std::move(connection)),
          client_id_(std::move(client_id)),
          symbol_info_(std::move(symbol_info)),
          unified_symbol_info_(std::move(unified_symbol_info)) {}

    // From what the construction opened (an OpenedMarket): the records `records(information)` gives (the information
    // itself when it is the list of records) under the names `key_of` gives, and the unified table.
    template <class Opened, class KeyOf, class Records = std::identity>
    MarketClientBase(Opened opened, KeyOf key_of, Records records = {})
        : MarketClientBase(std::move(opened.connection), std::move(opened.client_id),
                           keyed_records(std::move(std::invoke(records, opened.instruments.information)), key_of),
                           std::move(opened.instruments.unified)) {}

    Connection connection_;
    std::string client_id_;
    SymbolTable symbol_info_;
    UnifiedSymbolTable unified_symbol_info_;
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
