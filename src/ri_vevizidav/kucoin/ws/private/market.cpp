/*
 * Defines the table entries that the private client and its listeners read for spot, linear and
 * inverse, and the loader they share. Each entry points at an instance of one template, which
 * builds that market's REST client and takes rules, passed-over contracts and a later lookup from
 * it. The topic test works from the entry alone, so a market differs by its data and not by
 * branches on its name.
 */
#include "ri_vevizidav/kucoin/ws/private/market.h"

#include "ri_vevizidav/kucoin/inverse/rest/client.h"
#include "ri_vevizidav/kucoin/linear/rest/client.h"
#include "ri_vevizidav/kucoin/spot/rest/client.h"
#include "zq_core/client/rest/account_client.h"
#include "zq_core/domain/exchanges/kucoin.h"

namespace ri_vevizidav::kucoin::ws::private_ {

namespace {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

// Both futures entries use this constant, and is_market_topic compares with it to tell a futures
// market from spot.
constexpr std::string_view position_topic = "/contract/positionAll";
// The colon is part of the prefix, so "/contract/positionAll" does not match it and is accepted by
// the equality test instead.
constexpr std::string_view contract_position_prefix = "/contract/position:";

// One instance per REST client type; its address fills the entry's `load_symbols`, so the
// parameters must stay those of SymbolLoader.
template <class RestClient>
boost::asio::awaitable<std::expected<StreamSymbols, GeneralError>> load_symbols(std::string api_key,
                                                                                std::string api_secret,
                                                                                std::string api_passphrase,
                                                                                Environment environment,
                                                                                zq_core::domain::SharedCache cache) {
    auto made = co_await zq_core::client::rest::client_with_passphrase<RestClient>(
        std::move(api_key), std::move(api_secret), std::move(api_passphrase), environment, std::move(cache));
    if (!made) co_return std::unexpected(std::move(made.error()));
    // Shared ownership lets the listing below outlive this coroutine: its lambda holds a copy of
    // the pointer, and the client lives as long as some copy of that listing does.
    auto client = std::make_shared<const RestClient>(std::move(*made));
    // No symbol is named, so the whole table is asked for.
    auto rules = client->find_symbol_info(std::nullopt);
    if (!rules) co_return std::unexpected(std::move(rules.error()));
    zq_core::client::rest::SymbolsListing listing = [client](std::string name) {
        return zq_core::client::rest::listed_through(client, std::move(name));
    };
    StreamSymbols symbols{std::move(*rules), {}, std::move(listing)};
    // Decided at compile time: a REST client type without `other_contracts` skips the block and
    // leaves `elsewhere` empty.
    if constexpr (requires { client->other_contracts(); }) {
        symbols.elsewhere = client->other_contracts();
        // A symbol present in both sets stays in once, as merge passes over keys already there.
        symbols.elsewhere.merge(client->unnamed_contracts());
    }
    co_return symbols;
}

}  // namespace

// With a futures entry, "/contract/position:XBTUSDTM" fails the equality test and passes the
// prefix test. With the spot entry the same topic is refused, because that entry's own topic is
// not the position topic.
bool is_market_topic(const PrivateMarket& market, std::string_view topic) {
    if (topic == market.topic) return true;
    return market.topic == position_topic && topic.starts_with(contract_position_prefix);
}

// The extern declarations in the header give these constants external linkage; without them a
// const at namespace scope would be private to its source file.
const PrivateMarket spot_private{
    .exchange = zq_core::domain::exchanges::KucoinSpot,
    .api_type = KucoinMarket::Spot,
    .load_symbols = &load_symbols<spot::rest::Client>,
    .topic = "/account/balance",
    .position_size = models::PositionSize::Lots,
    .wallet_account = "trade",
    .listener_target = "ri_vevizidav::kucoin::spot::ws::private::wallet_listener",
    .unified_target = "ri_vevizidav::kucoin::spot::ws::private::unified_wallet_listener",
    .noun = "wallet balance changes",
    .unified_noun = "wallet",
    .stream_ended = "]: Failed to receive wallet response from websocket stream",
};

// Positions in coins: lots x the contract's multiplier, the unit the linear client's orders take.
const PrivateMarket linear_private{
    .exchange = zq_core::domain::exchanges::KucoinLinear,
    .api_type = KucoinMarket::LinearContract,
    .load_symbols = &load_symbols<linear::rest::Client>,
    .topic = position_topic,
    .position_size = models::PositionSize::Multiplied,
    .wallet_account = "",
    .listener_target = "ri_vevizidav::kucoin::linear::ws::private::position_listener",
    .unified_target = "ri_vevizidav::kucoin::linear::ws::private::unified_position_listener",
    .noun = "position",
    .unified_noun = "position",
    .stream_ended = "]: Failed to receive unified position response from websocket stream",
};

// Positions in lots (contracts), the unit the inverse client's orders take.
const PrivateMarket inverse_private{
    .exchange = zq_core::domain::exchanges::KucoinInverse,
    .api_type = KucoinMarket::InverseContract,
    .load_symbols = &load_symbols<inverse::rest::Client>,
    .topic = position_topic,
    .position_size = models::PositionSize::Lots,
    .wallet_account = "",
    .listener_target = "ri_vevizidav::kucoin::inverse::ws::private::position_listener",
    .unified_target = "ri_vevizidav::kucoin::inverse::ws::private::unified_position_listener",
    .noun = "position",
    .unified_noun = "position",
    .stream_ended = "]: Failed to receive unified position response from websocket stream",
};

}  // namespace ri_vevizidav::kucoin::ws::private_
