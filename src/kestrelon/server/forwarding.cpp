#include "kestrelon/server/forwarding.h"

#include <exception>

#include "kestrelon/server/copy_cancel.h"
#include "kestrelon/server/log_targets.h"
#include "kestrelon/trader/order_ledger.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"

namespace kestrelon::server {

namespace {

using platform::async::BroadcastSender;
using platform::text::debug;

template <class Item, class MakeEvent>
Awaitable<void> relay(std::shared_ptr<FollowerEntry> entry, trader::EventReceiver<Item> receiver,
                      BroadcastSender<runtime::CopyTradeUpdate> sender, std::string_view ended_text,
                      std::string_view send_failed_text, MakeEvent make_event) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            if (!entry->removed.load()) KN_LOG_ERROR(create_log_target, "{}{}", ended_text, next.error().debug());
            co_return;
        }
        if (entry->removed.load()) continue;  // drained until the follower has closed, and sent nowhere
        KN_LOG_INFO(create_log_target, "{}Received {}", entry->prefix, debug(*next));
        runtime::CopyTradeUpdate event = make_event(std::move(*next));
        auto sent = sender.send(std::move(event));
        if (!sent) {
            KN_LOG_ERROR(create_log_target, "{}SendError({})", send_failed_text, debug(sent.error().value));
            co_return;
        }
    }
}

Awaitable<void> order_updates_loop(std::shared_ptr<FollowerEntry> entry,
                                   trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> receiver) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            if (!entry->removed.load()) {
                KN_LOG_ERROR(create_log_target, "{}Internal order update channel has ended abruptly: {}", entry->prefix,
                             next.error().debug());
            }
            co_return;
        }
        if (entry->removed.load()) continue;  // drained until the follower has closed, and handled no more
        KN_LOG_INFO(create_log_target, "{}Received {}", entry->prefix, debug(*next));
        auto guard = co_await entry->lock.lock();
        if (entry->removed.load()) continue;
        // A copy of a leader's order that is gone, whose own cancel was refused, is cancelled as it shows.
        std::optional<MirroredOrders::Copy> orphan;
        if (!next->client_order_id.empty()) {
            std::lock_guard copies(entry->copies_mutex);
            orphan = entry->copies.shown(next->client_order_id);
        }
        const bool open = !trader::is_finished(next->status);
        std::optional<std::string> failure;
        try {
            auto handled = co_await entry->follower->handle_order_update(std::move(*next));
            if (!handled) failure = handled.error();
            if (orphan && open) {
                co_await cancel_copy(*entry, *orphan, "The leader's order is gone and its copy shows on the account",
                                     "the leader's cancelled order");
            }
        } catch (const boost::system::system_error& error) {
            if (error.code() == boost::asio::error::operation_aborted) throw;
            failure = error.what();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (failure) {
            KN_LOG_ERROR(create_log_target, "Failed to call handle_order_update for ({}) {}",
                         platform::text::escaped(entry->copy_trade_id), *failure);
        }
    }
}

// Runs a loop until the follower's forwarding stops.
Awaitable<void> until_removed(platform::async::StopToken stop, Awaitable<void> loop) {
    co_await platform::async::until_stopped(std::move(stop), std::move(loop));
}

}  // namespace

void start_forwarding(platform::async::Executor ex, const std::shared_ptr<FollowerEntry>& entry,
                      trader::EventReceiver<records::Trade> trades,
                      trader::EventReceiver<trader::MarketUpdate> market_updates,
                      trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates,
                      const BroadcastSender<runtime::CopyTradeUpdate>& copy_trades) {
    const std::string user_id = entry->user.id;
    const std::string copy_trade_id = entry->copy_trade_id;
    auto trade_events =
        relay(entry, std::move(trades), copy_trades, "Internal opened trades channel has ended abruptly: ",
              "Unable to send to opened trades internal copy trade update listeners: ",
              [user_id, copy_trade_id](records::Trade trade) -> runtime::CopyTradeUpdate {
                  return runtime::copy_trade::Trade{user_id, copy_trade_id, std::move(trade)};
              });
    auto market_events =
        relay(entry, std::move(market_updates), copy_trades, "Internal market update channel has ended abruptly: ",
              "Unable to send market updates to internal copy trade update listeners: ",
              [user_id, copy_trade_id](trader::MarketUpdate update) -> runtime::CopyTradeUpdate {
                  return runtime::copy_trade::MarketUpdate{user_id, copy_trade_id, std::move(update)};
              });
    auto stop = entry->forwarding.token();
    platform::async::spawn(ex, until_removed(stop, std::move(trade_events)), "copy-trade trades");
    platform::async::spawn(ex, until_removed(stop, std::move(market_events)), "copy-trade market updates");
    platform::async::spawn(ex, until_removed(stop, order_updates_loop(entry, std::move(order_updates))),
                           "copy-trade order updates");
}

}  // namespace kestrelon::server
