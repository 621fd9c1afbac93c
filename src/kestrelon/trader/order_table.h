#pragma once

// What a trader keeps per order of its account, keyed by the order: every unfinished order's entry, and the
// finished ones' up to a bound, the oldest forgotten first, so that a late repeat of a finished order's last update
// is still recognised; and no longer than its owner says anything can still tell of them (forget_finished_before:
// a run's memory does not grow with its age). Not synchronised: its owner locks around each use.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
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
    explicit OrderTable(std::size_t finished_kept) : finished_kept_(finished_kept) {}

    T* find(const std::string& key) {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
    }
    bool contains(const std::string& key) const { return entries_.contains(key); }

    // Keeps `value` as the order's entry; an order that has just finished counts towards the bound, from `now` (this
    // machine's clock).
    void put(const std::string& key, T value, bool finished,
             zq_core::domain::UtcTime now =
                 std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now())) {
        Entry& entry = entries_[key];
        const bool newly_finished = finished && !entry.finished;
        const zq_core::domain::UtcTime finished_at = newly_finished ? now : entry.finished_at;
        entry = Entry{std::move(value), finished, finished_at};
        if (!newly_finished) return;
        finished_.emplace_back(key, now);
        while (finished_.size() > finished_kept_) forget_oldest();
    }

    // Forgets the finished orders that finished before `cutoff` (this machine's clock), oldest first: each call costs
    // what it forgets.
    void forget_finished_before(zq_core::domain::UtcTime cutoff) {
        while (!finished_.empty() && finished_.front().second < cutoff) forget_oldest();
    }

    void erase(const std::string& key) { entries_.erase(key); }

    const T* find(const std::string& key) const {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
    }

    // Calls `visit(value)` for each order's entry, finished or not.
    template <class Visit>
    void for_each(Visit visit) const {
        for (const auto& [key, entry] : entries_) visit(entry.value);
    }

    // Calls `visit(value)` for each unfinished order's entry.
    template <class Visit>
    void for_each_unfinished(Visit visit) const {
        for (const auto& [key, entry] : entries_) {
            if (!entry.finished) visit(entry.value);
        }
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
    // The keys of the orders that finished, and when, oldest first.
    std::deque<std::pair<std::string, zq_core::domain::UtcTime>> finished_;
    std::size_t finished_kept_;
};

}  // namespace kestrelon::trader
