#pragma once

// The REST client of Gate.io's spot market: the Gate.io spot client (gateio/rest/spot_client.h) with the spot row.
// It fetches the currency pairs when it is built, checks orders against them, and offers placement (singly and in
// batches), amendment, cancellation (singly, in batches, all of a pair), open orders, the cross-margin balance and
// the order book. Its orders live on the cross-margin account, and its balance is that account's. Demo is refused
// when the client is built.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));

#include <string_view>

#include "ri_vevizidav/gateio/rest/spot_client.h"

namespace ri_vevizidav::gateio::spot::rest {

using gateio::Result;
using gateio::Task;

inline constexpr const SpotMarket& market = spot_market;
inline constexpr std::string_view log_target = market.log_target;

// Client id: `client_id` or "gateio-spot".
using Client = SpotMarketClient<spot_market>;

}  // namespace ri_vevizidav::gateio::spot::rest
