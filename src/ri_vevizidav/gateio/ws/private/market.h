#pragma once

// What sets one Gate.io market's private stream apart from another's: its market value and API type (address and
// default client id), how its subscriptions name their channels and payloads, the channel and form of its position
// messages and how their positions convert, how its REST client and contract tables are loaded, and the targets and
// texts of its log events. The message builder, the client and the listeners read these; every market passes its
// own entry.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/gateio/endpoints.h"
#include "ri_vevizidav/gateio/models/ws_position_conversion.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::gateio::ws::private_ {

using zq_core::domain::GeneralError;

// What the private client keeps of its market's REST client: the client itself, shared with the listeners' tasks,
// the account's balances and the contract list's multipliers, asked afresh, through it.
class MarketRest {
public:
    virtual ~MarketRest() = default;
    virtual boost::asio::awaitable<std::expected<std::vector<zq_core::domain::UnifiedBalance>, GeneralError>>
    account_balance() const = 0;
    // Contract name to multiplier as the exchange lists them now (a later contract of a name replacing an earlier
    // one); empty, asking nothing, for a market whose positions count contracts.
    virtual boost::asio::awaitable<std::expected<ws_models::ContractMultipliers, GeneralError>> contract_multipliers()
        const = 0;
};

// What a market's loading leaves beside the unified symbol information.
struct LoadedMarket {
    std::shared_ptr<const MarketRest> rest;
    ws_models::ContractMultipliers multipliers;  // empty for a market whose positions count contracts
};

// Builds the market's REST client (its own default id and settings) and loads the contract tables through it,
// filling `loaded`; yields the REST client's whole unified symbol information.
using MarketLoader = boost::asio::awaitable<std::expected<zq_core::client::rest::UnifiedSymbolTable, GeneralError>> (*)(
    std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
    zq_core::domain::SharedCache cache, std::shared_ptr<LoadedMarket> loaded);

struct PrivateMarket {
    zq_core::domain::Exchange exchange;
    ApiType api_type;

    // Subscriptions: the channel is the prefix and the topic ("futures.positions"), except "cross_balances" on a
    // market where it is a spot channel ("spot.cross_balances").
    std::string_view channel_prefix;
    bool cross_balances_on_spot;

    // The heartbeat (on the channel "<prefix>ping"): whether its "time" is in seconds (the options stream's) rather
    // than milliseconds.
    bool ping_in_seconds;

    // Position messages: their channel and envelope, and how their positions convert.
    std::string_view positions_channel;
    ws_models::PushForm push_form;
    ws_models::PositionRules position_rules;
    MarketLoader load;

    std::string_view message_builder_target;
    std::string_view position_listener_target;
    std::string_view unified_position_target;
    std::string_view wallet_listener_target;
    // The unified position listener's text after "[<client id>" when the position listener has ended.
    std::string_view position_stream_ended;
};

extern const PrivateMarket linear_private;
extern const PrivateMarket inverse_private;
extern const PrivateMarket option_private;

}  // namespace ri_vevizidav::gateio::ws::private_
