#include "ri_vevizidav/okx/ws/private/market.h"

#include "ri_vevizidav/okx/inverse/rest/client.h"
#include "ri_vevizidav/okx/linear/rest/client.h"
#include "ri_vevizidav/okx/option/rest/client.h"
#include "zq_core/domain/exchanges/okx.h"

namespace ri_vevizidav::okx::ws::private_ {

namespace {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

template <class RestClient>
boost::asio::awaitable<std::expected<models::SymbolInfoMap, GeneralError>> load_symbols(
    std::string api_key, std::string api_secret, std::string api_passphrase, Environment environment,
    zq_core::domain::SharedCache cache) {
    std::optional<std::string> no_client_id;
    auto client = co_await RestClient::create(std::move(cache), std::move(api_key), std::move(api_secret),
                                              std::move(api_passphrase), std::move(no_client_id), environment);
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return client->find_symbol_info(std::nullopt);
}

}  // namespace

const PrivateMarket linear_private{
    .exchange = zq_core::domain::exchanges::OkxLinear,
    .api_type = ApiType::LinearContract,
    .inst_type = "SWAP",
    .rules = ws_models::PositionRules::Swap,
    .load_symbols = &load_symbols<linear::rest::Client>,
    .position_listener_target = "ri_vevizidav::okx::linear::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::okx::linear::ws::private::unified_position_listener",
    .position_stream_ended = "]: Failed to receive unified position response from websocket stream",
};

const PrivateMarket inverse_private{
    .exchange = zq_core::domain::exchanges::OkxInverse,
    .api_type = ApiType::InverseContract,
    .inst_type = "SWAP",
    .rules = ws_models::PositionRules::Swap,
    .load_symbols = &load_symbols<inverse::rest::Client>,
    .position_listener_target = "ri_vevizidav::okx::inverse::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::okx::inverse::ws::private::unified_position_listener",
    .position_stream_ended = "]: Failed to receive unified positions response from websocket stream",
};

const PrivateMarket option_private{
    .exchange = zq_core::domain::exchanges::OkxOption,
    .api_type = ApiType::Option,
    .inst_type = "OPTION",
    .rules = ws_models::PositionRules::Option,
    .load_symbols = &load_symbols<option::rest::Client>,
    .position_listener_target = "ri_vevizidav::okx::option::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::okx::option::ws::private::unified_position_listener",
    .position_stream_ended = "]: Failed to receive unified position response from websocket stream",
};

}  // namespace ri_vevizidav::okx::ws::private_
