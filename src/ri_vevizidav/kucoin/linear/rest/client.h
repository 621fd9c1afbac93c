#pragma once

// The REST client of KuCoin's USDT- and USDC-margined perpetual futures: the KuCoin futures client
// (kucoin/rest/futures_client.h) with the linear row. Quantities are in coins and go out as whole lots of the
// pair's contract (XBTUSDTM for BTC/USDT, XBTUSDCM for BTC/USDC); it offers placement, cancellation, open orders,
// the account overview, the order book and funding rates. Demo trades on KuCoin's futures sandbox, as Testnet does.
//
//     auto client = co_await linear::rest::Client::create(cache, key, secret, passphrase, std::nullopt,
//                                                         Environment::Mainnet);
//     auto order = co_await client->place_order(std::move(request));

#include <string_view>

#include "ri_vevizidav/kucoin/rest/futures_client.h"

namespace ri_vevizidav::kucoin::linear::rest {

using kucoin::ClientSettings;
using kucoin::Result;
using kucoin::Task;

inline constexpr const FuturesMarket& market = linear_market;
inline constexpr std::string_view log_target = market.log_target;

// Client id: `client_id` or "kucoin-linear_contract".
using Client = FuturesMarketClient<linear_market>;

}  // namespace ri_vevizidav::kucoin::linear::rest
