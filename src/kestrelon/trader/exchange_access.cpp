#include "kestrelon/trader/exchange_access.h"

#include <utility>

#include "bybit/ws/client/private_client.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"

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
    Awaitable<bybit::ws::client::Item> next() override { co_return co_await stream_->next(); }

private:
    std::unique_ptr<bybit::ws::client::ReconnectingStream> stream_;
};

template <class Batch>
ListenerFactory<Batch> listener_not_built(std::string what) {
    return [what](ExchangeCredentials, SharedCache) -> Awaitable<AccessResult<std::unique_ptr<UpdateListener<Batch>>>> {
        co_return std::unexpected(GeneralError(what + " is not part of this build yet"));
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
    access.linear_account = [linear = settings.rest.bybit_linear](
                                ExchangeCredentials credentials,
                                SharedCache cache) -> Awaitable<AccessResult<std::shared_ptr<const LinearAccount>>> {
        auto creating = ri_vevizidav::bybit::linear::rest::Client::create(
            credentials.api_key(), credentials.api_secret(), credentials.environment(), std::nullopt, std::nullopt,
            std::move(cache), linear);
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
    access.position_listener = listener_not_built<PositionBatch>("The private position listener");
    access.wallet_listener = listener_not_built<WalletBatch>("The private wallet listener");
    return access;
}

}  // namespace kestrelon::trader
