#pragma once

// The REST client of Bitmart's coin-margined (`BitmartInverse`) futures: the Bitmart futures client
// (bitmart/rest/futures_client.h) over this market's row (bitmart/rest/market.h).
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);

#include "ri_vevizidav/bitmart/rest/futures_client.h"

namespace ri_vevizidav::bitmart::inverse::rest {

using Client = futures::Client<inverse_market>;
using ClientSettings = bitmart::ClientSettings;

}  // namespace ri_vevizidav::bitmart::inverse::rest

extern template class ri_vevizidav::binance::futures::VenueFuturesClient<ri_vevizidav::bitmart::FuturesVenue,
                                                                         ri_vevizidav::bitmart::inverse_market>;
