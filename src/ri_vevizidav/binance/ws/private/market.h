#pragma once

// What sets one Binance derivatives market's user-data stream apart from another's: its market and exchange
// values, the path of its listen key, how its account updates read, how its REST side is built and refreshes
// positions, and the targets of its log events. The stream client, the message builder and both listeners read
// these; every market passes its own entry.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "ri_vevizidav/binance/models/account_update.h"
#include "ri_vevizidav/binance/models/option_account_update.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/client/rest/symbols_listing.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::binance::ws::private_ {

// The positions of one account update, exactly as read, in message order: futures or options.
using PositionList = std::variant<std::vector<models::EventPosition>, std::vector<models::PositionInfoUpdate>>;

// One account update that carries positions: its list, what the listener's info line shows of it (its debug
// form), and its position records that did not read.
struct PositionUpdate {
    PositionList positions;
    std::string shown;
    std::vector<platform::json::UnreadElement> unread;
    std::uint64_t event_time = 0;  // the event's "E" (ms); 0 where the event names none
};

// The positions of one REST answer: the unified form of every non-empty record of a known symbol, in answer order,
// and the symbols of non-empty records left out because the symbol information does not list them.
struct PositionRefresh {
    std::vector<zq_core::domain::UnifiedPosition> positions;
    std::set<std::string> unknown_symbols;
};

// Why a refresh gave no list: the request failed, or a record did not convert.
struct RefreshFailure {
    enum class Stage : std::uint8_t { Fetch, Convert };
    Stage stage = Stage::Fetch;
    std::string text;
};

// The market's REST client as the stream client holds it, shared with the unified listeners.
class MarketRest {
public:
    virtual ~MarketRest() = default;
    // Every symbol of the market, as the REST client loaded it when it was built.
    virtual const models::SymbolInfoMap& unified_symbol_info() const = 0;
    // All positions of the account in the market (no symbol filter), converted against `symbols`.
    virtual boost::asio::awaitable<std::expected<PositionRefresh, RefreshFailure>> refresh_positions(
        const models::SymbolInfoMap& symbols) const = 0;
    // The leverage of each symbol the account's position records name (the futures' positionRisk), by symbol; the
    // request's error text when it fails.
    virtual boost::asio::awaitable<std::expected<std::unordered_map<std::string, double>, std::string>> leverages()
        const = 0;
    // The table a record of `name` reads with: the client's own, or its list asked again for a symbol listed since
    // (zq_core/client/rest/market_client_base.h).
    virtual boost::asio::awaitable<zq_core::client::rest::ListedSymbols> symbols_listing(std::string name) const = 0;
};

using RestLoader =
    boost::asio::awaitable<std::expected<std::shared_ptr<const MarketRest>, zq_core::domain::GeneralError>> (*)(
        std::string api_key, std::string api_secret, zq_core::domain::Environment environment, std::string client_id,
        zq_core::domain::SharedCache cache);

struct PrivateMarket {
    zq_core::domain::Exchange exchange;
    ApiType api_type;
    std::string_view listen_key_path;  // POSTed on the market's REST host
    RestLoader load_rest;
    // The account update of one stream message, when the text reads as one and it carries positions (that read or
    // not).
    std::optional<PositionUpdate> (*read_update)(std::string_view text);

    // Log targets.
    std::string_view client_target;
    std::string_view message_builder_target;
    std::string_view position_listener_target;
    std::string_view unified_position_target;
};

extern const PrivateMarket linear_private;
extern const PrivateMarket inverse_private;
extern const PrivateMarket option_private;

// The account-update readers: the futures event (its position list shown) and the options event (shown whole).
std::optional<PositionUpdate> read_futures_update(std::string_view text);
std::optional<PositionUpdate> read_option_update(std::string_view text);

}  // namespace ri_vevizidav::binance::ws::private_

template <>
struct platform::text::Debug<ri_vevizidav::binance::ws::private_::PositionUpdate> {
    static void write(std::string& out, const ri_vevizidav::binance::ws::private_::PositionUpdate& update) {
        out += update.shown;
    }
};
