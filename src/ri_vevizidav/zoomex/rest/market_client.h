#pragma once

// What both Zoomex market clients hold and do alike: the shared market-client base
// (zq_core/client/rest/market_client_base.h) over Zoomex's connection and the market's symbol records (the linear
// client's, by Zoomex's symbol; none for the inverse client, which asks on every lookup), the cancellation, the
// open orders (`List`: the market's GetOrderResult), the wallet, and the refusals of what neither market offers.
// Each market's client derives from it and adds its construction, placement and lookup.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/rest/operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::zoomex::rest {

// The raw record of the operations neither market offers (they never succeed).
using NoRecord = platform::json::Value;
template <class Entry>
using BatchOutcomes = std::vector<std::expected<zq_core::domain::UnifiedOrder<Entry>, zq_core::domain::ExchangeError>>;

template <class SymbolData, class List>
class MarketClient : public zq_core::client::rest::MarketClientBase<Connection, SymbolData> {
public:
    using OpenOrder = typename decltype(List::data)::value_type;

    const Market& market() const { return this->connection_.market(); }

    // "Symbol is required!" without a pair.
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const {
        return rest::cancel_order(this->connection_, std::move(request));
    }
    Task<zq_core::domain::ListedOrders<OpenOrder>> get_open_orders(std::optional<zq_core::domain::CurrencyPair> symbol,
                                                                   std::optional<ExtraParams> extra_params) const {
        return rest::get_open_orders<List>(this->connection_, std::move(symbol), std::move(extra_params));
    }
    // Every coin of the wallet, whatever `coins` and `extra_params` say.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(std::optional<std::vector<std::string>>,
                                                                           std::optional<ExtraParams>) const {
        return rest::get_account_balance(this->connection_);
    }

    // Not offered: each fails at once with its text, sending nothing.
    Task<zq_core::domain::UnifiedOrder<NoRecord>> replace_order(zq_core::domain::ReplaceOrderRequest) const {
        co_return std::unexpected(not_offered(market(), " does not support replace_order"));
    }
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(std::optional<zq_core::domain::CurrencyPair>,
                                                                           std::optional<ExtraParams>) const {
        co_return std::unexpected(positions_not_offered(market()));
    }
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair>, std::optional<ExtraParams>) const {
        co_return std::unexpected(not_offered(market(), " does not support get_order_book_snapshot"));
    }

protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, SymbolData>;

    MarketClient(Connection connection, std::string client_id, std::vector<SymbolData> records,
                 zq_core::client::rest::UnifiedSymbolTable unified)
        : Base(std::move(connection), std::move(client_id),
               zq_core::client::rest::keyed_records(std::move(records), &SymbolData::name), std::move(unified)) {}

    using Base::connection_;
    using Base::symbol_info_;
    using Base::unified_symbol_info_;
};

// The extra fields of the Zoomex clients' debug form: the API key, the receive window, and the prepared key, which
// shows only its kind.
struct SigningFields {
    const Connection& connection;
    void operator()(platform::text::DebugStruct& s) const {
        s.field("api_key", connection.api_key())
            .field("recv_window", connection.recv_window())
            .field_with("rkey", [](std::string& out) { out.append("Key { algorithm: \"SHA256\" }"); });
    }
};

// Client { rest_client: .., base_url: "..", client_id: "..", api_key: "..", recv_window: 1500, rkey: Key {..},
// symbol_info: {..}, unified_symbol_info: {..} }
template <class Client>
void write_client_debug(std::string& out, const Client& client) {
    zq_core::client::rest::write_market_client_debug(out, client, SigningFields{client.connection()});
}

}  // namespace ri_vevizidav::zoomex::rest
