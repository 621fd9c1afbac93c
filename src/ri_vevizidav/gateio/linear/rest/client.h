#pragma once

// The REST client of Gate.io's USDT-settled perpetual futures: the Gate.io futures client
// (gateio/rest/futures_client.h) with the linear market's row. It fetches the USDT contract list when it is built,
// checks orders against it, and offers plain and price-triggered placement, batch placement, amendment,
// cancellation, open orders, positions, the cross-margin balance and funding rates. Demo is refused when the
// client is built.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));

#include <string_view>

#include "ri_vevizidav/gateio/rest/futures_client.h"

namespace ri_vevizidav::gateio::linear::rest {

using gateio::Result;
using gateio::Task;

inline constexpr const FuturesMarket& market = linear_market;
inline constexpr std::string_view log_target = market.log_target;

// Client id: `client_id` or "gateio-linear_contract".
using Client = FuturesMarketClient<linear_market>;

}  // namespace ri_vevizidav::gateio::linear::rest
