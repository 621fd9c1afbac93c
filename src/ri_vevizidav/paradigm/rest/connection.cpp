#include "ri_vevizidav/paradigm/rest/connection.h"

#include "zq_core/domain/sent_order_id.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::paradigm::RestClient>;

namespace ri_vevizidav::paradigm {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string_view api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    auto builder =
        HeaderBuilderParadigm::make(std::move(api_key), api_secret, recv_window.value_or(default_recv_window));
    if (!builder) return std::unexpected(std::move(builder.error()));
    return zq_core::client::rest::open_market_connection<Connection>(market, std::move(*builder), environment,
                                                                     std::move(client_id), cache, std::move(settings));
}

Result<std::string> path_with_segment(std::string_view prefix, std::string_view id, std::string_view suffix,
                                      std::string_view what) {
    auto segment = zq_core::domain::order_id_segment(id, what);
    if (!segment) return std::unexpected(std::move(segment.error()));
    std::string path(prefix);
    path.append(*segment);
    path.append(suffix);
    return path;
}

Task<RestResponse> Connection::request(HttpMethod method, std::string_view path, const QueryParams* params,
                                       std::optional<platform::json::Value> body, std::string_view name,
                                       std::string description) const {
    auto uri = build_url(base_url(), path, params);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    std::string address = std::move(*uri);
    std::optional<zq_core::client::rest::HeaderParams> no_extra;
    co_return co_await send(method, std::move(address), std::move(body), std::move(no_extra), name,
                            std::move(description));
}

}  // namespace ri_vevizidav::paradigm
