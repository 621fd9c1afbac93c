// The inverse futures market's instance of the MEXC futures client.

#include "ri_vevizidav/mexc/inverse/rest/client.h"

#include "ri_vevizidav/binance/rest/venue_futures_client_definitions.h"
#include "zq_core/domain/unified_order.h"

template class ri_vevizidav::binance::futures::VenueFuturesClient<ri_vevizidav::mexc::FuturesVenue,
                                                                  ri_vevizidav::mexc::inverse_market>;
