#pragma once

// The coins of the spot wallet ("/sapi/v1/capital/config/getall", a bare JSON array) and their unified balances:
// Binance's spot wallet records and conversion (binance/spot/models/balance.h), the answer of the system's
// request form on Bitmart too; the balances are tagged `BitmartSpot` (wallet = free + locked, available = free).

#include "ri_vevizidav/binance/spot/models/balance.h"

namespace ri_vevizidav::bitmart::models {

using binance::spot::models::BalanceResultResponse;
using binance::spot::models::GetBalanceResult;
using binance::spot::models::NetworkList;
using binance::spot::models::to_unified_balances;

}  // namespace ri_vevizidav::bitmart::models
