#pragma once

// The task that turns an account's order stream into the trader's order updates, each change of an order once, and
// each fill (one execution of the exchange, known by its id) once, at its own price, in the order it happened,
// whichever way it is learnt: the stream's pushes, or REST after an outage (order_reconciliation.h). Every exchange
// trader runs it, a run's, a Python `Trader`'s and a copy-trading follower's alike (whose `scope.own` names the
// only orders it delivers: those it placed and the exits the exchange made of them, their executions included; the
// first update or execution of each other order is said to be left alone at INFO, the later ones at DEBUG; an
// execution naming no client order id, of an order no record has told of, waits for one: an exit's are delivered
// before the record that names its parent).
//
//     spawn(run_order_stream(std::move(stream), channel, rest, ledger, settings));
//
// - Where the stream tells the executions (`tells_fills`: Bybit's "execution" topic beside its "order" topic), the
//   fills come from them alone: each execution not delivered yet is one update (PartiallyFilled, Filled once the
//   delivered ones add up to the order's quantity, whichever came last) carrying what the order has filled with it.
//   An order push tells the order's status and terms; it is delivered with the figures its delivered executions add
//   up to. One that tells more filled than that waits for the executions that explain it (they come as pushes of
//   their own, in any order), at most `fill_wait`: then the order's symbol is asked over REST as after an outage,
//   which delivers the executions the exchange lists, and what none explains as one fill known only from the
//   order's figures (with a WARN, written as it is delivered). A read that fails leaves the push waiting, and is
//   asked again as a query refused for the rate limit is (after `scope.rate_limit_wait`, doubling, never less often
//   than every `scope.recovery_retry_period`) until it is read. A later push replaces the one waiting; an older one
//   (an earlier update time, less filled) never does. An execution that tells its order filled more than was
//   delivered (its quantity less what it left) has the executions between waited for and asked so too, where no
//   push waits; nothing is told from its word alone.
// - Where it does not (a stream of order pushes alone), each push is delivered with its own figures, and the
//   trader books what each adds (BookedFills).
// - After the stream was down (its `resumed` mark), what changed meanwhile is asked over REST and delivered first;
//   once every symbol is read, `settings.health` has the drops counted by then read through.
//   A symbol whose answers could not be read is asked again every `scope.recovery_retry_period` (one try each, the
//   stream's pushes delivered meanwhile) until it is read; an INFO line says when it is.
// - A record older than the subscription (`settings.subscribing_at`, judged on the exchange's clock) is skipped at
//   DEBUG: the exchange repeats it, it is no news of the trader's.
// - An update whose fill figures cannot be the order's is set aside with a WARN; one nobody subscribes to any more is
//   noted at DEBUG. The task ends with the stream, logging why (INFO at a shutdown as asked, else ERROR).
// - Each update it publishes carries when what told it reached the trader (`UnifiedOrderUpdate::received`: the arrival
//   of the push being handled, else the time it is published), never a stamp an earlier update of the order carried,
//   so that its reader can tell how far behind the exchange's pushes it is.
// - What it received and did not deliver (published to nobody, waiting in its queue or for executions when it ends)
//   is counted in `settings.undelivered`, complete once the task has ended.
// - What it keeps of the orders that ended is released kEndedOrdersKeptFor after the stream last delivered, once
//   nothing is behind or waiting for a read, but for their ends, kept kEndedRepeatsKeptFor (of the latest
//   kEndedOrdersRemembered orders): whatever the stream, a read or a follower's ask tells of such an order meanwhile
//   is a repeat, skipped at DEBUG. A WARN says it once where the count lets ends go sooner.
// Log target "kestrelon::trader::exchange_trader".

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "kestrelon/trader/exchange/exchange_access.h"
#include "kestrelon/trader/exchange/order_ledger.h"
#include "kestrelon/trader/exchange/order_reconciliation.h"
#include "kestrelon/trader/trader_events.h"
#include "kestrelon/trader/undelivered_updates.h"
#include "platform/async/queue.h"

namespace kestrelon::trader {

// How far the order stream is behind the account, for those that must not act on what it has not told: each drop of
// its connection (OrderStreamContext::on_dropped) is counted, and once a recovery after it has read what changed on the
// account meanwhile (every symbol read), it is read through. Behind in between: from the moment the stream is known
// to be down until its recovery has read what it missed. What it missed is missing from when it last heard the exchange
// before the earliest drop not read through (`missing_since`: its last delivery, or the stream's own word once it is
// subscribed again): every ask of it (the recovery's, and one on demand while it is behind:
// ExchangeTrader::catch_up_orders) covers the whole outage from then on, however long ago the stream came back. Safe
// to use from several threads at once.
struct OrderStreamHealth {
    std::atomic<std::uint64_t> drops{0};
    std::atomic<std::uint64_t> read_through{0};
    // The drops counted when the stream last resumed: more since, and it is down.
    std::atomic<std::uint64_t> resumed{0};
    // When the stream last delivered something (this machine's clock, nanoseconds since the epoch): what changed
    // while it was down is asked from then on.
    std::atomic<std::int64_t> heard{0};

