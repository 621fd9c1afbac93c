/*
 * Holds the pool of orders and finds those a candle's price range can reach without walking the
 * whole pool. Each order gets a growing sequence number; the slots are stored under it, an id
 * index points to the slots, and further sets group the sequences by what triggers the order, by
 * exit side and by the reduce-only flag. add, erase and reindex keep these in step. The queries
 * collect sequences from the sets and return them in the order the orders were added.
 */
#include "kestrelon/trader/order.h"

#include <algorithm>
#include <stdexcept>

namespace kestrelon::trader {

std::string_view name(OrderPoolStage stage) {
    switch (stage) {
        case OrderPoolStage::OpenCreated: return "OpenCreated";
        case OrderPoolStage::OpenPartiallyFilled: return "OpenPartiallyFilled";
        case OrderPoolStage::OpenFilled: return "OpenFilled";
        case OrderPoolStage::CloseCreated: return "CloseCreated";
        case OrderPoolStage::ClosePartiallyFilled: return "ClosePartiallyFilled";
        case OrderPoolStage::CloseFilled: return "CloseFilled";
    }
    // Reached only by a value outside the enumerators, since the switch returns for each named
    // stage.
    return "OpenCreated";
}

}  // namespace kestrelon::trader

namespace kestrelon::trader {

namespace {

// a >= b in an order in which NaN is above every number.
bool at_least(double a, double b) {
    // Two NaNs count as at least each other, so they compare as equal and the order stays total.
    if (std::isnan(a)) return true;
    if (std::isnan(b)) return false;
    return a >= b;
}

}  // namespace

// The trigger's place relative to the price decides the direction: price 100 with trigger 110
// waits for a rise, with trigger 90 for a fall. The given direction matters only when the two are
// equal, and without one the stop may go either way.
StopKey StopKey::placed(double price, double trigger_price, std::optional<Direction> given) {
    const bool rises = at_least(trigger_price, price);
    const bool falls = at_least(price, trigger_price);
    StopDirection direction = rises ? StopDirection::Rise : StopDirection::Fall;
    if (rises && falls) {
        direction = !given                    ? StopDirection::Either
                    : *given == Direction::Up ? StopDirection::Rise
                                              : StopDirection::Fall;
    }
    return StopKey{price, trigger_price, direction};
}

namespace {

using Reach = OrderPool::Reach;
using zq_core::domain::OrderTypeKind;

// What makes a candle reach the entry (see OrderPool::Reach): the conditions the candle pass checks, by price.
std::pair<Reach, double> reach_of(const OrderPoolState& entry) {
    const OrderRequest& order = entry.associated_order_param;
    // A stop is filed by its trigger whatever its order type, so a stop order does not also appear
    // among the market or limit orders.
    if (entry.stop) {
        const double trigger = entry.stop->trigger_price;
        // A NaN trigger never enters a sorted set, where it would break the ordering that lookups
        // and erasures rely on. The limit price below is kept out for the same reason.
        if (std::isnan(trigger)) return {Reach::None, trigger};
        switch (entry.stop->direction) {
            case StopDirection::Rise: return {Reach::RisingStop, trigger};
            case StopDirection::Fall: return {Reach::FallingStop, trigger};
            case StopDirection::Either: return {Reach::EitherStop, trigger};
        }
        return {Reach::None, trigger};
    }
    if (order.order_type.kind == OrderTypeKind::Market) return {Reach::Market, order.price};
    if (order.order_type.kind != OrderTypeKind::Limit || std::isnan(order.price)) return {Reach::None, order.price};
    return {order.side == OrderSide::Buy ? Reach::BuyLimit : Reach::SellLimit, order.price};
}

std::size_t side_index(OrderSide side) { return side == OrderSide::Buy ? 0 : 1; }

}  // namespace

// Files the slot and records in it the keys used. leave_indexes depends on that record, so the two
// switches must cover the same sets.
void OrderPool::enter_indexes(Slot& slot) {
    const auto [reach, price] = reach_of(slot.state);
    slot.reach = reach;
    slot.reach_price = price;
    const std::uint64_t sequence = slot.sequence;
    switch (reach) {
        case Reach::RisingStop: rising_stops_.emplace(price, sequence); break;
        case Reach::FallingStop: falling_stops_.emplace(price, sequence); break;
        case Reach::EitherStop: either_stops_.insert(sequence); break;
        case Reach::BuyLimit: buy_limits_.emplace(price, sequence); break;
        case Reach::SellLimit: sell_limits_.emplace(price, sequence); break;
        case Reach::Market: markets_.insert(sequence); break;
        case Reach::None: break;
    }
    slot.exit_side.reset();
    if (slot.state.is_exit) {
        slot.exit_side = slot.state.associated_order_param.side;
        exits_[side_index(*slot.exit_side)].insert(sequence);
    }
    slot.reduce_only = slot.state.associated_order_param.reduce_only;
    if (slot.reduce_only) reduce_only_.insert(sequence);
}

// Uses the keys recorded in the slot, not the current state: if a limit price was edited from 100
// to 105, the entry to remove is still the one under 100.
void OrderPool::leave_indexes(const Slot& slot) {
    const std::pair<double, std::uint64_t> key{slot.reach_price, slot.sequence};
    switch (slot.reach) {
        case Reach::RisingStop: rising_stops_.erase(key); break;
        case Reach::FallingStop: falling_stops_.erase(key); break;
        case Reach::EitherStop: either_stops_.erase(slot.sequence); break;
        case Reach::BuyLimit: buy_limits_.erase(key); break;
        case Reach::SellLimit: sell_limits_.erase(key); break;
        case Reach::Market: markets_.erase(slot.sequence); break;
        case Reach::None: break;
    }
    if (slot.exit_side) exits_[side_index(*slot.exit_side)].erase(slot.sequence);
    if (slot.reduce_only) reduce_only_.erase(slot.sequence);
}

// The returned reference allows edits in place, but a change to the stop, order type, price, side,
// exit or reduce-only flag needs a reindex afterwards, or the queries go on using the old values.
OrderPoolState& OrderPool::add(std::string id, OrderPoolState state) {
    const std::uint64_t sequence = next_++;
    // Sequences only grow, so the end is the right hint. The id is copied here because the index
    // takes it by move on the next line.
    const auto slot = slots_.emplace_hint(slots_.end(), sequence, Slot{sequence, id, std::move(state)});
    index_.insert_or_assign(std::move(id), slot);
    enter_indexes(slot->second);
    return slot->second.state;
}

bool OrderPool::erase(const std::string& id) {
    const auto found = index_.find(id);
    if (found == index_.end()) return false;
    // The sets are cleaned first, while the slot with its recorded keys still exists; the index
    // entry goes last because it holds the iterator to the slot.
    leave_indexes(found->second->second);
    slots_.erase(found->second);
    index_.erase(found);
    return true;
}

// The sequence counter is not reset, so a number collected before the clear does not match an
// order added later.
void OrderPool::clear() {
    slots_.clear();
    index_.clear();
    rising_stops_.clear();
    falling_stops_.clear();
    either_stops_.clear();
    buy_limits_.clear();
    sell_limits_.clear();
    markets_.clear();
    for (auto& exits : exits_) exits.clear();
    reduce_only_.clear();
}

// To be called after an edit that changes how the order is filed. The sequence stays the same, so
// the order keeps its place among the others; an unknown id is ignored.
void OrderPool::reindex(const std::string& id) {
    const auto found = index_.find(id);
    if (found == index_.end()) return;
    Slot& slot = found->second->second;
    leave_indexes(slot);
    enter_indexes(slot);
}

OrderPoolState* OrderPool::find(const std::string& id) {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &found->second->second.state;
}

const OrderPoolState* OrderPool::find(const std::string& id) const {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &found->second->second.state;
}

// For callers that expect the order to exist: a missing id throws, where find returns null.
const OrderPoolState& OrderPool::at(const std::string& id) const {
    const OrderPoolState* entry = find(id);
    if (entry == nullptr) throw std::out_of_range("no order " + id + " in the order pool");
    return *entry;
}

// With low 95 and high 105, a rising stop at 100 and a falling one at 95 are reached, while a
// rising one at 110 is not. Stops that may go either way are returned for every candle, so the
// caller has to judge them itself.
std::vector<std::uint64_t> OrderPool::stops_reached(double low, double high) const {
    std::vector<std::uint64_t> reached(either_stops_.begin(), either_stops_.end());
    if (!std::isnan(high)) {
        for (auto it = rising_stops_.begin(); it != rising_stops_.end() && it->first <= high; ++it) {
            reached.push_back(it->second);
        }
    }
    if (!std::isnan(low)) {
        // Sequence 0 makes the smallest key at this price, so a trigger exactly at the low is
        // included. A NaN low is kept out above because it cannot be placed in the sorted set.
        for (auto it = falling_stops_.lower_bound({low, 0}); it != falling_stops_.end(); ++it) {
            reached.push_back(it->second);
        }
    }
    // The sets yield price order; sorting by sequence restores the order in which the orders were
    // added.
    std::ranges::sort(reached);
    return reached;
}

// Market orders are returned whatever the range. Buy limits count from the low upwards and sell
// limits up to the high: with 95 to 105, a buy at 96 and a sell at 104 are reached, a buy at 94 is
// not.
std::vector<std::uint64_t> OrderPool::resting_reached(double low, double high) const {
    std::vector<std::uint64_t> reached(markets_.begin(), markets_.end());
    if (!std::isnan(low)) {
        for (auto it = buy_limits_.lower_bound({low, 0}); it != buy_limits_.end(); ++it) reached.push_back(it->second);
    }
    // A NaN high needs no test of its own, because the comparison is then false and the loop ends
    // at once.
    for (auto it = sell_limits_.begin(); it != sell_limits_.end() && it->first <= high; ++it) {
        reached.push_back(it->second);
    }
    std::ranges::sort(reached);
    return reached;
}

// Gives null for a sequence whose order has been erased, which can happen while a caller works
// through a list collected earlier.
OrderPool::Slot* OrderPool::slot(std::uint64_t sequence) {
    const auto found = slots_.find(sequence);
    return found == slots_.end() ? nullptr : &found->second;
}

std::vector<std::string> OrderPool::ids_of(const std::set<std::uint64_t>& sequences) const {
    std::vector<std::string> ids;
    ids.reserve(sequences.size());
    // at() throws if a set names a slot that is gone, so erase has to remove a sequence from the
    // sets along with its slot.
    for (const std::uint64_t sequence : sequences) ids.push_back(slots_.at(sequence).id);
    return ids;
}

std::vector<std::string> OrderPool::exits(OrderSide side) const { return ids_of(exits_[side_index(side)]); }

std::vector<std::string> OrderPool::reduce_only() const { return ids_of(reduce_only_); }

// Returns copies, so the caller may erase orders while going through the list.
std::vector<std::string> OrderPool::ids() const {
    std::vector<std::string> ids;
    ids.reserve(slots_.size());
    for (const auto& [sequence, slot] : slots_) ids.push_back(slot.id);
    return ids;
}

}  // namespace kestrelon::trader
