#pragma once

// A futures market's contract list ("/api/v4/futures/<settle>/contracts", the row's path), fetched every time a client is built:
// the client keeps the fetched contracts, and takes their unified form from the shared cache when it holds a list
// that reads and converts (zq_core/client/rest/instrument_cache.h), else converts the fetched list and stores it
// once every contract converted.

#include <string>

#include "ri_vevizidav/gateio/models/contract.h"
#include "ri_vevizidav/gateio/rest/connection.h"
#include "zq_core/client/rest/instrument_cache.h"

namespace ri_vevizidav::gateio {

// "Unable to parse order: <reader's error in its debug form>" for an answer that is not a contract list.
Task<models::SymbolInfoList> get_symbol_info(const Connection& connection, const FuturesMarket& market);

using OpenedMarket = zq_core::client::rest::OpenedMarket<Connection, models::SymbolInfoList>;

// The connection (open_connection), then the contracts.
Task<OpenedMarket> open_market(const FuturesMarket& market, zq_core::domain::SharedCache cache, AccountSetup account);

}  // namespace ri_vevizidav::gateio
