/*
 * Counts copy-trade updates per follower in a linear list, and guards one such tally with a mutex
 * so that droppers and the reader can share it.
 */
#include "kestrelon/runtime/copy_trade_feed.h"

#include <algorithm>
#include <utility>

namespace kestrelon::runtime {

void FollowerTally::add(const CopyTradeUpdate& update) {
    // The pair refers to the strings inside `update`; they are copied only when a new follower is
    // appended.
    const auto& [user_id, copy_trade_id] = std::visit(
        [](const auto& u) { return std::pair<const std::string&, const std::string&>(u.user_id, u.copy_trade_id); },
        update);
    // Both ids must match: u1/ct-1 and u1/ct-2 are counted apart.
    const auto found = std::ranges::find_if(
        counts_, [&](const Count& c) { return c.user_id == user_id && c.copy_trade_id == copy_trade_id; });
    if (found != counts_.end()) {
        ++found->count;
    } else {
        counts_.push_back(Count{user_id, copy_trade_id, 1});
    }
}

std::size_t FollowerTally::total() const {
    std::size_t total = 0;
    for (const Count& c : counts_) total += c.count;
    return total;
}

std::string FollowerTally::text() const {
    std::string out;
    for (const Count& c : counts_) {
        if (!out.empty()) out += ", ";
        out += std::to_string(c.count) + " of user " + platform::text::debug(c.user_id) + " (copy trade " +
               platform::text::debug(c.copy_trade_id) + ")";
    }
    return out;
}

void CopyTradeDrops::dropped(const CopyTradeUpdate& update) {
    std::lock_guard lock(mutex_);
    dropped_.add(update);
}

FollowerTally CopyTradeDrops::take() {
    std::lock_guard lock(mutex_);
    // Read and reset under one lock, so a concurrent drop lands in this tally or the next, never
    // lost or counted twice.
    return std::exchange(dropped_, FollowerTally{});
}

}  // namespace kestrelon::runtime
