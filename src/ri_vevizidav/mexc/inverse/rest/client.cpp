// The inverse futures market's instance of the MEXC futures client.

#include "ri_vevizidav/mexc/inverse/rest/client.h"

#include "ri_vevizidav/mexc/rest/futures_client_definitions.h"

template class ri_vevizidav::mexc::futures::Client<ri_vevizidav::mexc::inverse_market>;
