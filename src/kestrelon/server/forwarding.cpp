/*
 * Carries what a follower's trader publishes to its two destinations. Trades and market updates
 * are wrapped with the user and copy trade ids and sent on the copy-trade channel; order updates
 * go through `take_turn` to the follower itself. Each of the three streams has its own task, so no
 * order holds between them. The tasks share the entry: its `forwards` flag decides whether an item
 * is still passed on, and its `forwarding` stop ends the loops.
 */
#include "kestrelon/server/forwarding.h"

#include <exception>

#include "kestrelon/server/log_targets.h"
#include "kestrelon/server/order_handling.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "platform/async/task.h"
#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/float.h"

namespace kestrelon::server {

namespace {

using platform::text::debug;

// Sends `item` as its event; false when the copy-trade channel has no receiver (logged).
template <class Item, class MakeEvent>
bool forward(FollowerEntry& entry, const CopyTradeChannel& channel, std::string_view send_failed_text,
             MakeEvent& make_event, Item item) {
    KN_LOG_INFO(create_log_target, "{}Received {}", entry.prefix, debug(item));
    // The item is moved into the event here, so the failure line prints the update handed back in
    // the error.
    auto sent = channel.send(make_event(std::move(item)));
    if (sent) return true;
    KN_LOG_ERROR(create_log_target, "{}{}SendError({})", entry.prefix, send_failed_text, debug(sent.error().value));
    return false;
}

template <class Item, class MakeEvent>
Awaitable<void> receive_and_forward(FollowerEntry& entry, trader::EventReceiver<Item>& receiver,
                                    const CopyTradeChannel& channel, std::string_view ended_text,
                                    std::string_view send_failed_text, MakeEvent& make_event, bool& ended) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            // Once `forwards` is cleared the end of the channel is expected, and is not logged as
            // an error.
            if (entry.forwards.load()) {
                KN_LOG_ERROR(create_log_target, "{}{}{}", entry.prefix, ended_text, next.error().debug());
            }
            // Tells `relay` that the loop finished by itself, so nothing is left to drain. A stop
            // from outside leaves it false.
            ended = true;
            co_return;
        }
        if (!entry.forwards.load()) continue;  // drained until the follower has closed, and sent nowhere
        if (!forward(entry, channel, send_failed_text, make_event, std::move(*next))) {
            ended = true;
            co_return;
        }
    }
}

// Until the follower's forwarding stops; then what its trader published before it closed is sent as well.
template <class Item, class MakeEvent>
Awaitable<void> relay(std::shared_ptr<FollowerEntry> entry, trader::EventReceiver<Item> receiver,
                      CopyTradeChannel channel, std::string_view ended_text, std::string_view send_failed_text,
                      MakeEvent make_event) {
    // The entry, receiver and channel are held by value in this coroutine, which keeps them alive
    // for the inner loop that takes them by reference.
    bool ended = false;
    co_await platform::async::until_stopped(
        entry->forwarding.token(),
        receive_and_forward(*entry, receiver, channel, ended_text, send_failed_text, make_event, ended));
    if (ended) co_return;
    // Takes what is already queued without waiting, and ends at the first result that holds no
    // item. With two trades left at the stop, both are sent if `forwards` is still set.
    while (auto left = receiver.try_recv()) {
        if (!entry->forwards.load()) continue;
        if (!forward(*entry, channel, send_failed_text, make_event, std::move(*left))) co_return;
    }
}

Awaitable<void> order_updates_loop(std::shared_ptr<FollowerEntry> entry,
                                   trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> receiver) {
    for (;;) {
        auto next = co_await receiver.recv();
        if (!next) {
            // Looks at `removed`, not `forwards`: a follower stopped by its drawdown has left the
            // table while its events are still forwarded, and its channel may then end without an
            // error.
            if (!entry->removed.load()) {
                KN_LOG_ERROR(create_log_target, "{}Internal order update channel has ended abruptly: {}", entry->prefix,
                             next.error().debug());
            }
            co_return;
        }
        if (!entry->forwards.load()) {  // drained until the follower has closed, and handled no more
            // Still counted, or a wait for the handled count to reach the published one would fall
            // short: with 5 published and 3 handled, the 2 passed over make up the 5.
            passed_over(*entry);
            continue;
        }
        KN_LOG_INFO(create_log_target, "{}Received {}", entry->prefix, debug(*next));
        // Awaited before the next receive, so the updates are handed over one at a time, in the
        // order received.
        co_await take_turn(*entry, std::move(*next));
    }
}

// Runs a loop until the follower's forwarding stops.
Awaitable<void> until_removed(platform::async::StopToken stop, Awaitable<void> loop) {
    // Unlike `relay`, this reads nothing more from the receiver after the stop.
    co_await platform::async::until_stopped(std::move(stop), std::move(loop));
}

}  // namespace

void start_forwarding(platform::async::Executor ex, const std::shared_ptr<FollowerEntry>& entry,
                      trader::EventReceiver<records::Trade> trades,
                      trader::EventReceiver<trader::MarketUpdate> market_updates,
                      trader::EventReceiver<zq_core::domain::UnifiedOrderUpdate> order_updates,
                      const CopyTradeChannel& copy_trades) {
    const std::string user_id = entry->user.id;
    const std::string copy_trade_id = entry->copy_trade_id;
    // The texts are passed as views into string literals, which outlive the task; the ids are
    // copied into the lambda for the same reason.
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
    platform::async::spawn(ex, std::move(trade_events), "copy-trade trades");
    platform::async::spawn(ex, std::move(market_events), "copy-trade market updates");
    platform::async::spawn(
        ex, until_removed(entry->forwarding.token(), order_updates_loop(entry, std::move(order_updates))),
        "copy-trade order updates");
}

}  // namespace kestrelon::server
