#include "kestrelon/trader/exchange/exchange_access.h"

#include <cstdint>
#include <utility>

#include "kestrelon/trader/exchange/linear_account.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/client/listener_factory.h"
#include "zq_core/domain/exchanges/bybit.h"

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

    platform::async::Awaitable<void> close() const override { return client_.close(); }

private:
    ri_vevizidav::bybit::linear::rest::Client client_;
};

// A listener of the factory behind the trader's seam (`Seam`: UpdateListener<Batch>, or OrderListener): `start`
// is the listener's own start operation.
template <class Seam, class Listener, auto Start>
class FactoryListener : public Seam {
public:
    using Interface = Seam;
    explicit FactoryListener(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}
    platform::async::Awaitable<AccessResult<platform::async::QueueReceiver<typename Seam::Items>>> start() override {
        auto starting = ((*listener_).*Start)();
        co_return co_await std::move(starting);
    }

protected:
    std::unique_ptr<Listener> listener_;
};

template <class Listener, auto Start>
class FactoryOrderListener final : public FactoryListener<OrderListener, Listener, Start> {
public:
    using FactoryListener<OrderListener, Listener, Start>::FactoryListener;
    platform::async::StopToken ended() const override { return this->listener_->ended(); }
    bool tells_fills() const override { return this->listener_->tells_fills(); }
};

// The settings every private listener of the trader is made with: subscriptions retried 5 times 1 s apart within
// 10 s, the reconnection of every private stream (below), a heartbeat every 20 s (5 tries 1 s apart, 10 s).
zq_core::client::ws::WsRetryConfig listener_retry() {
    return zq_core::client::ws::WsRetryConfig{{5, std::chrono::seconds(1)}, std::chrono::seconds(10)};
}
zq_core::client::ws::HeartbeatConfig listener_heartbeat() {
    return zq_core::client::ws::HeartbeatConfig{
        {5, std::chrono::seconds(1)}, std::chrono::seconds(10), std::chrono::seconds(20)};
}

// The order stream's own subscription: sent once and answered within 10 s (a second request would be answered
// twice).
zq_core::client::ws::WsRetryConfig order_retry() {
    return zq_core::client::ws::WsRetryConfig{{1, std::chrono::hours(1)}, std::chrono::seconds(10)};
}
// Every private stream's (orders, positions, wallet): the first connection fails at its first failure (the caller
// hears why at once); after a drop the first attempt goes at once, and each failed one waits 1 s, 2 s, 4 s, 8 s, ...
// up to 60 s before the next.
zq_core::client::ws::WsReconnectConfig private_stream_reconnect() {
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
    Factory,   // the factory's error text, as every market gives it ("Unknown: This exchange has no support yet")
    OwnWords,  // the order stream's: a failure it tells in its own words passes on without the error's kind
};

// `Made`: the trader's listener over the factory's; `Extra`: what the factory's caller passes after the cache (the
// order stream's context).
template <class Made, class... Extra, class Create>
ListenerFactory<typename Made::Interface, Extra...> factory_listener(Create create,
                                                                     zq_core::client::ws::WsRetryConfig retry,
                                                                     zq_core::client::ws::WsReconnectConfig reconnect,
                                                                     CreationText text) {
    using Interface = typename Made::Interface;
    return [create, retry, reconnect, text](
               ExchangeCredentials credentials, SharedCache cache,
               Extra... extra) -> platform::async::Awaitable<AccessResult<std::unique_ptr<Interface>>> {
        std::optional<std::string> default_client_id;
        std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat(listener_heartbeat());
        auto creating = create(std::move(credentials), std::move(default_client_id), retry, reconnect,
                               std::move(heartbeat), std::move(cache), std::move(extra)...);
        auto created = co_await std::move(creating);
        if (!created) {
            const auto* own = text == CreationText::OwnWords ? created.error().unknown() : nullptr;
            co_return std::unexpected(own ? *own : GeneralError(created.error().to_string()));
        }
        co_return std::make_unique<Made>(std::move(*created));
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
    access.linear_account =
        [bybit = settings.rest.built_with(zq_core::domain::exchanges::BybitLinear)](
            ExchangeCredentials credentials,
            SharedCache cache) -> platform::async::Awaitable<AccessResult<std::shared_ptr<const LinearAccount>>> {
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
    using Orders =
        FactoryOrderListener<UnifiedOrderUpdateListener, &UnifiedOrderUpdateListener::unified_order_update_listener>;
    using Positions = FactoryListener<UpdateListener<PositionBatch>, UnifiedPositionListener,
                                      &UnifiedPositionListener::unified_position_listener>;
    using Wallets = FactoryListener<UpdateListener<WalletBatch>, UnifiedWalletListener,
                                    &UnifiedWalletListener::unified_wallet_listener>;
    access.order_listener = factory_listener<Orders, zq_core::domain::OrderStreamContext>(
        &ri_vevizidav::client::create_order_update_listener, order_retry(), private_stream_reconnect(),
        CreationText::OwnWords);
    access.position_listener =
        factory_listener<Positions>(&ri_vevizidav::client::create_position_listener, listener_retry(),
                                    private_stream_reconnect(), CreationText::Factory);
    access.wallet_listener = factory_listener<Wallets>(&ri_vevizidav::client::create_wallet_listener, listener_retry(),
                                                       private_stream_reconnect(), CreationText::Factory);
    return access;
}

}  // namespace kestrelon::trader
