#pragma once

// The REST client of Gate.io spot trading on the cross-margin account: the Gate.io spot client
// (gateio/rest/spot_client.h) with the spot-margin row. It is the spot client with every order borrowing
// ("auto_borrow" true) and without batches; its rules are cached under an entry of its own. Demo is refused when the
// client is built.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));

#include <string_view>

#include "ri_vevizidav/gateio/rest/spot_client.h"

namespace ri_vevizidav::gateio::spotmargin::rest {

using gateio::Result;
using gateio::Task;

inline constexpr const SpotMarket& market = spot_margin_market;
inline constexpr std::string_view log_target = market.log_target;

// Client id: `client_id` or "gateio-spot".
using Client = SpotMarketClient<spot_margin_market>;

}  // namespace ri_vevizidav::gateio::spotmargin::rest
