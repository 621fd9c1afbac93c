#include "kestrelon/trader/order.h"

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
    return "OpenCreated";
}

}  // namespace kestrelon::trader

namespace kestrelon::trader {

OrderPoolState& OrderPool::add(std::string id, OrderPoolState state) {
    const std::uint64_t sequence = next_++;
    const auto slot = slots_.emplace_hint(slots_.end(), sequence, Slot{sequence, id, std::move(state)});
    index_.insert_or_assign(std::move(id), slot);
    return slot->second.state;
}

bool OrderPool::erase(const std::string& id) {
    const auto found = index_.find(id);
    if (found == index_.end()) return false;
    slots_.erase(found->second);
    index_.erase(found);
    return true;
}

void OrderPool::clear() {
    slots_.clear();
    index_.clear();
}

OrderPoolState* OrderPool::find(const std::string& id) {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &found->second->second.state;
}

const OrderPoolState* OrderPool::find(const std::string& id) const {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &found->second->second.state;
}

const OrderPoolState& OrderPool::at(const std::string& id) const {
    const OrderPoolState* entry = find(id);
    if (entry == nullptr) throw std::out_of_range("no order " + id + " in the order pool");
    return *entry;
}

OrderPool::Slot* OrderPool::next_after(std::uint64_t sequence, std::uint64_t last) {
    const auto next = slots_.upper_bound(sequence);
    return next == slots_.end() || next->first > last ? nullptr : &next->second;
}

}  // namespace kestrelon::trader
