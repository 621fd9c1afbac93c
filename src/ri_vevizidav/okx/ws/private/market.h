#pragma once

// What sets one OKX market's private position stream apart from another's: its market value and API type (address
// and default client id), the "instType" of its positions subscription, how its positions convert, how its symbol
// information is loaded, and the targets and texts of its log events. The client, the position listener and the
// unified listener read these; every market passes its own entry.

#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/okx/endpoints.h"
#include "ri_vevizidav/okx/models/conversion.h"
#include "ri_vevizidav/okx/models/ws_position_conversion.h"
#include "zq_core/domain/cache.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::okx::ws::private_ {

// The market's whole symbol information, through its REST client (built with its own default id), which the stream
// keeps to ask the list again for an instrument listed since.
using SymbolLoader =
    boost::asio::awaitable<std::expected<zq_core::client::rest::ListedTable, zq_core::domain::GeneralError>> (*)(
        std::string api_key, std::string api_secret, std::string api_passphrase,
        zq_core::domain::Environment environment, zq_core::domain::SharedCache cache);

struct PrivateMarket {
    zq_core::domain::Exchange exchange;
    ApiType api_type;
    std::string_view inst_type;  // "SWAP" or "OPTION"
    ws_models::PositionRules rules;
    SymbolLoader load_symbols;

    std::string_view position_listener_target;
    std::string_view unified_position_target;
    // The unified listener's text after "[<client id>" when the position listener has ended.
    std::string_view position_stream_ended;
};

extern const PrivateMarket linear_private;
extern const PrivateMarket inverse_private;
extern const PrivateMarket option_private;

}  // namespace ri_vevizidav::okx::ws::private_
