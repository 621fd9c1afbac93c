#pragma once

// The unified listeners of a Gate.io private client.
//
//     auto positions = co_await start_position_stream(client);   // QueueReceiver<vector<UnifiedPosition>>
//     auto balances = co_await start_wallet_stream(client);      // QueueReceiver<vector<UnifiedBalance>>
//
// Positions: the client's position listener, and a task that turns every push into one list of unified positions
// (the market's conversion with the client's contract multipliers; a position in a contract they lack, one listed
// after the client was built, has the contract list asked again first, at most once a minute: client.h). A position
// that still does not convert (a contract Gate.io does not list, an unknown mode) is logged at WARN and left out;
// the push's other positions are forwarded. Dropping the receiver ends the task and, through the position listener,
// releases the topic; when the position listener ends, the task logs it once and ends, closing the channel.
//
// Wallet (USDT-settled market): no stream at all; a task asks the REST client for the account's balances at once and
// then every `period`, at most one request at a time, and forwards each answer as one list. A tick that falls due
// while a request is in flight is skipped: the next request waits for the next point of the schedule. A failed
// request is logged at ERROR and forwards nothing. The start never fails. Dropping the receiver ends the task.
//
// Both channels hold at most `channel_capacity` lists; while one is full its task waits. Every call starts its own
// task and channel; the tasks hold no reference to the client (the wallet task shares its REST client), and the
// client may be dropped once the call has returned.

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/gateio/ws/private/client.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::gateio::ws::private_ {

template <class T>
using UnifiedStream = boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<std::vector<T>>, zq_core::domain::GeneralError>>;

inline constexpr std::chrono::milliseconds wallet_period{1000};

UnifiedStream<zq_core::domain::UnifiedPosition> start_position_stream(const Client& client);
UnifiedStream<zq_core::domain::UnifiedBalance> start_wallet_stream(const Client& client);
UnifiedStream<zq_core::domain::UnifiedBalance> start_wallet_stream(const Client& client,
                                                                   std::chrono::milliseconds period);
// The wallet listener's work over any REST side; its lines carry `client_id` and go to `log_target`.
UnifiedStream<zq_core::domain::UnifiedBalance> poll_balances(std::string client_id, std::string_view log_target,
                                                             std::shared_ptr<const MarketRest> rest,
                                                             std::chrono::milliseconds period);

}  // namespace ri_vevizidav::gateio::ws::private_
