#pragma once

// The REST client of MEXC's coin-margined (`MexcInverse`) perpetual futures: the MEXC futures client
// (mexc/rest/futures_client.h) over this market's row (mexc/rest/market.h).
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);

#include "ri_vevizidav/mexc/rest/futures_client.h"

namespace ri_vevizidav::mexc::inverse::rest {

using Client = futures::Client<inverse_market>;
using ClientSettings = mexc::ClientSettings;

}  // namespace ri_vevizidav::mexc::inverse::rest

extern template class ri_vevizidav::mexc::futures::Client<ri_vevizidav::mexc::inverse_market>;
