// The one instance of the Binance records' readers their headers declare.

#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/models/filters.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/models/rate_limits.h"
#include "ri_vevizidav/binance/models/usdm_account.h"

// These lists are the ones the headers expand with the extern macro, so a record added to a list
// is declared there and instantiated here without an edit to this file.
KN_BINANCE_USDM_ACCOUNT_READERS(KN_JSON_INSTANTIATE_READER);
KN_BINANCE_POSITION_RISK_READERS(KN_JSON_INSTANTIATE_READER);
KN_BINANCE_FILTER_READERS(KN_JSON_INSTANTIATE_READER);
KN_BINANCE_RATE_LIMIT_READERS(KN_JSON_INSTANTIATE_READER);
KN_BINANCE_LINEAR_ORDER_READERS(KN_JSON_INSTANTIATE_READER);