    bool behind() const { return drops.load() > read_through.load(); }
    bool down() const { return drops.load() > resumed.load(); }

    // One drop of the connection: counted; unless it is behind already, what it misses is missing from `heard` on.
    void dropped();
    // The stream, subscribed again, says it last heard the exchange at `until` (this machine's clock) before it went
    // down: nothing was missing before then. Taken from the first drop not read through only.
    void heard_until(zq_core::domain::UtcTime until);
    // A recovery has read what the first `drops` drops missed (the count when the stream last resumed).
    void read_to(std::uint64_t drops);
    // From when (this machine's clock) what the stream has not delivered is missing: when it last delivered before
    // the earliest drop not read through; `heard` while it is not behind.
    zq_core::domain::UtcTime missing_since() const;

private:
    mutable std::mutex mutex_;
    std::int64_t behind_since_ = 0;  // under mutex_; 0: not behind
    bool heard_until_told_ = false;  // under mutex_
};

// How long before the stream last delivered what it delivered of an order that ended then is kept (the ledger's and
// a follower's own orders' records of it): a repeat of its push comes within seconds, and an ask of what the stream
// missed reaches back no more than the clock margin before a moment the stream delivered at (the moment a fill's wait
// began, or the drop). While the stream is behind, or a read waits, nothing is forgotten: what may be asked reaches
// back to then. Later the order's record is released, so that a run's memory does not grow with its age.
inline constexpr std::chrono::seconds kEndedOrdersKeptFor{15};
// How long before the stream last delivered the end of an order that ended then is kept, once the rest of what was kept
// of it is released: the exchange pushes an order's executions and its end again long after (minutes), as its REST
// lists give them, and each such repeat must book nothing. As long as a trader keeps its fills as trades.
inline constexpr std::chrono::minutes kEndedRepeatsKeptFor{10};

struct OrderStreamSettings {
    // What the trader knows of its account (its `since`: when it began watching it; nothing earlier is asked).
    OutageScope scope;
    // The stream tells every fill as an execution of its own.
    bool tells_fills = false;
    // How long an order push waits for the executions that explain its figures before they are asked over REST.
    std::chrono::milliseconds fill_wait{std::chrono::seconds(5)};
    // Told when the stream last delivered, and when a recovery has read what the drops counted there missed; none:
    // nobody asks.
    std::shared_ptr<OrderStreamHealth> health;
    // What the task received and did not deliver; read once it has ended (none: nobody asks).
    std::shared_ptr<UndeliveredUpdates> undelivered;
    // Just before the stream's subscription was asked, on this machine's clock (none: not known). A record the stream
    // pushes whose own time (an execution's, an order record's last change) is earlier on the exchange's clock is a
    // repeat of what the exchange told before the trader watched the account: it is neither delivered nor taken as
    // telling what the start's read counted (its fills stay the read's), whatever its ids and figures.
    zq_core::domain::UtcTime subscribing_at{};
    // How long before the stream last delivered what it delivered of an order that ended then is kept, and its end.
    std::chrono::milliseconds ended_kept_for{kEndedOrdersKeptFor};
    std::chrono::milliseconds repeats_kept_for{kEndedRepeatsKeptFor};
};

// From when on the exchange's records are asked for what the stream missed from `machine` (this machine's clock) on:
// that moment on the exchange's clock (`scope.clock`), less the margin by which that clock may be ahead
// (`scope.clock_margin`), never before the scope's own start. The one window of every ask of an outage.
zq_core::domain::UtcTime asked_from(const OutageScope& scope, zq_core::domain::UtcTime machine);

platform::async::Awaitable<void> run_order_stream(platform::async::QueueReceiver<OrderBatch> stream,
                                                  EventChannel<zq_core::domain::UnifiedOrderUpdate> tx,
                                                  SharedRestClient rest, std::shared_ptr<OrderLedger> ledger,
                                                  OrderStreamSettings settings);

// Delivers one update on `tx` as the task does (a follower's own orders alone, an update whose fill figures cannot be
// the order's set aside, each change once by `ledger`), for what a trader learns of an order outside the task
// (ExchangeTrader::follow_order). False when it was news that nobody received (no subscriber is left).
// `received`: when what told it reached the trader (none: now), the update's stamp whatever it carried.
platform::async::Awaitable<bool> deliver_update(
    EventChannel<zq_core::domain::UnifiedOrderUpdate>& tx, OrderLedger& ledger, const OutageScope& scope,
    zq_core::domain::UnifiedOrderUpdate update,
    std::optional<std::chrono::steady_clock::time_point> received = std::nullopt);

}  // namespace kestrelon::trader
