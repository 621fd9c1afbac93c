#pragma once

// What the REST arms of the exchange units share (arm_signatures.h): the construction of a market client from the
// account alone, behind the unified interface, and the call of a market's arm. Included only by the exchange
// units, each of which instantiates these for its own clients.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/debug.h"
#include "ri_vevizidav/client/arm_signatures.h"
#include "ri_vevizidav/client/factory_arm.h"
#include "ri_vevizidav/client/unified_adapter.h"
#include "zq_core/client/rest/account_client.h"

namespace ri_vevizidav::client {

// The arm of a market client whose `create` takes the key, secret, environment, client id, receive window, cache
// and the exchange's settings (`Settings`, of the kit's shape): built with the account's key and environment, the
// client's own defaults and the cache.
template <class Client, class Settings = zq_core::client::rest::MarketClientSettings>
RestResult create_with_key(zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                           zq_core::client::rest::MarketClientSettings settings) {
    // Named values, not temporaries: g++ 12 destroys a temporary argument of a coroutine call twice.
    std::string key = credentials.api_key();
    std::string secret = credentials.api_secret();
    Settings client_settings{std::move(settings.rest), std::move(settings.rest_host)};
    auto client = co_await zq_core::client::rest::client_with_key<Client>(std::move(key), std::move(secret),
                                                                          credentials.environment(), std::move(cache),
                                                                          std::nullopt, std::move(client_settings));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return make_unified(std::move(*client));
}

// The arm of a market client whose `create` takes the cache, key, secret, passphrase, client id, environment and
// the exchange's settings (`Settings`, of the kit's shape): built with the account's key, passphrase and environment,
// the client's own defaults and the cache. Credentials without a passphrase are refused: "<exchange> credentials
// need a passphrase".
template <class Client, class Settings = zq_core::client::rest::MarketClientSettings>
RestResult create_with_passphrase(std::string_view exchange, zq_core::domain::ExchangeCredentials credentials,
                                  zq_core::domain::SharedCache cache,
                                  zq_core::client::rest::MarketClientSettings settings) {
    const auto* record = std::get_if<zq_core::domain::ApiCredentialsWithPassphrase>(&credentials.record());
    if (record == nullptr)
        co_return std::unexpected(GeneralError(std::string(exchange) + " credentials need a passphrase"));
    Settings client_settings;
    client_settings.rest = std::move(settings.rest);
    client_settings.rest_host = std::move(settings.rest_host);
    std::string key = record->api_key;
    std::string secret = record->api_secret;
    std::string passphrase = record->api_passphrase;
    auto client = co_await zq_core::client::rest::client_with_passphrase<Client>(
        std::move(key), std::move(secret), std::move(passphrase), record->environment, std::move(cache), std::nullopt,
        std::move(client_settings));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return make_unified(std::move(*client));
}

// An exchange's REST arm: the arm of the credentials' market in the exchange's own table (`arms`, a row per market
// its unit serves; none: "<Market> has no <exchange> REST client").
inline RestResult create_market(std::span<const MarketEntry<RestArm>> arms, std::string_view exchange,
                                zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache,
                                zq_core::client::rest::MarketClientSettings settings) {
    const RestArm create = entry_of<RestArm>(arms, credentials.exchange(), nullptr);
    if (create == nullptr) {
        co_return std::unexpected(GeneralError(platform::text::debug(credentials.exchange()) + " has no " +
                                               std::string(exchange) + " REST client"));
    }
    co_return co_await create(std::move(credentials), std::move(cache), std::move(settings));
}

}  // namespace ri_vevizidav::client
