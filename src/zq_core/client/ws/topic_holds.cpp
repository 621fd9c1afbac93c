// Shared use of a client's topics by its listeners.

#include "zq_core/client/ws/topic_holds.h"

namespace zq_core::client::ws {

using platform::async::Awaitable;
using Result = std::expected<void, WsExchangeClientError>;

Awaitable<Result> WsExchangeClient::hold_topic(std::vector<domain::SubscriptionMessage> entries) const {
    auto holds = holds_;
    auto turn = co_await holds->turn.lock();
    std::vector<domain::SubscriptionMessage> held;
    for (auto& entry : entries) {
        if (auto found = holds->holders.find(entry); found != holds->holders.end()) {
            // An entry given twice in one call lands here the second time: its count becomes 2 and
            // it takes two releases to unsubscribe.
            ++found->second;
            held.push_back(entry);
            continue;
        }
        std::vector<domain::SubscriptionMessage> one{entry};
        auto subscribed = co_await subscribe_topic(std::move(one));
        // An entry that was subscribed without a holder is taken over: it starts at count 1, and
        // its last release unsubscribes it.
        if (!subscribed && subscribed.error().kind() != WsExchangeClientError::Kind::TopicAlreadySubscribed) {
            // release_topic takes `turn` itself, so it is given up first; what this call gained is
            // then returned, and the caller gets the subscription's error.
            turn.unlock();
            if (!held.empty()) (void)co_await release_topic(std::move(held));
            co_return subscribed;
        }
        holds->holders.emplace(entry, 1);
        held.push_back(entry);
    }
    co_return Result{};
}

Awaitable<Result> WsExchangeClient::release_topic(std::vector<domain::SubscriptionMessage> entries) const {
    auto holds = holds_;
    auto turn = co_await holds->turn.lock();
    Result outcome;
    for (auto& entry : entries) {
        auto found = holds->holders.find(entry);
        if (found != holds->holders.end() && found->second > 1) {
            --found->second;
            continue;
        }
        // The count goes before the unsubscription is tried, so even if that fails the next hold
        // subscribes afresh.
        if (found != holds->holders.end()) holds->holders.erase(found);
        std::vector<domain::SubscriptionMessage> one{entry};
        auto unsubscribed = co_await unsubscribe_topic(std::move(one));
        // The first failure is kept for the caller, and the remaining entries are still released.
        if (!unsubscribed && outcome) outcome = std::move(unsubscribed);
    }
    co_return outcome;
}

}  // namespace zq_core::client::ws
