/*
 * Builds the signed connection a market client works over, and the request paths that carry an id.
 * Failures come back as the error side of a Result, so a caller checks it before using the value.
 */
#include "ri_vevizidav/paradigm/rest/connection.h"

#include "zq_core/domain/sent_order_id.h"

template class zq_core::client::rest::MarketConnection<ri_vevizidav::paradigm::RestClient>;

namespace ri_vevizidav::paradigm {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string_view api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    // Made before the connection, which takes ownership of it: a refused secret returns here, with
    // `cache` and `settings` still unused.
    auto builder =
        HeaderBuilderParadigm::make(std::move(api_key), api_secret, recv_window.value_or(default_recv_window));
    if (!builder) return std::unexpected(std::move(builder.error()));
    return zq_core::client::rest::open_market_connection<Connection>(market, std::move(*builder), environment,
                                                                     std::move(client_id), cache, std::move(settings));
}

Result<std::string> path_with_segment(std::string_view prefix, std::string_view id, std::string_view suffix,
                                      std::string_view what) {
    // No separator is added around the segment, so `prefix` brings its own slash:
    // "/v1/fs/strategies/", "42" and "/order-book" give "/v1/fs/strategies/42/order-book".
    auto segment = zq_core::domain::order_id_segment(id, what);
    if (!segment) return std::unexpected(std::move(segment.error()));
    std::string path(prefix);
    path.append(*segment);
    path.append(suffix);
    return path;
}

}  // namespace ri_vevizidav::paradigm
