#pragma once

// What sets one KuCoin market's private stream apart from another's: its market value (the default client id and
// the host of its token request), its Exchange value, its topic, how its symbol information is loaded, how its
// positions count their size, the account its balances are of, and the targets and texts of its log events. The
// client and the listeners read the entry they are given; spot has the wallet listeners, the futures markets the
// position listeners.

#include <expected>
#include <string>
#include <string_view>
#include <unordered_set>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/kucoin/endpoints.h"
#include "ri_vevizidav/kucoin/models/ws_conversion.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::kucoin::ws::private_ {

// What the stream knows of the instruments its pushes name: the market's own rules (exchange symbol to its rules),
// and the symbols of the contracts whose positions the stream passes over: the other futures market's, and the
// market's own that no pair names (a dated contract beside its pair's perpetual, which orders on the pair never
// reach; its position would stand under the pair).
struct StreamSymbols {
    models::SymbolInfoMap rules;
    std::unordered_set<std::string> elsewhere;
    // The rules of a contract listed since, through the market's REST client, which it keeps.
    zq_core::client::rest::SymbolsListing listing;
};

// The market's stream symbols, through its REST client, built with its own default id and then released.
using SymbolLoader = boost::asio::awaitable<std::expected<StreamSymbols, zq_core::domain::GeneralError>> (*)(
    std::string api_key, std::string api_secret, std::string api_passphrase, zq_core::domain::Environment environment,
    zq_core::domain::SharedCache cache);

struct PrivateMarket {
    zq_core::domain::Exchange exchange;
    KucoinMarket api_type;
    SymbolLoader load_symbols;
    std::string_view topic;  // "/contract/positionAll" or "/account/balance"
    // The futures markets' position size; unused on spot.
    models::PositionSize position_size;
    // The account whose balance changes the wallet listener delivers (the first part of "relationEvent": "trade" of
    // "trade.hold"); the others' (a deposit to "main") are left out. Unused on the futures markets.
    std::string_view wallet_account;

    std::string_view listener_target;  // the raw listener's
    std::string_view unified_target;
    std::string_view noun;          // the raw listener's lines: "Received <noun> response: .."
    std::string_view unified_noun;  // the unified listener's: "<noun> response not forwarded: .."
    // The unified listener's text after "[<client id>" when the raw listener has ended.
    std::string_view stream_ended;
};

extern const PrivateMarket spot_private;
extern const PrivateMarket linear_private;
extern const PrivateMarket inverse_private;

// Whether a push's topic belongs to the market's subscription: the topic itself, and on the futures position topic
// the per-contract topics KuCoin pushes its positions under ("/contract/position:XBTUSDTM").
bool is_market_topic(const PrivateMarket& market, std::string_view topic);

}  // namespace ri_vevizidav::kucoin::ws::private_
