#pragma once

// How the exchange trader reaches its account: the unified REST client, the Bybit linear account calls of the
// position-mode check (linear_account.h), and the private order stream and position and wallet listeners of the
// listener factory. `exchange_access` gives the production ones; tests replace any of them with stand-ins. No
// exchange's header is included here: the Bybit seam is only named.

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/executor.h"
#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_stream_context.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

class LinearAccount;  // linear_account.h

template <class T>
using AccessResult = std::expected<T, zq_core::domain::GeneralError>;

using SharedRestClient = std::shared_ptr<const ri_vevizidav::client::UnifiedRestClient>;

using PositionBatch = std::vector<zq_core::domain::UnifiedPosition>;
using WalletBatch = std::vector<zq_core::domain::UnifiedBalance>;
// The order stream's item: the updates of one push, or the mark that the stream is subscribed again after it was
// down.
using OrderBatch = zq_core::domain::UnifiedOrderUpdates;

// A private listener of one kind of account update; `start` subscribes and gives the receiving end of its
// batches, which keeps being fed after the listener object is released, until the receiver is dropped.
template <class Batch>
class UpdateListener {
public:
    using Items = Batch;
    virtual ~UpdateListener() = default;
    virtual platform::async::Awaitable<AccessResult<platform::async::QueueReceiver<Batch>>> start() = 0;
};

// The account's order stream, whose end can be awaited: `ended` fires once the stream has ended for good (its
// receiver dropped) and its connections are closed, whether the listener object is still there or not.
class OrderListener : public UpdateListener<OrderBatch> {
public:
    virtual platform::async::StopToken ended() const = 0;
    // Whether the stream tells every fill as an execution of its own (OrderBatch::fills), beside its order pushes.
    virtual bool tells_fills() const { return false; }
};

// (credentials, cache, what the kind takes besides: the order stream's context).
template <class Listener, class... Extra>
using ListenerFactory = std::function<platform::async::Awaitable<AccessResult<std::unique_ptr<Listener>>>(
    zq_core::domain::ExchangeCredentials, zq_core::domain::SharedCache, Extra...)>;

struct ExchangeAccess {
    std::function<platform::async::Awaitable<AccessResult<SharedRestClient>>(zq_core::domain::ExchangeCredentials,
                                                                             zq_core::domain::SharedCache)>
        rest_client;
    std::function<platform::async::Awaitable<AccessResult<std::shared_ptr<const LinearAccount>>>(
        zq_core::domain::ExchangeCredentials, zq_core::domain::SharedCache)>
        linear_account;
    // The account's order stream, whose `start` returns once its first connection is subscribed, or fails with why
    // not (the exchange's refusal among the reasons); the context is what the trader lends its reading.
    ListenerFactory<OrderListener, zq_core::domain::OrderStreamContext> order_listener;
    ListenerFactory<UpdateListener<PositionBatch>> position_listener;
    ListenerFactory<UpdateListener<WalletBatch>> wallet_listener;
};

// Where the production access goes besides the built-in addresses (and the endpoint overrides).
struct AccessSettings {
    ri_vevizidav::client::FactorySettings rest;
};

// The production access: the unified factory, the Bybit linear client, the listener factory.
ExchangeAccess exchange_access(AccessSettings settings = {});

}  // namespace kestrelon::trader
