#include "ri_vevizidav/gmex/rest/connection.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::gmex::RestClient>;

namespace ri_vevizidav::gmex {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    return zq_core::client::rest::open_market_connection<Connection>(
        market, HeadersBuilderGmex(std::move(api_key)), environment, std::move(client_id), cache, std::move(settings));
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
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    co_return co_await send(zq_core::client::rest::HttpMethod::Get, std::move(address), std::move(no_payload),
                            std::move(no_extra), name, std::move(description));
}

}  // namespace ri_vevizidav::gmex
