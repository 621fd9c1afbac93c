// The Binance user-data stream clients behind the position listener interface.

#include "ri_vevizidav/binance/ws/private/unified_position_listener.h"
#include "ri_vevizidav/client/listener_adapter.h"
#include "ri_vevizidav/client/listener_factory.h"

namespace ri_vevizidav::client {

namespace {

namespace binance_private = binance::ws::private_;

using BinancePositionListener =
    PositionListenerAdapter<binance_private::Client, &binance_private::start_position_stream>;

// Maps an exchange to its stream's market object; nullptr stands for every exchange without one,
// so a caller must test the result before using it.
const binance_private::PrivateMarket* market_of(zq_core::domain::Exchange exchange) {
    switch (exchange) {
        case zq_core::domain::Exchange::BinanceLinear: return &binance_private::linear_private;
        case zq_core::domain::Exchange::BinanceInverse: return &binance_private::inverse_private;
        case zq_core::domain::Exchange::BinanceOption: return &binance_private::option_private;
        default: return nullptr;
    }
}

}  // namespace

// A coroutine, so args is taken by value: it then lives in the coroutine's frame and stays valid
// across the co_await below. Nothing runs until the caller awaits the result.
ListenerResult<UnifiedPositionListener> create_binance_position_listener(ListenerArgs args) {
    // Looked up first, so that an exchange without a stream ends the call before any setting is
    // moved or connection tried, and *market below is never a null dereference.
    const auto* market = market_of(args.credentials.exchange());
    if (market == nullptr) {
        co_return std::unexpected(WsError(zq_core::domain::GeneralError(
            platform::text::debug(args.credentials.exchange()) + " has no Binance user-data stream")));
    }
    binance_private::StreamSettings settings{
        {args.retry_config, std::move(args.reconnect_config), std::move(args.heartbeat_config), {}}};
    // Read into locals of their own, which can then be moved into the client.
    auto key = args.credentials.api_key();
    auto secret = args.credentials.api_secret();
    const auto environment = args.credentials.environment();
    auto client =
        co_await binance_private::Client::create(*market, std::move(settings), std::move(key), std::move(secret),
                                                 std::move(args.client_id), environment, std::move(args.cache));
    // A failed creation passes its own error on; otherwise the client moves into the listener,
    // which the caller owns.
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return std::make_unique<BinancePositionListener>(std::move(*client));
}

}  // namespace ri_vevizidav::client
