/*
 * Signs addresses with the connection's key and sends them through the shared market connection.
 */
#include "ri_vevizidav/binance/rest/connection.h"

// The header declares this instantiation extern, so its code has to be emitted here for other
// units to link.
template class zq_core::client::rest::MarketConnection<ri_vevizidav::binance::RestClient>;

namespace ri_vevizidav::binance {

Result<std::string> Connection::url(std::string_view path, QueryParams& params, Signing signing) const {
    return signed_url(base_url(), path, params, rkey_, signing);
}

Task<RestResponse> Connection::send(HttpMethod method, Result<std::string> address, std::string_view name,
                                    std::string description) const {
    return MarketConnection::send(method, std::move(address), std::nullopt, name, std::move(description));
}

Task<RestResponse> Connection::request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                                       std::string_view name, std::string description) const {
    // Signing changes this call's own copy of params; a failed address goes on to send, which
    // reports it.
    auto address = url(path, params, signing);
    return send(method, std::move(address), name, std::move(description));
}

}  // namespace ri_vevizidav::binance
