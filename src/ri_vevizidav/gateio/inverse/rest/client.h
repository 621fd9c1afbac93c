#pragma once

// The REST client of Gate.io's BTC-settled perpetual futures (BTC_USD): the Gate.io futures client
// (gateio/rest/futures_client.h) with the inverse market's row. It fetches the BTC-settled contract list when it is
// built, counts quantities in the contracts it states (the quanto multiplier when above 0, else 1.0), and offers
// plain placement, cancellation of one order, open orders, the market's own BTC account as the balance and funding
// rates. Stop orders, amendment, cancelling all of a contract, positions, batches and the order book are refused at
// once, sending nothing. Demo is refused when the client is built.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));

#include <string_view>

#include "ri_vevizidav/gateio/rest/futures_client.h"

namespace ri_vevizidav::gateio::inverse::rest {

using gateio::Result;
using gateio::Task;

inline constexpr const FuturesMarket& market = inverse_market;
inline constexpr std::string_view log_target = market.log_target;

// Client id: `client_id` or "gateio-inverse_contract".
using Client = FuturesMarketClient<inverse_market>;

}  // namespace ri_vevizidav::gateio::inverse::rest
