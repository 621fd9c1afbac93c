#pragma once

// The recorded subscriptions of a private stream: entries the exchange has confirmed, subscribed again after
// every reconnection. Safe for concurrent use; no lock is held across a wait.

#include <mutex>
#include <shared_mutex>
#include <algorithm>
#include <vector>

#include "zq_core/domain/subscription_message.h"

namespace zq_core::client::ws {

class SubscriptionSet {
public:
    bool contains(const domain::SubscriptionMessage& entry) const {
        std::shared_lock lock(mutex_);
        return std::ranges::find(entries_, entry) != entries_.end();
    }
    // Inserting an entry equal to a recorded one leaves the set unchanged.
    void insert(domain::SubscriptionMessage entry) {
        std::unique_lock lock(mutex_);
        if (std::ranges::find(entries_, entry) == entries_.end()) entries_.push_back(std::move(entry));
    }
    void erase(const domain::SubscriptionMessage& entry) {
        std::unique_lock lock(mutex_);
        std::erase(entries_, entry);
    }
    std::vector<domain::SubscriptionMessage> snapshot() const {
        std::shared_lock lock(mutex_);
        return {entries_.begin(), entries_.end()};
    }
    std::size_t size() const {
        std::shared_lock lock(mutex_);
        return entries_.size();
    }
    // Marks a recorded entry as one whose refusal on a new connection leaves that connection up without it (the
    // other entries are confirmed as ever); it is asked again on each new connection.
    void allow_refusal(const domain::SubscriptionMessage& entry) {
        std::unique_lock lock(mutex_);
        if (std::ranges::find(may_be_refused_, entry) == may_be_refused_.end()) may_be_refused_.push_back(entry);
    }
    bool refusal_allowed(const domain::SubscriptionMessage& entry) const {
        std::shared_lock lock(mutex_);
        return std::ranges::find(may_be_refused_, entry) != may_be_refused_.end();
    }

private:
    mutable std::shared_mutex mutex_;
    // In the order they were subscribed: a new connection subscribes them again in that order.
    std::vector<domain::SubscriptionMessage> entries_;
    std::vector<domain::SubscriptionMessage> may_be_refused_;
};

}  // namespace zq_core::client::ws
