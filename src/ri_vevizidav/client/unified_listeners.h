#pragma once

// The interfaces through which the traders receive an account's private updates, whatever its market: a
// position listener and a wallet listener, each a connected private WebSocket client behind the head shared
// with UnifiedRestClient (unified_client.h). The listener factories (listener_factory.h) build them.
//
//     auto listener = co_await create_position_listener(credentials, ...);
//     auto updates = co_await (*listener)->unified_position_listener();  // once per listener
//     listener->reset();                                                 // delivery goes on
//     while (auto positions = co_await updates->recv()) { ... }         // fails once the listener has ended
//
// Each start creates a fresh unbounded channel whose only sender is a forwarding task of the listener's own;
// that task ends when the receiver is dropped, not when the listener object is. A failed start returns no
// receiver.

#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/client/unified_client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::client {

using PositionUpdates = platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedPosition>>;
using WalletUpdates = platform::async::QueueReceiver<std::vector<zq_core::domain::UnifiedBalance>>;

class UnifiedPositionListener : public UnifiedClient {
public:
    // Starts delivering the account's positions, one list per update.
    virtual boost::asio::awaitable<std::expected<PositionUpdates, zq_core::domain::GeneralError>>
    unified_position_listener() = 0;
};

class UnifiedWalletListener : public UnifiedClient {
public:
    // Starts delivering the account's balances, one list per update.
    virtual boost::asio::awaitable<std::expected<WalletUpdates, zq_core::domain::GeneralError>>
    unified_wallet_listener() = 0;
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
