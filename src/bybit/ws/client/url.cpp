#include "bybit/ws/client/url.h"

#include "platform/net/http/endpoint_overrides.h"
#include "ri_vevizidav/bybit/endpoints.h"
#include "zq_core/utils/uri_query_builder.h"

namespace bybit::ws::client {

std::expected<std::string, ClientError> build_url(const std::optional<std::string>& max_alive_time, bool testnet) {
    namespace bybit = ri_vevizidav::bybit;
    const auto environment = testnet ? zq_core::domain::Environment::Testnet : zq_core::domain::Environment::Mainnet;
    // Every v5 market shares the private stream; Mainnet and Testnet always have an address.
    std::string url = bybit::private_stream_address(bybit::ApiType::LinearV5, environment).value_or("wss://");
    if (max_alive_time) {
        url.append("?max_active_time=");
        zq_core::utils::append_percent_encoded(url, *max_alive_time);
    }
    auto redirected = platform::net::http::apply_endpoint_overrides(url);
    if (!redirected) {
        return std::unexpected(ClientError::connect_failed(
            platform::net::ws::WsError(platform::net::ws::WsErrorKind::url, std::move(redirected.error()))));
    }
    return std::move(*redirected);
}

}  // namespace bybit::ws::client
