#pragma once

// What a trader keeps per order of its account, keyed by the order: every unfinished order's entry, and each
// finished one's for a while after its end (`finished_for`), so that a late repeat of a finished order's last update
// is still recognised; then it is let go, so that what the table holds does not grow with the trader's age. Not
// synchronised: its owner locks around each use.

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

// How long a trader keeps what it knows of an order after its end, and its fills in time order: as long as the
// exchange may still push or list them again (a push sent twice, a late push, the lists read after a reconnection,
// which ask from a little before the stream was last heard) and a fill learned late takes its place among the others.
inline constexpr std::chrono::minutes kEndedOrdersKeptFor{10};

// The key of an order: the exchange's id, which every report and placement answer carries; the client's id
// otherwise.
inline const std::string& order_key(const zq_core::domain::UnifiedOrderUpdate& order) {
    return order.exchange_order_id.empty() ? order.client_order_id : order.exchange_order_id;
}

// The clock an order table measures the age of its finished orders by (this machine's steady clock; tests give
// their own).
using TableClock = std::function<std::chrono::steady_clock::time_point()>;

template <class T>
class OrderTable {
public:
    explicit OrderTable(std::chrono::nanoseconds finished_for = kEndedOrdersKeptFor, TableClock clock = {})
        : finished_for_(finished_for), clock_(clock ? std::move(clock) : TableClock(std::chrono::steady_clock::now)) {}

    T* find(const std::string& key) {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second.value;
    }
    bool contains(const std::string& key) const { return entries_.contains(key); }

    // Keeps `value` as the order's entry; an order that has just finished is kept `finished_for` from now. The
    // finished orders kept longer than that are let go.
    void put(const std::string& key, T value, bool finished) {
        const auto now = clock_();
        Entry& entry = entries_[key];
        const bool newly_finished = finished && !entry.finished;
        entry.value = std::move(value);
        entry.finished = finished;
        if (finished) {
            open_.erase(key);
        } else {
            open_.insert(key);
        }
        if (newly_finished) {
            entry.finished_at = now;
            finished_.emplace_back(key, now);
        }
        while (!finished_.empty() && now - finished_.front().second > finished_for_) {
            // A key may have come back unfinished (the exchange reopened it), or finished again since: only the entry
            // that finished then goes.
            const auto oldest = entries_.find(finished_.front().first);
            if (oldest != entries_.end() && oldest->second.finished &&
                oldest->second.finished_at == finished_.front().second) {
                entries_.erase(oldest);
            }
            finished_.pop_front();
        }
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

    // The orders' entries held, finished or not.
    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        T value{};
        bool finished = false;
        std::chrono::steady_clock::time_point finished_at{};
    };
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_set<std::string> open_;  // the keys of the unfinished ones
    // Keys of orders that finished, with when, oldest first.
    std::deque<std::pair<std::string, std::chrono::steady_clock::time_point>> finished_;
    std::chrono::nanoseconds finished_for_;
    TableClock clock_;
};

}  // namespace kestrelon::trader
