#pragma once

// A futures market's contract list ("/api/v4/futures/<settle>/contracts", the row's path), fetched every time a
// client is built: the client keeps the fetched contracts and their unified form, converted from them (one list for
// the checks of an order and the conversion of its answer), and stores the list in the shared cache once every
// contract converted (zq_core/client/rest/instrument_cache.h, `converted_and_stored`).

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
