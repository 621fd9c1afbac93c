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
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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
    explicit OrderLedger(std::size_t finished_kept = 4096) : finished_kept_(finished_kept) {}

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
    struct Entry {
        KnownOrder order;
        bool finished = false;
    };
    void record(const std::string& key, KnownOrder order);

    mutable std::mutex mutex_;
    bool started_ = false;
    std::unordered_map<std::string, Entry> orders_;
    std::deque<std::string> finished_;  // keys of orders that finished, oldest first
    std::size_t finished_kept_;
};

// The order as just placed: the request's terms, the answer's ids, nothing filled, created now.
zq_core::domain::UnifiedOrderUpdate as_placed(const zq_core::domain::OrderRequest& request,
                                              const zq_core::domain::OrderResponse& response,
                                              zq_core::domain::Exchange exchange);

// Whether an order of this status can change no more.
bool is_finished(zq_core::domain::OrderStatus status);

}  // namespace kestrelon::trader
