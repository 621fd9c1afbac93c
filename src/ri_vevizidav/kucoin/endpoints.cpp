/*
 * Maps a KuCoin market, environment and endpoint kind to texts and hosts, and builds order paths.
 * The functions keep no state; the endpoint table and the debug form in the header call them.
 */
#include "ri_vevizidav/kucoin/endpoints.h"

#include "zq_core/domain/sent_order_id.h"

namespace ri_vevizidav::kucoin {

using zq_core::domain::Environment;
using zq_core::domain::GeneralError;

std::string_view market_text(KucoinMarket market) {
    switch (market) {
        case KucoinMarket::InverseContract: return "inverse_contract";
        case KucoinMarket::LinearContract: return "linear_contract";
        case KucoinMarket::Spot: return "spot";
    }
    // Reached only by a value outside the enumerators. An enumerator added without a case would be
    // named as spot here.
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
    // Decided before the kind is looked at, so the switch below serves spot alone.
    if (market != KucoinMarket::Spot) return live ? futures_live_host : futures_sandbox_host;
    switch (kind) {
        case EndpointKind::Rest: return live ? spot_live_host : spot_sandbox_host;
        case EndpointKind::WebsocketPublic: return live ? spot_public_stream_host : futures_sandbox_host;
        case EndpointKind::WebsocketPrivate: return live ? futures_live_host : futures_sandbox_host;
    }
    return spot_live_host;
}

std::expected<std::string, GeneralError> order_path(std::string_view prefix, std::string_view id) {
    auto segment = zq_core::domain::order_id_segment(id);
    // An id that cannot form a segment fails here, before any path exists.
    if (!segment) return std::unexpected(std::move(segment.error()));
    return std::string(prefix) + *segment;
}

}  // namespace ri_vevizidav::kucoin
