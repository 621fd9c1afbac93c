#pragma once

// The options account ("/eapi/v2/account"): the same record as the USD-M futures account (permissions, totals as
// text, the assets with their wallet and available balances as number or text, optional position entries), read
// the same way. Its unified form is one BinanceOption balance per asset, in order, without margins.

#include <vector>

#include "ri_vevizidav/binance/models/usdm_account.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::binance::option::models {

using GetBalanceResult = binance::models::UsdmAccount;
using AssetData = binance::models::UsdmAsset;
using PositionData = binance::models::UsdmPosition;

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(GetBalanceResult result);

}  // namespace ri_vevizidav::binance::option::models
