/*
 * Defines the constant entries through which the shared private-stream code serves OKX's linear,
 * inverse and option markets. A client hands its entry to the listeners, which read it for the
 * subscription argument, the conversion rules and the log texts. The entries hold no state, and
 * their string views point at literals, so a reference to one stays usable in a running task.
 */
#include "ri_vevizidav/okx/ws/private/market.h"

#include "ri_vevizidav/okx/inverse/rest/client.h"
#include "ri_vevizidav/okx/linear/rest/client.h"
#include "ri_vevizidav/okx/option/rest/client.h"
#include "zq_core/client/rest/account_client.h"
#include "zq_core/domain/exchanges/okx.h"

namespace ri_vevizidav::okx::ws::private_ {

using zq_core::client::rest::symbols_with_passphrase;

// The header's extern declaration gives this constant external linkage; without it, a const at
// namespace scope would be private to this file. The loader is a plain function pointer that
// carries no credentials: its caller passes them with the call.
const PrivateMarket linear_private{
    .exchange = zq_core::domain::exchanges::OkxLinear,
    .api_type = ApiType::LinearContract,
    .inst_type = "SWAP",
    .rules = ws_models::PositionRules::Swap,
    .load_symbols = &symbols_with_passphrase<linear::rest::Client>,
    .position_listener_target = "ri_vevizidav::okx::linear::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::okx::linear::ws::private::unified_position_listener",
    .position_stream_ended = "]: Failed to receive unified position response from websocket stream",
};

// Shares "SWAP" and the swap rules with the linear entry, so the exchange value is what tells the
// two markets' instruments apart.
const PrivateMarket inverse_private{
    .exchange = zq_core::domain::exchanges::OkxInverse,
    .api_type = ApiType::InverseContract,
    .inst_type = "SWAP",
    .rules = ws_models::PositionRules::Swap,
    .load_symbols = &symbols_with_passphrase<inverse::rest::Client>,
    .position_listener_target = "ri_vevizidav::okx::inverse::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::okx::inverse::ws::private::unified_position_listener",
    .position_stream_ended = "]: Failed to receive unified positions response from websocket stream",
};

const PrivateMarket option_private{
    .exchange = zq_core::domain::exchanges::OkxOption,
    .api_type = ApiType::Option,
    .inst_type = "OPTION",
    .rules = ws_models::PositionRules::Option,
    .load_symbols = &symbols_with_passphrase<option::rest::Client>,
    .position_listener_target = "ri_vevizidav::okx::option::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::okx::option::ws::private::unified_position_listener",
    .position_stream_ended = "]: Failed to receive unified position response from websocket stream",
};

}  // namespace ri_vevizidav::okx::ws::private_
