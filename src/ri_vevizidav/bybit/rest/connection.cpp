/*
 * Turns a market row and the caller's account into an opened connection: Bybit's signer is built
 * from both and handed to the shared opener, which gets the host settings, client id and cache.
 * Two small helpers supply number text and the refusal of an operation.
 */
#include "ri_vevizidav/bybit/rest/connection.h"

#include "platform/text/debug.h"
#include "platform/text/float.h"
#include "zq_core/client/rest/market_opening.h"

// The header declares this instantiation extern, so the files including it link against the code
// emitted here.
template class zq_core::client::rest::MarketConnection<ri_vevizidav::bybit::rest::RestClient>;

namespace ri_vevizidav::bybit::rest {

Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    // Only an absent window falls back to the row's, 15000 for linear and 5000 for spot; a given 0
    // is passed on as 0.
    HeadersBuilderBybit builder(market.api_type, std::move(api_key), std::move(api_secret),
                                recv_window.value_or(market.recv_window));
    return zq_core::client::rest::open_market_connection<Connection>(market, std::move(builder), environment,
                                                                     std::move(client_id), cache, std::move(settings));
}

std::string float_text(double value) { return platform::text::float_display(value); }

GeneralError not_supported(const Market& market, std::string_view operation) {
    return GeneralError(platform::text::debug(market.exchange) + " does not support " + std::string(operation));
}

}  // namespace ri_vevizidav::bybit::rest
