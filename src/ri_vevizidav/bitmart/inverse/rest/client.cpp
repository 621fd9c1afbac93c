// The inverse futures market's instance of the Bitmart futures client.

#include "ri_vevizidav/bitmart/inverse/rest/client.h"

#include "ri_vevizidav/binance/rest/venue_futures_client_definitions.h"
#include "zq_core/domain/unified_order.h"

template class ri_vevizidav::binance::futures::VenueFuturesClient<ri_vevizidav::bitmart::FuturesVenue,
                                                                  ri_vevizidav::bitmart::inverse_market>;
