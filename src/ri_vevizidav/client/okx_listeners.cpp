// The OKX private clients behind the position listener interface.

#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "ri_vevizidav/okx/ws/private/unified_position_listener.h"

namespace ri_vevizidav::client {

namespace {

namespace okx_private = okx::ws::private_;

using OkxPositionListener = PositionListenerAdapter<okx_private::Client, &okx_private::start_position_stream>;

// Gives the descriptor the private client is created with. Null is the refusal signal that the
// caller must test before dereferencing: OkxSpot, for one, falls to the default.
const okx_private::PrivateMarket* market_of(zq_core::domain::Exchange exchange) {
    switch (exchange) {
        case zq_core::domain::Exchange::OkxLinear: return &okx_private::linear_private;
        case zq_core::domain::Exchange::OkxInverse: return &okx_private::inverse_private;
        case zq_core::domain::Exchange::OkxOption: return &okx_private::option_private;
        default: return nullptr;
    }
}

}  // namespace

ListenerResult<UnifiedPositionListener> create_okx_position_listener(ListenerArgs args) {
    // `args` is held by value in the coroutine's frame, so its credentials outlive the suspension
    // below. The market is looked up before anything is moved out of `args` or created, so a
    // refusal costs no connection.
    const auto* market = market_of(args.credentials.exchange());
    if (market == nullptr) {
        co_return std::unexpected(WsError(zq_core::domain::GeneralError(
            platform::text::debug(args.credentials.exchange()) + " has no OKX private stream")));
    }
    okx_private::StreamSettings settings{
        args.retry_config, std::move(args.reconnect_config), std::move(args.heartbeat_config), {}};
    auto key = args.credentials.api_key();
    auto secret = args.credentials.api_secret();
    // Points into `args.credentials`, which must therefore stay unmoved until the passphrase is
    // copied out; null when the credentials are of another alternative of the variant.
    const auto* with_passphrase =
        std::get_if<zq_core::domain::ApiCredentialsWithPassphrase>(&args.credentials.record());
    auto passphrase = with_passphrase != nullptr ? with_passphrase->api_passphrase : std::string();
    const auto environment = args.credentials.environment();
    // The strings go in as named locals, so no temporary is an argument of this coroutine call
    // (market_arm.h tells what g++ 12 does with one).
    auto client = co_await okx_private::Client::create(*market, std::move(settings), std::move(key), std::move(secret),
                                                       std::move(passphrase), std::move(args.client_id), environment,
                                                       std::move(args.cache));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return std::make_unique<OkxPositionListener>(std::move(*client));
}

}  // namespace ri_vevizidav::client
