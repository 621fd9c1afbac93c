#include "ri_vevizidav/bybit/rest/connection.h"

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "zq_core/client/rest/market_opening.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::bybit::rest::RestClient>;

namespace ri_vevizidav::bybit::rest {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    HeadersBuilderBybit builder(market.api_type, std::move(api_key), std::move(api_secret),
                                recv_window.value_or(market.recv_window));
    return zq_core::client::rest::open_market_connection<Connection>(market, std::move(builder), environment,
                                                                     std::move(client_id), cache, std::move(settings));
}

Result<std::string> Connection::url(std::string_view path, const QueryParams* params) const {
    return build_url(base_url(), path, params);
}

Task<RestResponse> Connection::get(std::string_view path, const QueryParams* params, std::string_view name,
                                   std::string description) const {
    auto uri = url(path, params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<platform::json::Value> no_payload;
    std::optional<HeaderParams> no_headers;
    co_return co_await send(zq_core::client::rest::HttpMethod::Get, std::move(address), std::move(no_payload),
                            std::move(no_headers), name, std::move(description));
}

Task<RestResponse> Connection::post(std::string_view path, platform::json::Value body,
                                    std::optional<HeaderParams> headers, std::string_view name,
                                    std::string description) const {
    auto uri = url(path);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<platform::json::Value> payload(std::move(body));
    co_return co_await send(zq_core::client::rest::HttpMethod::Post, std::move(address), std::move(payload),
                            std::move(headers), name, std::move(description));
}

std::string float_text(double value) { return platform::text::float_display(value); }

GeneralError not_supported(const Market& market, std::string_view operation) {
    return GeneralError(platform::text::debug(market.exchange) + " does not support " + std::string(operation));
}

}  // namespace ri_vevizidav::bybit::rest
