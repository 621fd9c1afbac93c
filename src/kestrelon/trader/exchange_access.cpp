#include "kestrelon/trader/exchange_access.h"

#include <cstdint>
#include <utility>

#include "kestrelon/trader/linear_account.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/client/listener_factory.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::ExchangeCredentials;
using zq_core::domain::GeneralError;
using zq_core::domain::SharedCache;

class BybitLinearAccount final : public LinearAccount {
public:
    explicit BybitLinearAccount(ri_vevizidav::bybit::linear::rest::Client client) : client_(std::move(client)) {}

    platform::async::Awaitable<AccessResult<ri_vevizidav::bybit::models::AccountInfoResult>> get_account_info()
        const override {
        co_return co_await client_.get_account_info();
    }

    platform::async::Awaitable<AccessResult<std::vector<ri_vevizidav::bybit::models::PositionInfo>>> get_position_info(
        zq_core::domain::ExtraParams params) const override {
        std::optional<zq_core::domain::ExtraParams> given(std::move(params));
        auto asking = client_.get_position_info(std::move(given));
        co_return co_await std::move(asking);
    }

private:
    ri_vevizidav::bybit::linear::rest::Client client_;
};

// A listener of the factory behind the trader's seam: `start` is the listener's own start operation.
template <class Batch, class Listener, auto Start>
class FactoryListener final : public UpdateListener<Batch> {
public:
    explicit FactoryListener(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}
    platform::async::Awaitable<AccessResult<platform::async::QueueReceiver<Batch>>> start() override {
        auto starting = ((*listener_).*Start)();
        co_return co_await std::move(starting);
    }

private:
    std::unique_ptr<Listener> listener_;
};

// The settings every private listener of the trader is made with: subscriptions retried 5 times 1 s apart within
// 10 s, the default reconnection, a heartbeat every 20 s (5 tries 1 s apart, 10 s).
zq_core::client::ws::WsRetryConfig listener_retry() {
    return zq_core::client::ws::WsRetryConfig{{5, std::chrono::seconds(1)}, std::chrono::seconds(10)};
}
zq_core::client::ws::HeartbeatConfig listener_heartbeat() {
    return zq_core::client::ws::HeartbeatConfig{
        {5, std::chrono::seconds(1)}, std::chrono::seconds(10), std::chrono::seconds(20)};
}

// The order stream's own: the subscription is sent once and answered within 10 s (a second request would be
// answered twice); the first connection fails at its first failure, later ones are retried after 0 s, 1 s, 2 s,
// ... up to 60 s.
zq_core::client::ws::WsRetryConfig order_retry() {
    return zq_core::client::ws::WsRetryConfig{{1, std::chrono::hours(1)}, std::chrono::seconds(10)};
}
zq_core::client::ws::WsReconnectConfig order_reconnect() {
    auto config = zq_core::client::ws::default_reconnect_options();
    config.retry_delays = zq_core::client::ws::SharedFn<zq_core::client::ws::ReconnectDelays()>([] {
        return zq_core::client::ws::ReconnectDelays{std::chrono::seconds(0), std::chrono::seconds(1)};
    });
    config.stop_after_first_failure = true;
    config.max_delay = std::chrono::seconds(60);
    return config;
}

// How a listener's failed creation reads in the trader's error.
enum class CreationText : std::uint8_t {
    Factory,   // the factory's error text, as every market gives it ("Unknown: This exchange is has no support yet")
    OwnWords,  // the order stream's: a failure it tells in its own words passes on without the error's kind
};

// `Extra`: what the factory's caller passes after the cache (the order stream's context).
template <class Batch, class Listener, auto Start, class... Extra, class Create>
ListenerFactory<Batch, Extra...> factory_listener(Create create, zq_core::client::ws::WsRetryConfig retry,
                                                  zq_core::client::ws::WsReconnectConfig reconnect, CreationText text) {
    return [create, retry, reconnect, text](
               ExchangeCredentials credentials, SharedCache cache,
               Extra... extra) -> platform::async::Awaitable<AccessResult<std::unique_ptr<UpdateListener<Batch>>>> {
        std::optional<std::string> default_client_id;
        std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat(listener_heartbeat());
        auto creating = create(std::move(credentials), std::move(default_client_id), retry, reconnect,
                               std::move(heartbeat), std::move(cache), std::move(extra)...);
        auto created = co_await std::move(creating);
        if (!created) {
            const auto* own = text == CreationText::OwnWords ? created.error().unknown() : nullptr;
            co_return std::unexpected(own ? *own : GeneralError(created.error().to_string()));
        }
        co_return std::make_unique<FactoryListener<Batch, Listener, Start>>(std::move(*created));
    };
}

}  // namespace

ExchangeAccess exchange_access(AccessSettings settings) {
    ExchangeAccess access;
    access.rest_client = [rest = settings.rest](
                             ExchangeCredentials credentials,
                             SharedCache cache) -> platform::async::Awaitable<AccessResult<SharedRestClient>> {
        auto creating = ri_vevizidav::client::create_rest_client(std::move(credentials), std::move(cache), rest);
        auto created = co_await std::move(creating);
        if (!created) co_return std::unexpected(std::move(created.error()));
        co_return SharedRestClient(std::move(*created));
    };
    access.linear_account = [bybit = settings.rest.bybit](ExchangeCredentials credentials, SharedCache cache)
        -> platform::async::Awaitable<AccessResult<std::shared_ptr<const LinearAccount>>> {
        auto creating = ri_vevizidav::bybit::linear::rest::Client::create(
            credentials.api_key(), credentials.api_secret(), credentials.environment(), std::nullopt, std::nullopt,
            std::move(cache), bybit);
        auto created = co_await std::move(creating);
        if (!created) co_return std::unexpected(std::move(created.error()));
        co_return std::make_shared<const BybitLinearAccount>(std::move(*created));
    };
    using ri_vevizidav::client::UnifiedOrderUpdateListener;
    using ri_vevizidav::client::UnifiedPositionListener;
    using ri_vevizidav::client::UnifiedWalletListener;
    access.order_listener = factory_listener<OrderBatch, UnifiedOrderUpdateListener,
                                             &UnifiedOrderUpdateListener::unified_order_update_listener,
                                             zq_core::domain::OrderStreamContext>(
        &ri_vevizidav::client::create_order_update_listener, order_retry(), order_reconnect(), CreationText::OwnWords);
    access.position_listener =
        factory_listener<PositionBatch, UnifiedPositionListener, &UnifiedPositionListener::unified_position_listener>(
            &ri_vevizidav::client::create_position_listener, listener_retry(),
            zq_core::client::ws::default_reconnect_options(), CreationText::Factory);
    access.wallet_listener =
        factory_listener<WalletBatch, UnifiedWalletListener, &UnifiedWalletListener::unified_wallet_listener>(
            &ri_vevizidav::client::create_wallet_listener, listener_retry(),
            zq_core::client::ws::default_reconnect_options(), CreationText::Factory);
    return access;
}

}  // namespace kestrelon::trader
