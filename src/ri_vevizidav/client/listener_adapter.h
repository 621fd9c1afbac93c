#pragma once

// A market's private stream client behind a listener interface (unified_listeners.h): the head comes from the
// client (its address, id, market and debug form), the start from the market's stream function, called on the
// client. One adapter serves every exchange's private client.
//
//     using BybitPositions = PositionListenerAdapter<bybit::ws::private_::Client,
//                                                    &bybit::ws::private_::start_position_stream>;
//     using BybitOrders = OrderStreamListener<bybit::ws::private_::order_stream>;

#include <string>
#include <utility>

#include "ri_vevizidav/client/unified_listeners.h"
#include "zq_core/client/ws/order_stream.h"

namespace ri_vevizidav::client {

// The head every listener over a private client shares; the adapters below add the start.
template <class Interface, class Client>
class ListenerOver : public Interface {
public:
    explicit ListenerOver(Client client) : client_(std::move(client)) {}

    boost::asio::awaitable<std::string> base_url() const override { co_return client_.endpoint(); }
    std::string client_id() const override { return client_.client_id(); }
    zq_core::domain::Exchange exchange() const override { return client_.exchange(); }
    void write_debug(std::string& out) const override { platform::text::write_debug(out, client_); }

protected:
    Client client_;
};

template <class Client, ListenerStart<zq_core::domain::UnifiedPosition> (*start)(const Client&)>
class PositionListenerAdapter final : public ListenerOver<UnifiedPositionListener, Client> {
public:
    using ListenerOver<UnifiedPositionListener, Client>::ListenerOver;
    ListenerStart<zq_core::domain::UnifiedPosition> unified_position_listener() const override {
        return start(this->client_);
    }
};

template <class Client, ListenerStart<zq_core::domain::UnifiedBalance> (*start)(const Client&)>
class WalletListenerAdapter final : public ListenerOver<UnifiedWalletListener, Client> {
public:
    using ListenerOver<UnifiedWalletListener, Client>::ListenerOver;
    ListenerStart<zq_core::domain::UnifiedBalance> unified_wallet_listener() const override {
        return start(this->client_);
    }
};

template <class Client, OrderUpdateStart (*start)(const Client&)>
class OrderUpdateListenerAdapter final : public ListenerOver<UnifiedOrderUpdateListener, Client> {
public:
    using ListenerOver<UnifiedOrderUpdateListener, Client>::ListenerOver;
    OrderUpdateStart unified_order_update_listener() const override { return start(this->client_); }
    platform::async::StopToken ended() const override { return this->client_.ws_client()->ended(); }
    bool tells_fills() const override { return zq_core::client::ws::tells_fills(this->client_.market()); }
};

// The listener of an order stream on the kit (zq_core/client/ws/order_stream.h), its client opened by
// `open_order_stream_with_key<rows>` (listener_arm.h).
template <const auto& rows>
using OrderStreamListener = OrderUpdateListenerAdapter<zq_core::client::ws::OrderStreamOf<rows>,
                                                       &zq_core::client::ws::start_order_update_stream<rows>>;

}  // namespace ri_vevizidav::client
