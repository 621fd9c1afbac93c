#pragma once

// A spot market's currency-pair list ("/api/v4/spot/currency_pairs"), fetched every time a client is built: the
// client keeps the fetched pairs and their unified form, converted from them (one list for the checks of an order
// and the conversion of its answer), and stores the list under the market's own entry of the shared cache
// (zq_core/client/rest/instrument_cache.h, `converted_and_stored`).

#include "ri_vevizidav/gateio/models/spot_pair.h"
#include "ri_vevizidav/gateio/rest/connection.h"
#include "ri_vevizidav/gateio/rest/spot_market.h"
#include "zq_core/client/rest/instrument_cache.h"

namespace ri_vevizidav::gateio {

// "Unable to parse symbol_info: <reader's error in its debug form>" for an answer that is not a pair list.
Task<models::spot::SymbolInfoList> get_currency_pairs(const Connection& connection);

using OpenedSpotMarket = zq_core::client::rest::OpenedMarket<Connection, models::spot::SymbolInfoList>;

// The connection (open_connection), then the pairs.
Task<OpenedSpotMarket> open_spot_market(const SpotMarket& market, zq_core::domain::SharedCache cache,
                                        AccountSetup account);

}  // namespace ri_vevizidav::gateio
