#pragma once

// What the listener arms of the exchange units share (arm_signatures.h): the one construction of a listener over a
// market's private client. The arm picks the credentials' market in the exchange's table of private-stream rows
// (none: "<Market> has no <stream>", nothing connected), makes the stream settings of the call's, opens the client
// with the exchange's opening (`open_with_key`, `open_with_passphrase`, `open_order_stream_with_key`, or the unit's
// own) and hands it out behind the listener interface. Included only by the exchange units.
//
//     ListenerResult<UnifiedPositionListener> create_okx_position_listener(ListenerArgs args) {
//         return create_listener<OkxPositionListener, UnifiedPositionListener,
//                                &open_with_passphrase<okx_private::Client>>(okx_private_markets,
//                                                                            "OKX private stream", std::move(args));
//     }

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/net/ws/error.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/client/arm_signatures.h"
#include "ri_vevizidav/client/factory_arm.h"
#include "zq_core/client/ws/client_config.h"
#include "zq_core/client/ws/order_stream.h"

namespace ri_vevizidav::client {

// What a private client is opened with, taken from the listener call.
struct StreamOpening {
    zq_core::client::ws::StreamSettings settings;
    zq_core::domain::ExchangeCredentials credentials;
    std::optional<std::string> client_id;
    zq_core::domain::SharedCache cache;
    zq_core::domain::OrderStreamContext order_stream;

    // The credentials' passphrase; empty for credentials without one.
    std::string passphrase() const {
        const auto* record = std::get_if<zq_core::domain::ApiCredentialsWithPassphrase>(&credentials.record());
        return record != nullptr ? record->api_passphrase : std::string();
    }
};

template <class Client>
using StreamOpened = boost::asio::awaitable<std::expected<Client, WsError>>;

// The opening of a client whose `create` takes the market, the settings (`Settings`: the kit's, or the exchange's
// that derives from them), the key, secret, client id, environment and cache.
template <class Client, class Settings = zq_core::client::ws::StreamSettings>
StreamOpened<Client> open_with_key(const typename Client::MarketEntry& market, StreamOpening opening) {
    const auto environment = opening.credentials.environment();
    return Client::create(market, Settings{std::move(opening.settings)}, opening.credentials.api_key(),
                          opening.credentials.api_secret(), std::move(opening.client_id), environment,
                          std::move(opening.cache));
}

// The opening of a client whose `create` takes the market, the settings, the key, secret, passphrase, client id,
// environment and cache.
template <class Client>
StreamOpened<Client> open_with_passphrase(const typename Client::MarketEntry& market, StreamOpening opening) {
    const auto environment = opening.credentials.environment();
    return Client::create(market, std::move(opening.settings), opening.credentials.api_key(),
                          opening.credentials.api_secret(), opening.passphrase(), std::move(opening.client_id),
                          environment, std::move(opening.cache));
}

// The opening of an order stream on the kit (zq_core/client/ws/order_stream.h) whose rows' client takes the key and
// secret: the call's settings with the order stream's connect limit (`order_stream_connect_limit`), and the
// consumer's context.
template <const auto& rows>
StreamOpened<zq_core::client::ws::OrderStreamOf<rows>> open_order_stream_with_key(
    const typename std::remove_cvref_t<decltype(rows)>::Market& market, StreamOpening opening) {
    const auto environment = opening.credentials.environment();
    opening.settings.connect_options.connect_timeout = zq_core::client::ws::order_stream_connect_limit;
    return zq_core::client::ws::open_order_stream<rows>(
        market, std::move(opening.settings), opening.credentials.api_key(), opening.credentials.api_secret(),
        std::move(opening.client_id), environment, std::move(opening.cache), std::move(opening.order_stream));
}

// The listener arm: `open` is the exchange's opening of its client `Listener` is over; `stream` names the stream
// in the refusal of a market `markets` lacks. Each opening has the WebSocket client's limits unless `open` sets
// its own.
template <class Listener, class Interface, auto open, class Market, std::size_t N>
ListenerResult<Interface> create_listener(const MarketEntry<const Market*> (&markets)[N], std::string_view stream,
                                          ListenerArgs args) {
    const Market* market = entry_of(markets, args.credentials.exchange());
    if (market == nullptr) {
        co_return std::unexpected(WsError(zq_core::domain::GeneralError(
            platform::text::debug(args.credentials.exchange()) + " has no " + std::string(stream))));
    }
    StreamOpening opening{{args.retry_config, std::move(args.reconnect_config), std::move(args.heartbeat_config), {}},
                          std::move(args.credentials),
                          std::move(args.client_id),
                          std::move(args.cache),
                          std::move(args.order_stream)};
    auto client = co_await open(*market, std::move(opening));
    if (!client) co_return std::unexpected(std::move(client.error()));
    co_return std::make_unique<Listener>(std::move(*client));
}

}  // namespace ri_vevizidav::client
