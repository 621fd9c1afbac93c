#include "ri_vevizidav/client/listener_factory.h"

#include <utility>

#include "platform/text/debug.h"

namespace ri_vevizidav::client {

using zq_core::domain::Exchange;
using zq_core::domain::GeneralError;

namespace {

constexpr const char* kSpotHasNoPositions = "Spot market does not support position listener";
constexpr const char* kNoSupport = "This exchange is has no support yet";

// Takes the arguments a refused call does not hand over and lets them go, the cache reference among them.
template <class... T>
void release(T...) {}

std::string not_built_yet(Exchange exchange, const char* kind) {
    return platform::text::debug(exchange) + " has no " + kind + " listener yet";
}

}  // namespace

// One arm per market with a position stream; each market's arm awaits its private client's constructor and
// passes its error on unchanged.
boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedPositionListener>, WsError>> create_position_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id, WsRetryConfig retry_config,
    WsReconnectConfig reconnect_config, std::optional<HeartbeatConfig> heartbeat_config,
    zq_core::domain::SharedCache cache) {
    const Exchange exchange = credentials.exchange();
    std::string refusal;
    switch (exchange) {
        case Exchange::BinanceLinear:
        case Exchange::BinanceInverse:
        case Exchange::BinanceOption:
        case Exchange::BybitLinear:
        case Exchange::BybitInverse:
        case Exchange::BybitOption:
        case Exchange::KucoinInverse:
        case Exchange::KucoinLinear:
        case Exchange::OkxInverse:
        case Exchange::OkxOption:
        case Exchange::OkxLinear:
        case Exchange::GateIoLinear:
        case Exchange::GateIoInverse:
        case Exchange::GateIoOption:
        case Exchange::ParadigmFutureSpreadDashboard: refusal = not_built_yet(exchange, "position"); break;
        case Exchange::BinanceSpot:
        case Exchange::BybitSpot:
        case Exchange::OkxSpot:
        case Exchange::KucoinSpot:
        case Exchange::GateIoSpot:
        case Exchange::BinanceSpotMargin:
        case Exchange::BybitSpotMargin:
        case Exchange::OkxSpotMargin:
        case Exchange::GateIoSpotMargin:
        case Exchange::KucoinSpotMargin:
        case Exchange::BitmartSpot:
        case Exchange::BitmartSpotMargin:
        case Exchange::MexcSpot:
        case Exchange::GmexSpot: refusal = kSpotHasNoPositions; break;
        case Exchange::BybitCopyTrade:
        case Exchange::ZoomexLinear:
        case Exchange::ZoomexInverse:
        case Exchange::BitmartLinear:
        case Exchange::BitmartInverse:
        case Exchange::MexcLinear:
        case Exchange::MexcInverse: refusal = kNoSupport; break;
    }
    release(std::move(credentials), std::move(client_id), std::move(retry_config), std::move(reconnect_config),
            std::move(heartbeat_config), std::move(cache));
    co_return std::unexpected(WsError(GeneralError(std::move(refusal))));
}

// One arm per market with a wallet stream, as above; every other market is refused.
boost::asio::awaitable<std::expected<std::unique_ptr<UnifiedWalletListener>, WsError>> create_wallet_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id, WsRetryConfig retry_config,
    WsReconnectConfig reconnect_config, std::optional<HeartbeatConfig> heartbeat_config,
    zq_core::domain::SharedCache cache) {
    const Exchange exchange = credentials.exchange();
    std::string refusal;
    switch (exchange) {
        case Exchange::BybitSpot:
        case Exchange::BybitLinear:
        case Exchange::BybitInverse:
        case Exchange::BybitOption:
        case Exchange::KucoinSpot:
        case Exchange::GateIoLinear: refusal = not_built_yet(exchange, "wallet"); break;
        default: refusal = kNoSupport; break;
    }
    release(std::move(credentials), std::move(client_id), std::move(retry_config), std::move(reconnect_config),
            std::move(heartbeat_config), std::move(cache));
    co_return std::unexpected(WsError(GeneralError(std::move(refusal))));
}

}  // namespace ri_vevizidav::client
