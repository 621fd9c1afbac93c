#pragma once

// The private-stream row of each Newex market: its value and API type (address and default client id), how its
// symbol information is loaded, its order topic and the targets and texts of its listeners' lines. The exchange's
// own: the values of its rows; the client, the order stream and the listeners read them.

#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/newex/endpoints.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::newex::ws::private_ {

using SymbolLoader =
    boost::asio::awaitable<std::expected<zq_core::client::rest::ListedTable, zq_core::domain::GeneralError>> (*)(
        std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
        zq_core::domain::SharedCache cache);

struct PrivateMarket {
    zq_core::domain::Exchange exchange;
    ApiType api_type;
    SymbolLoader load_symbols;
    std::string_view order_topic;  // the order stream's ("orders")
    std::string_view order_listener_target;
    std::string_view position_listener_target;
    std::string_view unified_position_target;
    std::string_view position_stream_ended;  // after "[<client id>" when the raw position listener has ended
};

extern const PrivateMarket linear_private;

}  // namespace ri_vevizidav::newex::ws::private_
