/*
 * Picks, for a market, the exchange function that opens its position, wallet or order listener, or
 * the text it is refused with. Three switch tables hold these choices. The public factories pack
 * their parameters into `ListenerArgs` and pass them with one table to the shared `create`
 * coroutine, which looks up the credentials' exchange and either returns the refusal or awaits the
 * chosen function. The `has_...` queries read the same tables without opening anything. No state
 * is kept between calls.
 */
#include "ri_vevizidav/client/listener_factory.h"

#include "platform/text/display.h"
#include "ri_vevizidav/client/binance_arms.h"
#include "ri_vevizidav/client/bybit_arms.h"
#include "ri_vevizidav/client/factory_arm.h"
#include "ri_vevizidav/client/gateio_arms.h"
#include "ri_vevizidav/client/kucoin_arms.h"
#include "ri_vevizidav/client/okx_arms.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/exchanges/paradigm.h"

namespace ri_vevizidav::client {

using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;

namespace {

// BybitLinear, for example, gives the address of `create_bybit_position_listener`, while BybitSpot
// gives a refusal text. A market let through here also needs a row in its exchange unit's private
// table, or `create_listener` refuses it there.
Arm<ListenerArm<UnifiedPositionListener>> position_arm(Exchange exchange) {
    switch (exchange) {
        case exchanges::BybitLinear:
        case exchanges::BybitInverse:
        case exchanges::BybitOption: return &create_bybit_position_listener;
        case exchanges::OkxLinear:
        case exchanges::OkxInverse:
        case exchanges::OkxOption: return &create_okx_position_listener;
        case exchanges::BinanceLinear:
        case exchanges::BinanceInverse:
        case exchanges::BinanceOption: return &create_binance_position_listener;
        case exchanges::ParadigmFutureSpreadDashboard:
            // The market has its own case so that the caller learns the reason; under `default` it
            // would be refused as well, but with the general text.
            return std::unexpected(
                "ParadigmFutureSpreadDashboard has no position stream: Paradigm's private stream carries no positions");
        case exchanges::KucoinInverse:
        case exchanges::KucoinLinear: return &create_kucoin_position_listener;
        case exchanges::GateIoLinear:
        case exchanges::GateIoInverse:
        case exchanges::GateIoOption: return &create_gateio_position_listener;
        // KucoinSpot must stay in this group: its private client exists for wallets, and the table
        // in kucoin.cpp would accept it for positions.
        case exchanges::BinanceSpot:
        case exchanges::BybitSpot:
        case exchanges::OkxSpot:
        case exchanges::KucoinSpot:
        case exchanges::GateIoSpot:
        case exchanges::BinanceSpotMargin:
        case exchanges::BybitSpotMargin:
        case exchanges::OkxSpotMargin:
        case exchanges::GateIoSpotMargin:
        case exchanges::KucoinSpotMargin:
        case exchanges::BitmartSpot:
        case exchanges::BitmartSpotMargin:
        case exchanges::MexcSpot:
        case exchanges::GmexSpot: return std::unexpected("Spot market does not support position listener");
        // A market added without a case ends up here, so the omission shows as a refusal at run
        // time and not as a build error.
        default: return std::unexpected("This exchange has no support yet");
    }
}

// The markets differ from those of `position_arm` in both directions: BybitSpot and KucoinSpot
// have a wallet listener but no position listener, whereas GateIoInverse and GateIoOption have
// positions but are refused here.
Arm<ListenerArm<UnifiedWalletListener>> wallet_arm(Exchange exchange) {
    switch (exchange) {
        case exchanges::BybitSpot:
        case exchanges::BybitLinear:
        case exchanges::BybitInverse:
        case exchanges::BybitOption: return &create_bybit_wallet_listener;
        case exchanges::KucoinSpot: return &create_kucoin_wallet_listener;
        case exchanges::GateIoLinear: return &create_gateio_wallet_listener;
        default: return std::unexpected("This exchange has no support yet");
    }
}

Arm<ListenerArm<UnifiedOrderUpdateListener>> order_arm(Exchange exchange) {
    switch (exchange) {
        case exchanges::BybitSpot:
        case exchanges::BybitLinear:
        case exchanges::BybitInverse:
        case exchanges::BybitOption: return &create_bybit_order_update_listener;
        // This refusal names the market, so the text is built at each lookup, even when
        // `has_order_update_listener` only asks and drops it.
        default: return std::unexpected(platform::text::display(exchange) + " has no order stream");
    }
}

// Taking `args` by value keeps them in the coroutine's frame until the arm has finished. The
// lookup runs inside the coroutine, so an unsupported market is reported when the result is
// awaited and not at the call.
template <class Listener>
ListenerResult<Listener> create(ListenerArgs args, Arm<ListenerArm<Listener>> (*table)(Exchange)) {
    const auto arm = table(args.credentials.exchange());
    // The refusal text is wrapped in the error type that a failed opening also has, so callers
    // handle both in one place.
    if (!arm) co_return std::unexpected(WsError(GeneralError(arm.error())));
    co_return co_await (*arm)(std::move(args));
}

}  // namespace

ListenerResult<UnifiedPositionListener> create_position_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id,
    zq_core::client::ws::WsRetryConfig retry_config, zq_core::client::ws::WsReconnectConfig reconnect_config,
    std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat_config, zq_core::domain::SharedCache cache) {
    // The braces fill `ListenerArgs` by position, so their order must follow its fields. The
    // seventh field, `order_stream`, is left out and gets its default value, as only order streams
    // use it.
    return create<UnifiedPositionListener>({std::move(credentials), std::move(client_id), retry_config,
                                            std::move(reconnect_config), std::move(heartbeat_config), std::move(cache)},
                                           &position_arm);
}

ListenerResult<UnifiedWalletListener> create_wallet_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id,
    zq_core::client::ws::WsRetryConfig retry_config, zq_core::client::ws::WsReconnectConfig reconnect_config,
    std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat_config, zq_core::domain::SharedCache cache) {
    return create<UnifiedWalletListener>({std::move(credentials), std::move(client_id), retry_config,
                                          std::move(reconnect_config), std::move(heartbeat_config), std::move(cache)},
                                         &wallet_arm);
}

ListenerResult<UnifiedOrderUpdateListener> create_order_update_listener(
    zq_core::domain::ExchangeCredentials credentials, std::optional<std::string> client_id,
    zq_core::client::ws::WsRetryConfig retry_config, zq_core::client::ws::WsReconnectConfig reconnect_config,
    std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat_config, zq_core::domain::SharedCache cache,
    zq_core::domain::OrderStreamContext context) {
    // Here all seven fields are given. The context travels through `create_listener` into the
    // `StreamOpening`, from which the order stream's opening takes it.
    return create<UnifiedOrderUpdateListener>(
        {std::move(credentials), std::move(client_id), retry_config, std::move(reconnect_config),
         std::move(heartbeat_config), std::move(cache), std::move(context)},
        &order_arm);
}

// These queries share the tables with the factories, so they cannot disagree on which markets are
// refused. True means only that an arm is chosen; credentials and connection are not tried.
// KucoinSpot, for instance, gives true for the wallet alone, and BybitLinear for all three.
bool has_order_update_listener(Exchange exchange) { return order_arm(exchange).has_value(); }
bool has_position_listener(Exchange exchange) { return position_arm(exchange).has_value(); }
bool has_wallet_listener(Exchange exchange) { return wallet_arm(exchange).has_value(); }

}  // namespace ri_vevizidav::client
