#pragma once

// What a trader keeps per order of its account, keyed by the order: every unfinished order's entry, and each finished
// one's until its owner lets it go (`forget_finished_before`: once nothing can still tell of it, a late repeat of
// its last update or a list read after an outage, so that what a run keeps does not grow with its age), never by a
// count: at a high rate a bound by count forgot orders a late push could still name. Unfinished orders are walked
// alone (`for_each_unfinished`), looked up by key, never scanned. Not synchronised: its owner locks around each use.

#include <chrono>
#include <deque>
#include <string>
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

template <class T>
class OrderTable {
public:
    T* find(const std::string& key) {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
    }
    bool contains(const std::string& key) const { return entries_.contains(key); }

    // Keeps `value` as the order's entry; an order that has just finished is noted as finished at `now` (this
    // machine's clock), for `forget_finished_before`.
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
    }

    // Forgets the finished orders that finished before `cutoff` (this machine's clock), oldest first: each call costs
    // what it forgets.
    void forget_finished_before(zq_core::domain::UtcTime cutoff) {
        while (!finished_.empty() && finished_.front().second < cutoff) forget_oldest();
    }

    void erase(const std::string& key) {
        entries_.erase(key);
        open_.erase(key);
    }

    const T* find(const std::string& key) const {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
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

    void forget_oldest() {
        // A key may have come back unfinished (the exchange reopened it), or finished again since; only the entry of
        // that finish goes.
        const auto& [key, at] = finished_.front();
        const auto oldest = entries_.find(key);
        if (oldest != entries_.end() && oldest->second.finished && oldest->second.finished_at <= at) {
            entries_.erase(oldest);
        }
        finished_.pop_front();
    }

    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> open_;  // the keys of the unfinished ones
    // The keys of the orders that finished, and when, oldest first.
    std::deque<std::pair<std::string, zq_core::domain::UtcTime>> finished_;
};

}  // namespace kestrelon::trader
