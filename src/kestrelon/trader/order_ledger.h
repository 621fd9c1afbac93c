#pragma once

// What the exchange trader knows of its account's orders: the last update it delivered of each order, so that an
// update the exchange sends again is delivered once, and the orders it placed itself that the order stream has not
// reported yet. The unfinished ones are what is looked up over REST after the order stream was down.
//
//     OrderLedger ledger;
//     ledger.start();                               // the order stream is open: from now on placements are kept
//     if (ledger.admit(update)) publish(update);    // news, or a repeat
//     ledger.placed(as_placed(request, response));  // after each placement
//
// Safe to use from several tasks at once.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "kestrelon/trader/order_table.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_order.h"

namespace kestrelon::trader {

// An order as the ledger knows it: its last update, and whether that came from the exchange (reported) or is the
// trader's own placement.
struct KnownOrder {
    zq_core::domain::UnifiedOrderUpdate last;
    bool reported = false;
};

class OrderLedger {
public:
    // `finished_kept`: how many finished orders are remembered (the oldest are forgotten first), so that a late
    // repeat of their last update is still recognised.
    explicit OrderLedger(std::size_t finished_kept = 4096) : orders_(finished_kept) {}

    // Placements are kept from now on (before, nobody would ever report them).
    void start();

    // Whether `update` is news: anything but the order's last delivered status, cumulative filled size, size and
    // price (a repeat of the same push; an amendment changes size or price). News is recorded.
    bool admit(const zq_core::domain::UnifiedOrderUpdate& update);

    // An order this trader placed, unless the exchange has reported it already; ignored before `start`.
    void placed(zq_core::domain::UnifiedOrderUpdate as_placed);

    // The orders whose last known state is unfinished (not filled, cancelled, rejected or deactivated).
    std::vector<KnownOrder> unfinished() const;

    // Forgets an order whose fate is unknown: its next update is news.
    void forget(const zq_core::domain::UnifiedOrderUpdate& order);

private:
    void record(const std::string& key, KnownOrder order);

    mutable std::mutex mutex_;
    bool started_ = false;
    OrderTable<KnownOrder> orders_;
};

// What the trader has booked of each order's fills. An update reports the order's cumulative filled size, so each
// is booked by its increment over what the order's earlier updates booked, whatever the order's type and status: a
// partial fill and then the rest book the order's size once, an update that repeats the last one books nothing,
// and a fill first reported by the update that cancels the order is booked. Finished orders are remembered up to
// `finished_kept`, so that a late repeat of their last update books nothing either.
//
// Safe to use from several tasks at once.
class BookedFills {
public:
    explicit BookedFills(std::size_t finished_kept = 4096) : orders_(finished_kept) {}

    // The quantity `update` reports filled beyond what was booked of its order, now counted as booked; 0 when it
    // reports nothing new.
    double book(const zq_core::domain::UnifiedOrderUpdate& update);

private:
    std::mutex mutex_;
    OrderTable<double> orders_;  // the cumulative size booked of each order
};

// The order as just placed: the request's terms, the answer's ids, nothing filled, created now.
zq_core::domain::UnifiedOrderUpdate as_placed(const zq_core::domain::OrderRequest& request,
                                              const zq_core::domain::OrderResponse& response,
                                              zq_core::domain::Exchange exchange);

// Whether an order of this status can change no more.
bool is_finished(zq_core::domain::OrderStatus status);

}  // namespace kestrelon::trader
