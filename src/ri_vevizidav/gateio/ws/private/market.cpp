#include "ri_vevizidav/gateio/ws/private/market.h"

#include <optional>
#include <type_traits>

#include "ri_vevizidav/gateio/inverse/rest/client.h"
#include "ri_vevizidav/gateio/linear/rest/client.h"
#include "ri_vevizidav/gateio/option/rest/client.h"
#include "zq_core/client/rest/account_client.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace ri_vevizidav::gateio::ws::private_ {

namespace {

using zq_core::domain::Environment;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::UnifiedBalance;

// `multiplier`: the contract record's multiplier field, or nullptr for a market whose positions count contracts
// (no contract list is fetched then).
template <class RestClient, auto multiplier>
class RestOf final : public MarketRest {
public:
    explicit RestOf(RestClient client) : client_(std::move(client)) {}

    const RestClient& client() const { return client_; }

    boost::asio::awaitable<std::expected<std::vector<UnifiedBalance>, GeneralError>> account_balance() const override {
        return client_.get_account_balance(std::nullopt, std::nullopt);
    }

    boost::asio::awaitable<std::expected<ws_models::ContractMultipliers, GeneralError>> contract_multipliers()
        const override {
        ws_models::ContractMultipliers multipliers;
        if constexpr (!std::is_null_pointer_v<decltype(multiplier)>) {
            auto contracts = co_await client_.fetch_symbol_info();
            if (!contracts) co_return std::unexpected(std::move(contracts.error()));
            for (const auto& contract : *contracts) multipliers.insert_or_assign(contract.name, contract.*multiplier);
        }
        co_return multipliers;
    }

private:
    RestClient client_;
};

template <class RestClient, auto multiplier>
boost::asio::awaitable<std::expected<zq_core::client::rest::UnifiedSymbolTable, GeneralError>> load(
    std::string api_key, std::string api_secret, Environment environment, zq_core::domain::SharedCache cache,
    std::shared_ptr<LoadedMarket> loaded) {
    auto client = co_await zq_core::client::rest::client_with_key<RestClient>(std::move(api_key), std::move(api_secret),
                                                                              environment, std::move(cache));
    if (!client) co_return std::unexpected(std::move(client.error()));
    auto rest = std::make_shared<const RestOf<RestClient, multiplier>>(std::move(*client));
    auto multipliers = co_await rest->contract_multipliers();
    if (!multipliers) co_return std::unexpected(std::move(multipliers.error()));
    auto unified = rest->client().find_symbol_info(std::nullopt);
    if (!unified) co_return std::unexpected(std::move(unified.error()));
    loaded->multipliers = std::move(*multipliers);
    loaded->rest = std::move(rest);
    co_return std::move(*unified);
}

}  // namespace

const PrivateMarket linear_private{
    .exchange = exchanges::GateIoLinear,
    .api_type = ApiType::LinearContract,
    .channel_prefix = "futures.",
    .cross_balances_on_spot = true,
    .ping_in_seconds = false,
    .positions_channel = "futures.positions",
    .push_form = ws_models::PushForm::Futures,
    .position_rules = ws_models::linear_position_rules,
    .load = &load<linear::rest::Client, &models::SymbolInfoResult::quanto_multiplier>,
    .message_builder_target = "ri_vevizidav::gateio::linear::ws::private::message_builder",
    .position_listener_target = "ri_vevizidav::gateio::linear::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::gateio::linear::ws::private::unified_position_listener",
    .wallet_listener_target = "ri_vevizidav::gateio::linear::ws::private::unified_wallet_listener",
    .position_stream_ended = "]: Failed to receive unified position response from websocket stream",
};

const PrivateMarket inverse_private{
    .exchange = exchanges::GateIoInverse,
    .api_type = ApiType::InverseContract,
    .channel_prefix = "futures.",
    .cross_balances_on_spot = false,
    .ping_in_seconds = false,
    .positions_channel = "futures.positions",
    .push_form = ws_models::PushForm::Futures,
    .position_rules = ws_models::inverse_position_rules,
    .load = &load<inverse::rest::Client, nullptr>,
    .message_builder_target = "ri_vevizidav::gateio::inverse::ws::private::message_builder",
    .position_listener_target = "ri_vevizidav::gateio::inverse::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::gateio::inverse::ws::private::unified_position_listener",
    .wallet_listener_target = "ri_vevizidav::gateio::inverse::ws::private::unified_wallet_listener",
    .position_stream_ended = "]: Failed to receive unified position response from the websocket stream",
};

const PrivateMarket option_private{
    .exchange = exchanges::GateIoOption,
    .api_type = ApiType::Option,
    .channel_prefix = "options.",
    .cross_balances_on_spot = true,
    .ping_in_seconds = true,
    .positions_channel = "options.positions",
    .push_form = ws_models::PushForm::Option,
    .position_rules = ws_models::option_position_rules,
    .load = &load<option::rest::Client, &models::option::SymbolInfoResult::multiplier>,
    .message_builder_target = "ri_vevizidav::gateio::option::ws::private::message_builder",
    .position_listener_target = "ri_vevizidav::gateio::option::ws::private::position_listener",
    .unified_position_target = "ri_vevizidav::gateio::option::ws::private::unified_position_listener",
    .wallet_listener_target = "ri_vevizidav::gateio::option::ws::private::unified_wallet_listener",
    .position_stream_ended = "]: Failed to receive unified position response from websocket stream",
};

}  // namespace ri_vevizidav::gateio::ws::private_
