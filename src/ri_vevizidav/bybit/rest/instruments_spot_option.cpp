// The spot and option lists' instantiations of the instrument-list templates (instruments.h).

#include "ri_vevizidav/bybit/rest/detail/instruments_impl.h"

namespace ri_vevizidav::bybit::rest {

KN_BYBIT_INSTRUMENT_LIST(models::GetSpotSymbolResult)
KN_BYBIT_INSTRUMENT_LIST(models::GetOptionSymbolResult)

}  // namespace ri_vevizidav::bybit::rest
