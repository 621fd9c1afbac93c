#include "ri_vevizidav/client/rest_client_factory.h"

#include <string>
#include <variant>

#include "platform/text/debug.h"

namespace ri_vevizidav::client {

using zq_core::domain::Exchange;

namespace {

// A market client built with the account's key and environment, the client's own defaults and the cache.
template <class Client, class Settings>
boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedRestClient>, GeneralError>> create_market(
    const zq_core::domain::ExchangeCredentials& credentials, zq_core::domain::SharedCache cache, Settings settings) {
    std::string key = credentials.api_key();
    std::string secret = credentials.api_secret();
    const auto environment = credentials.environment();
    std::optional<std::string> no_client_id;
    std::optional<std::uint64_t> no_recv_window;
    auto client = co_await Client::create(std::move(key), std::move(secret), environment, std::move(no_client_id),
                                          std::move(no_recv_window), std::move(cache), std::move(settings));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return make_unified(std::move(*client));
}

// An OKX market client built with the account's key, passphrase and environment, the client's own defaults and
// the cache.
template <class Client, class Settings>
boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedRestClient>, GeneralError>> create_okx_market(
    const zq_core::domain::ExchangeCredentials& credentials, zq_core::domain::SharedCache cache, Settings settings) {
    const auto* record = std::get_if<zq_core::domain::ApiCredentialsWithPassphrase>(&credentials.record());
    if (record == nullptr) co_return std::unexpected(GeneralError("OKX credentials need a passphrase"));
    std::string key = record->api_key;
    std::string secret = record->api_secret;
    std::string passphrase = record->api_passphrase;
    std::optional<std::string> no_client_id;
    auto client = co_await Client::create(std::move(cache), std::move(key), std::move(secret), std::move(passphrase),
                                          std::move(no_client_id), record->environment, std::move(settings));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return make_unified(std::move(*client));
}

bool is_okx(Exchange exchange) {
    switch (exchange) {
        case Exchange::OkxSpot:
        case Exchange::OkxLinear:
        case Exchange::OkxInverse:
        case Exchange::OkxOption:
        case Exchange::OkxSpotMargin: return true;
        default: return false;
    }
}

}  // namespace

boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedRestClient>, GeneralError>> create_rest_client(
    zq_core::domain::ExchangeCredentials credentials, zq_core::domain::SharedCache cache, FactorySettings settings) {
    if (is_okx(credentials.exchange())) {
        if (auto supported = okx::check_environment(credentials.environment()); !supported) {
            co_return std::unexpected(std::move(supported.error()));
        }
    }
    switch (credentials.exchange()) {
        case Exchange::BybitLinear:
            co_return co_await create_market<bybit::linear::rest::Client>(credentials, std::move(cache),
                                                                          std::move(settings.bybit_linear));
        case Exchange::BybitInverse:
            co_return co_await create_market<bybit::inverse::rest::Client>(credentials, std::move(cache),
                                                                           std::move(settings.bybit_inverse));
        case Exchange::BybitOption:
            co_return co_await create_market<bybit::option::rest::Client>(credentials, std::move(cache),
                                                                          std::move(settings.bybit_option));
        case Exchange::BybitSpot:
            co_return co_await create_market<bybit::spot::rest::Client>(credentials, std::move(cache),
                                                                        std::move(settings.bybit_spot));
        case Exchange::BybitSpotMargin:
            co_return co_await create_market<bybit::spotmargin::rest::Client>(credentials, std::move(cache),
                                                                              std::move(settings.bybit_spot_margin));
        case Exchange::BybitCopyTrade:
            co_return co_await create_market<bybit::copy_trade::rest::Client>(credentials, std::move(cache),
                                                                              std::move(settings.bybit_copy_trade));
        case Exchange::BinanceLinear:
            co_return co_await create_market<binance::linear::rest::Client>(credentials, std::move(cache),
                                                                            std::move(settings.binance_linear));
        case Exchange::OkxLinear:
            co_return co_await create_okx_market<okx::linear::rest::Client>(credentials, std::move(cache),
                                                                            std::move(settings.okx_linear));
        case Exchange::OkxInverse:
            co_return co_await create_okx_market<okx::inverse::rest::Client>(credentials, std::move(cache),
                                                                             std::move(settings.okx_inverse));
        case Exchange::OkxOption:
            co_return co_await create_okx_market<okx::option::rest::Client>(credentials, std::move(cache),
                                                                            std::move(settings.okx_option));
        case Exchange::OkxSpot:
            co_return co_await create_okx_market<okx::spot::rest::Client>(credentials, std::move(cache),
                                                                          std::move(settings.okx_spot));
        case Exchange::OkxSpotMargin:
            co_return co_await create_okx_market<okx::spotmargin::rest::Client>(credentials, std::move(cache),
                                                                                std::move(settings.okx_spot_margin));
        case Exchange::BinanceInverse:
            co_return co_await create_market<binance::inverse::rest::Client>(credentials, std::move(cache),
                                                                             std::move(settings.binance_inverse));
        case Exchange::BinanceSpot:
            co_return co_await create_market<binance::spot::rest::SpotClient>(credentials, std::move(cache),
                                                                              std::move(settings.binance_spot));
        case Exchange::BinanceSpotMargin:
            co_return co_await create_market<binance::spot::rest::MarginClient>(
                credentials, std::move(cache), std::move(settings.binance_spot_margin));
        case Exchange::BinanceOption:
            co_return co_await create_market<binance::option::rest::Client>(credentials, std::move(cache),
                                                                            std::move(settings.binance_option));
        case Exchange::BitmartSpotMargin:
            co_return std::unexpected(GeneralError("This exchange is has no support yet"));
        default: break;
    }
    co_return std::unexpected(GeneralError(platform::text::debug(credentials.exchange()) + " has no REST client yet"));
}

boost::asio::awaitable<std::expected<zq_core::domain::UnifiedSymbolInfo, GeneralError>> get_symbol_info(
    Exchange exchange, zq_core::domain::CurrencyPair symbol, zq_core::domain::SharedCache cache,
    zq_core::domain::Environment environment, FactorySettings settings) {
    auto credentials = zq_core::domain::ExchangeCredentials::make(exchange, environment);
    auto client = co_await create_rest_client(std::move(credentials), std::move(cache), std::move(settings));
    if (!client) co_return std::unexpected(std::move(client.error()));
    std::optional<zq_core::domain::CurrencyPair> pair(symbol);
    std::optional<ExtraParams> no_params;
    auto found = co_await (*client)->find_symbol_info(std::move(pair), std::move(no_params));
    if (!found) co_return std::unexpected(found.error().source());
    const auto entry = found->find(symbol.to_exchange_symbol(exchange));
    if (entry != found->end()) co_return entry->second;
    if (found->size() == 1) co_return found->begin()->second;
    co_return std::unexpected(GeneralError("Unable to find symbol info for " + symbol.to_exchange_symbol(exchange)));
}

}  // namespace ri_vevizidav::client
