/*
 * Moves a copy through maps keyed by the id known at each stage: the request until the leader
 * answers, then the leader's order id, and the follower's own id once a cancel has to wait. A
 * second track, from `opened` to the finishing update, compares running fill totals with what was
 * already told. Nothing here locks; `handle_order_update` makes its calls under the entry's
 * `copies_mutex`.
 */
#include "kestrelon/server/mirrored_orders.h"

#include <algorithm>

#include "kestrelon/trader/exchange/order_ledger.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::server {

void MirroredOrders::follower_placed(const platform::text::Uuid& request, Copy copy) {
    if (ended_lately(copy.order_id)) return;  // no leader's cancel can reach it, nor can it be left resting
    placed_.put(request, std::move(copy));
}

std::optional<MirroredOrders::Copy> MirroredOrders::leader_answered(const platform::text::Uuid& request,
                                                                    const std::optional<std::string>& leader_order_id) {
    const auto placed = placed_.values.find(request);
    if (placed == placed_.values.end()) return std::nullopt;
    Copy copy = std::move(placed->second);
    // Taken out whatever the answer says, so a second answer to the same request finds nothing and
    // cannot hand the copy back twice.
    placed_.erase(request);
    if (!leader_order_id) return copy;
    if (!ended_lately(copy.order_id)) copies_.put(*leader_order_id, std::move(copy));
    return std::nullopt;
}

std::optional<MirroredOrders::Copy> MirroredOrders::copy_of(const std::string& leader_order_id) const {
    const auto found = copies_.values.find(leader_order_id);
    if (found == copies_.values.end()) return std::nullopt;
    return found->second;
}

void MirroredOrders::copy_ended(const std::string& order_id) {
    // Only the copies of orders still open are held: as many as the follower has resting.
    std::erase_if(copies_.values, [&](const auto& entry) { return entry.second.order_id == order_id; });
    ended_lately_.push_back(order_id);
    if (ended_lately_.size() > kEndedLately) ended_lately_.pop_front();
}

void MirroredOrders::cancel_when_shown(Copy copy) {
    // The key is copied first: `put` takes it by reference, and moving `copy` into the other
    // argument could empty the string it refers to.
    std::string order_id = copy.order_id;
    to_cancel_.put(order_id, std::move(copy));
}

std::optional<MirroredOrders::Copy> MirroredOrders::shown(const std::string& order_id) {
    const auto found = to_cancel_.values.find(order_id);
    if (found == to_cancel_.values.end()) return std::nullopt;
    Copy copy = std::move(found->second);
    to_cancel_.erase(order_id);
    return copy;
}

std::vector<MirroredOrders::Copy> MirroredOrders::awaiting_show() const {
    std::vector<Copy> awaiting;
    for (const auto& [id, copy] : to_cancel_.values) awaiting.push_back(copy);
    return awaiting;
}

void MirroredOrders::opened(const Copy& copy, zq_core::domain::OrderSide side) {
    if (ended_lately(copy.order_id)) return;  // it can fill no more
    opening_.put(copy.order_id, Opening{copy.symbol, side});
}

void MirroredOrders::closed(const zq_core::domain::CurrencyPair& symbol, zq_core::domain::OrderSide side) {
    for (auto& [id, copy] : opening_.values) {
        // A copy with nothing filled yet gets 0.0, which differs from no value: from then on its
        // whole fill counts as late.
        if (copy.symbol == symbol && copy.side == side)
            copy.told_beyond = std::max(copy.told_beyond.value_or(0.0), copy.filled);
    }
}

void MirroredOrders::leader_cancelled(const Copy& copy, const std::string& leader_order_id) {
    const auto found = opening_.values.find(copy.order_id);
    if (found == opening_.values.end()) return;
    Opening& opening = found->second;
    // Only the first cancel sets the mark, so a repeated one does not shrink `beyond`.
    if (!opening.cancelled_at) opening.cancelled_at = opening.filled;
    opening.leader_order_id = leader_order_id;
    opening.told_beyond = std::max(opening.told_beyond.value_or(0.0), opening.filled);
}

// Fills are running totals. With 2 filled at a close, an update to 5 tells 3. If the leader's
// order is then cancelled, an update to 6 tells quantity 1 and beyond 1, and one to 7 tells
// quantity 1 and beyond 2.
std::optional<MirroredOrders::LateFill> MirroredOrders::late_fill(const zq_core::domain::UnifiedOrderUpdate& update) {
    const auto found = opening_.values.find(update.client_order_id);
    if (found == opening_.values.end()) return std::nullopt;
    Opening& copy = found->second;
    copy.filled = std::max(copy.filled, update.filled_size);
    std::optional<LateFill> late;
    if (copy.told_beyond && copy.filled > *copy.told_beyond) {
        late.emplace();
        late->quantity = zq_core::utils::decimal_difference(copy.filled, *copy.told_beyond);
        copy.told_beyond = copy.filled;
        if (copy.cancelled_at) {
            late->cancelled_leader = copy.leader_order_id;
            late->beyond = zq_core::utils::decimal_difference(copy.filled, *copy.cancelled_at);
        }
    }
    // Erased last, so that a fill carried by the finishing update itself is still told.
    if (trader::is_finished(update.status)) opening_.erase(update.client_order_id);
    return late;
}

}  // namespace kestrelon::server
