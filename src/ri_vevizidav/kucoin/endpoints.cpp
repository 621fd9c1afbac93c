#include "ri_vevizidav/kucoin/endpoints.h"

#include "platform/text/debug.h"
#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::kucoin {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view market_text(KucoinMarket market) {
    switch (market) {
        case KucoinMarket::InverseContract: return "inverse_contract";
        case KucoinMarket::LinearContract: return "linear_contract";
        case KucoinMarket::Spot: return "spot";
    }
    return "spot";
}

std::string_view market_name(KucoinMarket market) {
    switch (market) {
        case KucoinMarket::InverseContract: return "InverseContract";
        case KucoinMarket::LinearContract: return "LinearContract";
        case KucoinMarket::Spot: return "Spot";
    }
    return "Spot";
}

std::string_view get_url(KucoinMarket market, Environment environment, EndpointKind kind) {
    const bool live = environment == Environment::Mainnet;
    if (market != KucoinMarket::Spot) return live ? futures_live_host : futures_sandbox_host;
    switch (kind) {
        case EndpointKind::Rest: return live ? spot_live_host : spot_sandbox_host;
        case EndpointKind::WebsocketPublic: return live ? spot_public_stream_host : futures_sandbox_host;
        case EndpointKind::WebsocketPrivate: return live ? futures_live_host : futures_sandbox_host;
    }
    return spot_live_host;
}

std::expected<std::string, GeneralError> order_path(std::string_view prefix, std::string_view id) {
    if (id.empty() || id == "." || id == "..") {
        return std::unexpected(GeneralError("Invalid order id: " + platform::text::debug(std::string(id))));
    }
    std::string path(prefix);
    zq_core::utils::append_percent_encoded(path, id);
    return path;
}

}  // namespace ri_vevizidav::kucoin
