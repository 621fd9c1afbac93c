#pragma once

// What a trader keeps per order of its account, keyed by the order: every unfinished order's entry, and each finished
// one's until its owner lets it go (`forget_finished_before`: once nothing can still ask of it, a list read after an
// outage, so that what a run keeps does not grow with its age). What tells a repeat of a finished order (`Ended`, made
// of its entry as it is let go: its end) is kept longer, for as long as the exchange may still push the order again,
// and of no more than the latest `ended_kept` orders, so that it too is bounded whatever the rate; a table whose
// `Ended` is `NothingKept` keeps nothing of an order it lets go. Unfinished orders are walked alone
// (`for_each_unfinished`), looked up by key, never scanned. Not synchronised: its owner locks around each use.
//
//     OrderTable<KnownOrder, EndedOrder> orders;             // EndedOrder made of a KnownOrder: EndedOrder(known)
//     orders.put(key, known, is_finished(known.last.status));
//     orders.forget_finished_before(entries_cutoff, ended_cutoff);
//     if (const EndedOrder* ended = orders.find_ended(key)) ...   // a repeat of an order let go

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

// The key of an order: the exchange's id, which every report and placement answer carries; the client's id
// otherwise.
inline const std::string& order_key(const zq_core::domain::UnifiedOrderUpdate& order) {
    return order.exchange_order_id.empty() ? order.client_order_id : order.exchange_order_id;
}

// The `Ended` of a table that keeps nothing of an order it lets go.
struct NothingKept {};

// How many finished orders' `Ended` a table keeps at most: at 70 orders a second, those of the last 15 minutes.
inline constexpr std::size_t kEndedOrdersRemembered = 65536;

template <class T, class Ended = T>
class OrderTable {
public:
    static constexpr bool kKeepsEnded = !std::is_same_v<Ended, NothingKept>;

    explicit OrderTable(std::size_t ended_kept = kEndedOrdersRemembered) : ended_kept_(ended_kept) {}

    T* find(const std::string& key) {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
    }
    const T* find(const std::string& key) const {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
    }
    // What is kept of a finished order whose entry was let go; none for one the table holds, or knows nothing of.
    const Ended* find_ended(const std::string& key) const requires kKeepsEnded {
        const auto found = ended_.find(key);
        return found == ended_.end() ? nullptr : &found->second.value;
    }
    // Whether the table knows the order: its entry, or what is kept of it once let go.
    bool contains(const std::string& key) const {
        if constexpr (kKeepsEnded) {
            if (ended_.contains(key)) return true;
        }
        return entries_.contains(key);
    }

    // Keeps `value` as the order's entry (an order let go comes back whole); an order that has just finished is noted
    // as finished at `now` (this machine's clock), for `forget_finished_before`.
    void put(const std::string& key, T value, bool finished,
             zq_core::domain::UtcTime now =
                 std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now())) {
        Entry& entry = entries_[key];
        const bool newly_finished = finished && !entry.finished;
        const zq_core::domain::UtcTime finished_at = newly_finished ? now : entry.finished_at;
        entry = Entry{std::move(value), finished, finished_at};
        if (finished) {
            open_.erase(key);
        } else {
            open_.insert(key);
        }
        if (newly_finished) finished_.emplace_back(key, now);
        if constexpr (kKeepsEnded) ended_.erase(key);
    }

    // Lets go the entries of the orders that finished before `cutoff`, oldest first, keeping their `Ended`; and what
    // is kept of those that finished before `ended_cutoff`, and of all but the latest `ended_kept` (both on this
    // machine's clock). Each call costs what it lets go. How many were let go by the count before `ended_cutoff`.
    std::size_t forget_finished_before(zq_core::domain::UtcTime cutoff,
                                       zq_core::domain::UtcTime ended_cutoff) requires kKeepsEnded {
        while (!finished_.empty() && finished_.front().second < cutoff) let_go_oldest();
        while (!ended_order_.empty() && ended_order_.front().second < ended_cutoff) forget_oldest_ended();
        std::size_t early = 0;
        while (ended_.size() > ended_kept_ && !ended_order_.empty()) early += forget_oldest_ended() ? 1 : 0;
        return early;
    }
    // Lets go the entries of the orders that finished before `cutoff` (this machine's clock), oldest first.
    void forget_finished_before(zq_core::domain::UtcTime cutoff) requires(!kKeepsEnded) {
        while (!finished_.empty() && finished_.front().second < cutoff) let_go_oldest();
    }

    // Forgets the order, whatever is kept of it.
    void erase(const std::string& key) {
        entries_.erase(key);
        open_.erase(key);
        if constexpr (kKeepsEnded) ended_.erase(key);
    }

    // Calls `visit(value)` for each order's entry, finished or not.
    template <class Visit>
    void for_each(Visit visit) const {
        for (const auto& [key, entry] : entries_) visit(entry.value);
    }

    // Calls `visit(value)` for each unfinished order's entry (those alone are walked).
    template <class Visit>
    void for_each_unfinished(Visit visit) const {
        for (const std::string& key : open_) visit(entries_.at(key).value);
    }

private:
    struct Entry {
        T value{};
        bool finished = false;
        zq_core::domain::UtcTime finished_at{};
    };
    struct EndedEntry {
        Ended value;
        zq_core::domain::UtcTime finished_at{};
    };

    void let_go_oldest() {
        // A key may have come back unfinished (the exchange reopened it), or finished again since; only the entry of
        // that finish goes.
        const auto& [key, at] = finished_.front();
        const auto oldest = entries_.find(key);
        if (oldest != entries_.end() && oldest->second.finished && oldest->second.finished_at <= at) {
            if constexpr (kKeepsEnded) {
                const zq_core::domain::UtcTime finished_at = oldest->second.finished_at;
                ended_.insert_or_assign(key, EndedEntry{Ended(oldest->second.value), finished_at});
                ended_order_.emplace_back(key, finished_at);
            }
            entries_.erase(oldest);
        }
        finished_.pop_front();
    }

    // Forgets the oldest `Ended` noted, unless its order came back since (then only the note goes); whether it did.
    bool forget_oldest_ended() requires kKeepsEnded {
        const auto& [key, at] = ended_order_.front();
        const auto oldest = ended_.find(key);
        const bool forgotten = oldest != ended_.end() && oldest->second.finished_at == at;
        if (forgotten) ended_.erase(oldest);
        ended_order_.pop_front();
        return forgotten;
    }

    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> open_;  // the keys of the unfinished ones
    // The keys of the orders that finished, and when, oldest first.
    std::deque<std::pair<std::string, zq_core::domain::UtcTime>> finished_;
    // What is kept of the orders let go, and their keys as they were let go (when they finished), oldest first.
    std::unordered_map<std::string, std::conditional_t<kKeepsEnded, EndedEntry, char>> ended_;
    std::deque<std::pair<std::string, zq_core::domain::UtcTime>> ended_order_;
    std::size_t ended_kept_;
};

}  // namespace kestrelon::trader
