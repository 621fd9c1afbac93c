#pragma once

// What the Gmex market client holds: the shared market-client base (zq_core/client/rest/market_client_base.h) over
// Gmex's connection and the market list (Gmex's entries and their unified form, both under "pair_name", BTC/USDT),
// filled once when the client is built and never changed.

#include <utility>

#include "ri_vevizidav/gmex/models/market_list.h"
#include "ri_vevizidav/gmex/rest/instruments.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"

namespace ri_vevizidav::gmex {

class MarketClient : public zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult> {
protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>;

    explicit MarketClient(OpenedMarket opened)
        : Base(std::move(opened.connection), std::move(opened.client_id),
               zq_core::client::rest::keyed_records(std::move(opened.instruments.information),
                                                    &models::SymbolInfoResult::pair_name),
               std::move(opened.instruments.unified)) {}
};

}  // namespace ri_vevizidav::gmex
