#pragma once

// The REST client of OKX's inverse perpetual swaps (coin-margined, BTC-USD-SWAP): the OKX swap client
// (okx/rest/swap_client.h) with the inverse market's settings. Quantities are counted in the contract-value currency
// (250 with a contract value of 100 USD is 2 contracts). It shares the swap instrument list with the linear client
// of the same host through the cache, converting it by its own rule. Placement takes limit and market orders only,
// in whole contracts, client order ids of 1 to 32 letters and digits, and "reduceOnly" as the text "true"; single
// orders cannot be amended (batches can); placed and open orders carry no reduce-only flag.
//
//     auto client = co_await Client::create(cache, key, secret, passphrase, std::nullopt, Environment::Mainnet);
//     auto order = co_await client->place_order(std::move(request));

#include <optional>
#include <string>
#include <string_view>

#include "ri_vevizidav/okx/rest/swap_client.h"

namespace ri_vevizidav::okx::inverse::rest {

using okx::Result;
using okx::Task;
using swap::ClientSettings;

inline constexpr const SwapMarket& market = inverse_swap_market;
inline constexpr zq_core::domain::Exchange exchange_value = market.setup.exchange;
inline constexpr std::string_view log_target = market.setup.log_target;

// Client id: `client_id` or "okx-inverse_contract".
using Client = swap::SwapMarketClient<inverse_swap_market>;

}  // namespace ri_vevizidav::okx::inverse::rest
