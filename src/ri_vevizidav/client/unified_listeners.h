#pragma once

// The interfaces under which the listener factory (listener_factory.h) hands out an account's private stream:
// after the head every unified client shares (unified_client.h), the operation that starts the stream. It
// completes with the receiving end of a new channel of lists (positions or balances), or fails with the market
// listener's own error. A receive that reports the channel closed means the listener has ended; dropping the
// receiver stops it. The listener object may be dropped once the start has returned: delivery goes on. The order
// stream's items are batches of order updates instead of lists, and its end can be awaited.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "platform/async/stop.h"
#include "ri_vevizidav/client/unified_client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/order_update.h"

namespace ri_vevizidav::client {

template <class T>
using ListenerReceiver = platform::async::QueueReceiver<std::vector<T>>;
template <class T>
using ListenerStart = boost::asio::awaitable<std::expected<ListenerReceiver<T>, zq_core::domain::GeneralError>>;

class UnifiedPositionListener : public UnifiedClient {
public:
    virtual ListenerStart<zq_core::domain::UnifiedPosition> unified_position_listener() const = 0;
};

class UnifiedWalletListener : public UnifiedClient {
public:
    virtual ListenerStart<zq_core::domain::UnifiedBalance> unified_wallet_listener() const = 0;
};

// The account's order stream: each item holds the updates of one push, or marks that the stream was down and is
// subscribed again (zq_core/domain/unified_order.h).
using OrderUpdateReceiver = platform::async::QueueReceiver<zq_core::domain::UnifiedOrderUpdates>;
using OrderUpdateStart = boost::asio::awaitable<std::expected<OrderUpdateReceiver, zq_core::domain::GeneralError>>;

class UnifiedOrderUpdateListener : public UnifiedClient {
public:
    virtual OrderUpdateStart unified_order_update_listener() const = 0;
    // Fires once the stream has ended for good (its receiver dropped, or its connection given up) and its
    // connections are closed; the listener object may be gone by then.
    virtual platform::async::StopToken ended() const = 0;
    // Whether the stream tells every fill as an execution of its own beside its order pushes.
    virtual bool tells_fills() const { return false; }
};

}  // namespace ri_vevizidav::client

template <>
struct platform::text::Debug<ri_vevizidav::client::UnifiedPositionListener> {
    static void write(std::string& out, const ri_vevizidav::client::UnifiedPositionListener& c) { c.write_debug(out); }
};

template <>
struct platform::text::Debug<ri_vevizidav::client::UnifiedWalletListener> {
    static void write(std::string& out, const ri_vevizidav::client::UnifiedWalletListener& c) { c.write_debug(out); }
};

template <>
struct platform::text::Debug<ri_vevizidav::client::UnifiedOrderUpdateListener> {
    static void write(std::string& out, const ri_vevizidav::client::UnifiedOrderUpdateListener& c) {
        c.write_debug(out);
    }
};
