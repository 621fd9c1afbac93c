#pragma once

// What every Bitmart market client holds: Binance's market-client base (binance/rest/market_client.h) over the
// connection and the market's symbol records, filled once when the client is built; its debug form shows the
// signing key as its kind only.

#include "ri_vevizidav/binance/rest/market_client.h"
#include "ri_vevizidav/bitmart/rest/instruments.h"

namespace ri_vevizidav::bitmart {

using binance::MarketClient;
using binance::write_client_debug;

}  // namespace ri_vevizidav::bitmart
