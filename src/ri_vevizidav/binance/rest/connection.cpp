#include "ri_vevizidav/binance/rest/connection.h"

#include <openssl/crypto.h>

#include "zq_core/client/rest/market_opening.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::binance::RestClient>;

namespace ri_vevizidav::binance {

namespace {

// The operations whose raw answer is logged at INFO.
constexpr std::string_view loud_answers[] = {"get_account_balance"};

// The key suffix of every Binance market's exchange information in the shared cache.
constexpr std::string_view symbol_info_cache_suffix = "symbol_info";

}  // namespace

Result<OpenedConnection> open_connection(const MarketRow& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    zq_core::utils::HmacSha256Key rkey(api_secret);
    OPENSSL_cleanse(api_secret.data(), api_secret.size());
    const zq_core::client::rest::MarketEndpoint<ApiType> endpoint{
        market.api_type,
        market.exchange,
        symbol_info_cache_suffix,
        {.target = market.log_target, .at_info = loud_answers}};
    HeadersBuilderBinance builder(market.api_type, std::move(api_key),
                                  recv_window.value_or(HeadersBuilderBinance::default_recv_window));
    auto opened = zq_core::client::rest::open_connection<RestClient>(endpoint, environment, std::move(client_id), cache,
                                                                     std::move(builder), std::move(settings));
    if (!opened) return std::unexpected(std::move(opened.error()));
    return OpenedConnection{Connection(std::move(opened->connection), std::move(rkey)), std::move(opened->client_id),
                            std::move(opened->cache_key)};
}

Result<std::string> Connection::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url(), path, params, rkey_, signing);
}

Task<RestResponse> Connection::send(HttpMethod method, std::string url, std::string_view name,
                                    std::string description) const {
    std::optional<platform::json::Value> no_payload;
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    co_return co_await MarketConnection::send(method, std::move(url), std::move(no_payload), std::move(no_extra), name,
                                              std::move(description));
}

Task<RestResponse> Connection::request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                                       std::string_view name, std::string description) const {
    auto uri = url(path, params, signing);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    co_return co_await send(method, std::move(address), name, std::move(description));
}

}  // namespace ri_vevizidav::binance
