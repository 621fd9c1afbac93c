#pragma once

// What sets one Bybit market's private stream apart from another's: its API type (address and default client id),
// its market value, which positions are its own, how its symbol information is loaded, and the targets and texts
// of its log events. The private client, the raw topic listener and the unified listeners read these; every market
// passes its own entry.

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/bybit/endpoints.h"
#include "ri_vevizidav/bybit/models/position.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::bybit::ws::private_ {

// The market's whole symbol information, through its REST client (built with no client id and no receive window
// of its own), which the stream keeps to ask the list again for an instrument listed since.
using SymbolLoader =
    boost::asio::awaitable<std::expected<zq_core::client::rest::ListedTable, zq_core::domain::GeneralError>> (*)(
        std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
        zq_core::domain::SharedCache cache);

struct PrivateMarket {
    zq_core::domain::Exchange exchange;
    ApiType api_type;
    SymbolLoader load_symbols;
    // Whether the market has positions; its position test (nullptr for spot).
    bool (*keeps_position)(const models::Position& position);

    // Log targets.
    std::string_view message_builder_target;
    std::string_view position_listener_target;
    std::string_view wallet_listener_target;
    std::string_view unified_position_target;
    std::string_view unified_wallet_target;
    // The order stream: its topic ("order.linear"), the topic of its executions ("execution.linear": every fill with
    // the exchange's id) and its listener's log target.
    std::string_view order_topic;
    std::string_view execution_topic;
    std::string_view order_listener_target;

    // Texts of the unified listeners' events, after "[<client id>]": the end of the raw position stream, and for
    // wallets the noun of a failed forward and the end of the raw wallet stream.
    std::string_view position_stream_ended;
    std::string_view wallet_forward_noun;
    std::string_view wallet_stream_ended;
};

extern const PrivateMarket spot_private;
extern const PrivateMarket linear_private;
extern const PrivateMarket inverse_private;
extern const PrivateMarket option_private;

}  // namespace ri_vevizidav::bybit::ws::private_
