#include "kestrelon/trader/exchange_access.h"

#include <utility>

#include "bybit/ws/client/private_client.h"
#include "kestrelon/trader/linear_account.h"
#include "kestrelon/trader/order_stream.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "ri_vevizidav/client/listener_factory.h"

namespace kestrelon::trader {

namespace {

using platform::async::Awaitable;
using zq_core::domain::ExchangeCredentials;
using zq_core::domain::GeneralError;
using zq_core::domain::SharedCache;

class BybitLinearAccount final : public LinearAccount {
public:
    explicit BybitLinearAccount(ri_vevizidav::bybit::linear::rest::Client client) : client_(std::move(client)) {}

    Awaitable<AccessResult<ri_vevizidav::bybit::models::AccountInfoResult>> get_account_info() const override {
        co_return co_await client_.get_account_info();
    }

    Awaitable<AccessResult<std::vector<ri_vevizidav::bybit::models::PositionInfo>>> get_position_info(
        zq_core::domain::ExtraParams params) const override {
        std::optional<zq_core::domain::ExtraParams> given(std::move(params));
        auto asking = client_.get_position_info(std::move(given));
        co_return co_await std::move(asking);
    }

private:
    ri_vevizidav::bybit::linear::rest::Client client_;
};

class BybitOrderStream final : public OrderStream {
public:
    explicit BybitOrderStream(std::unique_ptr<bybit::ws::client::ReconnectingStream> stream)
        : stream_(std::move(stream)) {}
    Awaitable<OrderStreamEvent> next() override {
        const std::uint64_t connections = stream_->connections();
        auto pulling = stream_->next();
        bybit::ws::client::Item item = co_await std::move(pulling);
        co_return OrderStreamEvent{std::move(item), stream_->connections() != connections};
    }

private:
    std::unique_ptr<bybit::ws::client::ReconnectingStream> stream_;
};

// A listener of the factory behind the trader's seam: `start` is the listener's own start operation.
template <class Batch, class Listener, auto Start>
class FactoryListener final : public UpdateListener<Batch> {
public:
    explicit FactoryListener(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}
    Awaitable<AccessResult<platform::async::QueueReceiver<Batch>>> start() override {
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

template <class Batch, class Listener, auto Start, class Create>
ListenerFactory<Batch> factory_listener(Create create) {
    return [create](ExchangeCredentials credentials,
                    SharedCache cache) -> Awaitable<AccessResult<std::unique_ptr<UpdateListener<Batch>>>> {
        std::optional<std::string> default_client_id;
        std::optional<zq_core::client::ws::HeartbeatConfig> heartbeat(listener_heartbeat());
        auto creating =
            create(std::move(credentials), std::move(default_client_id), listener_retry(),
                   zq_core::client::ws::default_reconnect_options(), std::move(heartbeat), std::move(cache));
        auto created = co_await std::move(creating);
        if (!created) co_return std::unexpected(GeneralError(created.error().to_string()));
        co_return std::make_unique<FactoryListener<Batch, Listener, Start>>(std::move(*created));
    };
}

}  // namespace

ExchangeAccess exchange_access(AccessSettings settings) {
    ExchangeAccess access;
    access.rest_client = [rest = settings.rest](ExchangeCredentials credentials,
                                                SharedCache cache) -> Awaitable<AccessResult<SharedRestClient>> {
        auto creating = ri_vevizidav::client::create_rest_client(std::move(credentials), std::move(cache), rest);
        auto created = co_await std::move(creating);
        if (!created) co_return std::unexpected(std::move(created.error()));
        co_return SharedRestClient(std::move(*created));
    };
    access.linear_account = [bybit = settings.rest.bybit](
                                ExchangeCredentials credentials,
                                SharedCache cache) -> Awaitable<AccessResult<std::shared_ptr<const LinearAccount>>> {
        auto creating = ri_vevizidav::bybit::linear::rest::Client::create(
            credentials.api_key(), credentials.api_secret(), credentials.environment(), std::nullopt, std::nullopt,
            std::move(cache), bybit);
        auto created = co_await std::move(creating);
        if (!created) co_return std::unexpected(std::move(created.error()));
        co_return std::make_shared<const BybitLinearAccount>(std::move(*created));
    };
    access.order_stream =
        [url = settings.private_stream_url, ca_file = settings.ca_file](
            bybit::ws::models::Topic topic, bool testnet,
            ExchangeCredentials credentials) -> Awaitable<AccessResult<std::unique_ptr<OrderStream>>> {
        bybit::ws::client::ClientOptions options;
        options.api_key = credentials.api_key();
        options.api_secret = credentials.api_secret();
        options.ca_file = ca_file;
        std::vector<bybit::ws::models::Topic> topics{topic};
        bybit::ws::client::PrivateClient client;
        auto connecting = url ? client.connect_to(*url, std::move(topics), std::move(options))
                              : client.connect(std::move(topics), testnet, std::move(options));
        auto connected = co_await std::move(connecting);
        if (!connected) co_return std::unexpected(GeneralError(connected.error().display()));
        co_return std::make_unique<BybitOrderStream>(std::move(*connected));
    };
    using ri_vevizidav::client::UnifiedPositionListener;
    using ri_vevizidav::client::UnifiedWalletListener;
    access.position_listener =
        factory_listener<PositionBatch, UnifiedPositionListener, &UnifiedPositionListener::unified_position_listener>(
            &ri_vevizidav::client::create_position_listener);
    access.wallet_listener =
        factory_listener<WalletBatch, UnifiedWalletListener, &UnifiedWalletListener::unified_wallet_listener>(
            &ri_vevizidav::client::create_wallet_listener);
    return access;
}

}  // namespace kestrelon::trader
