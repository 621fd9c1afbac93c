#pragma once

// The REST client of OKX's linear perpetual swaps (USDT-margined): the OKX swap client (okx/rest/swap_client.h) with
// the linear market's settings. It loads the swap instrument list once, when it is built (through the shared
// cache, which the inverse-swap client of the same host shares), checks orders against it, and offers placing,
// amending and cancelling orders (single and in batches), open orders, account balance and funding rates.
// Testnet is refused when the client is built; Demo trades on OKX's simulated market.
//
//     auto client = co_await Client::create(cache, key, secret, passphrase, std::nullopt, Environment::Mainnet);
//     auto order = co_await client->place_order(std::move(request));

#include <optional>
#include <string>
#include <string_view>

#include "ri_vevizidav/okx/rest/swap_client.h"

namespace ri_vevizidav::okx::linear::rest {

using okx::Result;
using okx::Task;
using swap::BatchOutcomes;
using swap::ClientSettings;
using swap::ExtraParams;
using swap::SymbolInfoMap;

inline constexpr const SwapMarket& market = linear_swap_market;
inline constexpr zq_core::domain::Exchange exchange_value = market.setup.exchange;
inline constexpr std::string_view log_target = market.setup.log_target;

// Client id: `client_id` or "okx-linear_contract".
using Client = swap::SwapMarketClient<linear_swap_market>;

}  // namespace ri_vevizidav::okx::linear::rest
