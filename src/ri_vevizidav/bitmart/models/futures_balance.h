#pragma once

// The account of Bitmart's linear and inverse futures markets ("/fapi/v2/account") in the system's request form:
// Binance's USD-M account record (binance/models/usdm_account.h: the totals, "assets" and the optional "positions")
// and its balances, one per asset in the answer's order, tagged with the Bitmart market that answered: coin, wallet
// and available balance, no margin figures (binance/models/futures_account.h).
//
//     auto balances = to_unified_balances(std::move(account.assets), exchanges::BitmartInverse);

#include "ri_vevizidav/binance/models/futures_account.h"
#include "ri_vevizidav/binance/models/usdm_account.h"

namespace ri_vevizidav::bitmart::models::futures {

using binance::models::to_unified_balances;
using binance::models::UsdmAccount;
using binance::models::UsdmAsset;

}  // namespace ri_vevizidav::bitmart::models::futures
