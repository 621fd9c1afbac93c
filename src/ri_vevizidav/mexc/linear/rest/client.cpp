// The linear futures market's instance of the MEXC futures client.

#include "ri_vevizidav/mexc/linear/rest/client.h"

#include "ri_vevizidav/mexc/rest/futures_client_definitions.h"

template class ri_vevizidav::mexc::futures::Client<ri_vevizidav::mexc::linear_market>;
