#pragma once

// The REST client of KuCoin's coin-margined perpetual futures: the KuCoin futures client
// (kucoin/rest/futures_client.h) with the inverse row. Quantities count lots (contracts) and go out whole on the
// pair's contract (XBTUSDM for BTC/USD or XBT/USD); it offers placement, cancellation, open orders, the account
// overview and funding rates; the order book is not offered. Demo trades on KuCoin's futures sandbox, as Testnet
// does.
//
//     auto client = co_await inverse::rest::Client::create(cache, key, secret, passphrase, std::nullopt,
//                                                          Environment::Mainnet);

#include <string_view>

#include "ri_vevizidav/kucoin/rest/futures_client.h"

namespace ri_vevizidav::kucoin::inverse::rest {

using kucoin::ClientSettings;
using kucoin::Result;
using kucoin::Task;

inline constexpr const FuturesMarket& market = inverse_market;
inline constexpr std::string_view log_target = market.log_target;

// Client id: `client_id` or "kucoin-inverse_contract".
using Client = FuturesMarketClient<inverse_market>;

}  // namespace ri_vevizidav::kucoin::inverse::rest
