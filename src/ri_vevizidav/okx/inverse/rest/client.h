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

inline constexpr ApiType api_type = ApiType::InverseContract;
inline constexpr zq_core::domain::Exchange exchange_value = zq_core::domain::Exchange::OkxInverse;
inline constexpr std::string_view log_target = "ri_vevizidav::okx::inverse::rest::client";

inline constexpr OrderPolicy inverse_swap_policy{
    .exchange = exchange_value,
    .trade_mode = "cross",
    .size_rule = SizeRule::Contracts,
    .reduce_only = ReduceOnlyForm::Text,
    .client_order_id = ClientOrderIdRule::Validated,
    .extras = swap_order_extras_with_ccy,
    .placement = PlacementRule::LimitOrMarket,
    .report = {.reduce_only = false, .lower_case_order_type = true},
};

inline constexpr swap::SwapMarket inverse_swap_market{
    .setup = {.api_type = api_type,
              .exchange = exchange_value,
              .inst_type = "SWAP",
              .cache_suffix = swap::symbol_info_cache_suffix,
              .target = log_target},
    .policy = &inverse_swap_policy,
    .single_amendment = false,
};

// Client id: `client_id` or "okx-inverse_contract".
using Client = swap::SwapMarketClient<inverse_swap_market>;

}  // namespace ri_vevizidav::okx::inverse::rest
