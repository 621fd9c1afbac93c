/*
 * Maps market kinds and environments to fixed texts, hosts and flags, and checks client order ids.
 * Everything is a pure function over constants, and the returned views point to static text, so
 * they stay valid for the whole run. Testnet is refused in one place, simulated_trading_flag, on
 * which check_environment builds, and again for WebSocket addresses.
 */
#include "ri_vevizidav/okx/endpoints.h"

namespace ri_vevizidav::okx {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view api_type_text(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "inverse_contract";
        case ApiType::LinearContract: return "linear_contract";
        case ApiType::Spot: return "spot";
        case ApiType::Option: return "option";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new market kind is not handled.
    return "linear_contract";
}

std::string_view api_type_name(ApiType api_type) {
    switch (api_type) {
        case ApiType::InverseContract: return "InverseContract";
        case ApiType::LinearContract: return "LinearContract";
        case ApiType::Spot: return "Spot";
        case ApiType::Option: return "Option";
    }
    return "LinearContract";
}

namespace {

// Host and path of each WebSocket endpoint as constant text, so lookups allocate nothing.
constexpr std::string_view mainnet_public = "wsaws.okx.com:8443/ws/v5/public";
constexpr std::string_view mainnet_private = "wsaws.okx.com:8443/ws/v5/private";
constexpr std::string_view demo_public = "wspap.okx.com:8443/ws/v5/public?brokerId=9999";
constexpr std::string_view demo_private = "wspap.okx.com:8443/ws/v5/private?brokerId=9999";

}  // namespace

std::expected<std::string_view, GeneralError> get_url(ApiType, Environment environment, EndpointKind kind) {
    if (kind == EndpointKind::Rest) {
        // Everything but Mainnet gets the main host, Testnet included, without an error. Clients
        // therefore depend on check_environment having run first, as connect does.
        return environment == Environment::Mainnet ? alternative_rest_host : main_rest_host;
    }
    const bool is_private = kind == EndpointKind::WebsocketPrivate;
    switch (environment) {
        case Environment::Mainnet: return is_private ? mainnet_private : mainnet_public;
        case Environment::Demo: return is_private ? demo_private : demo_public;
        // Leaves the switch for the shared refusal below.
        case Environment::Testnet: break;
    }
    return std::unexpected(GeneralError(std::string(testnet_refusal)));
}

std::expected<std::string_view, GeneralError> simulated_trading_flag(Environment environment) {
    switch (environment) {
        case Environment::Mainnet: return "0";
        case Environment::Demo: return "1";
        case Environment::Testnet: break;
    }
    return std::unexpected(GeneralError(std::string(testnet_refusal)));
}

std::expected<void, GeneralError> check_environment(Environment environment) {
    // Asks for the flag only to learn whether one exists, so an environment is accepted exactly
    // when its requests can be marked live or simulated.
    auto flag = simulated_trading_flag(environment);
    if (!flag) return std::unexpected(std::move(flag.error()));
    return {};
}

std::expected<void, GeneralError> validate_client_order_id(std::string_view id) {
    const auto alphanumeric = [](char c) {
        // Plain ASCII ranges instead of std::isalnum, whose answer depends on the locale and which
        // is undefined for negative char values.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // The length is counted in bytes. "abc123" passes; "abc-1" fails at the hyphen, 33 letters
    // fail on length, and an empty id is refused here because the loop would not run for it.
    bool ok = !id.empty() && id.size() <= 32;
    for (const char c : id) ok = ok && alphanumeric(c);
    if (ok) return {};
    return std::unexpected(
        GeneralError("ClientOrderId can only exists a combination of case-sensitive alphanumerics, all numbers, or "
                     "all letters of up to 32 characters."));
}

}  // namespace ri_vevizidav::okx
