#pragma once

// What every Bybit market client holds: the shared market-client base (zq_core/client/rest/market_client_base.h)
// over Bybit's connection and the market's instrument records (Bybit's records and their unified form, both by
// Bybit's symbol), filled once when the client is built and never changed.

#include <string>
#include <string_view>

#include "ri_vevizidav/bybit/rest/instruments.h"
#include "ri_vevizidav/bybit/rest/operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"

namespace ri_vevizidav::bybit::rest {

template <class List>
class MarketClient
    : public zq_core::client::rest::MarketClientBase<Connection, typename decltype(List::list)::value_type> {
public:
    using SymbolData = typename decltype(List::list)::value_type;

    // Asks Bybit's time ("/v5/market/time"): its answer, as every answer, measures the client's clock of Bybit's
    // (zq_core/client/rest/exchange_clock.h).
    Task<void> ask_exchange_time() const { return ask_time(this->connection()); }
    // The extras a placement sends and the member each goes to: the market row's (order_extras.h).
    OrderExtras placement_extras() const { return this->connection().market().order_extras; }

protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, SymbolData>;

    explicit MarketClient(OpenedMarket<List> opened) : Base(std::move(opened), &SymbolData::symbol, &List::list) {}

    using Base::connection_;
    using Base::symbol_info_;
    using Base::unified_symbol_info_;
};

}  // namespace ri_vevizidav::bybit::rest
