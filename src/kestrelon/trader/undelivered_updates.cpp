/*
 * Tallies updates and fills, remembers each order's identifier once, and renders the tally as one
 * line. Adding a single update or fill ends in `note`, which counts every call but names an order
 * only the first time it is seen. Merging two tallies keeps the same rule.
 */
#include "kestrelon/trader/undelivered_updates.h"

#include <fmt/format.h>

namespace kestrelon::trader {

void UndeliveredUpdates::note(const std::string& order, bool fill) {
    ++updates_;
    if (fill) ++fills_;
    if (orders_.insert(order).second && named_.size() < kNamedOrders) named_.push_back(order);
}

UndeliveredUpdates::Noted UndeliveredUpdates::noted(const zq_core::domain::UnifiedOrderUpdate& update) {
    // The client id is used when the exchange id is empty. An update with no fill id still counts
    // as a fill when `fill_from_totals` is set.
    return {update.exchange_order_id.empty() ? update.client_order_id : update.exchange_order_id,
            !update.fill_id.empty() || update.fill_from_totals};
}

void UndeliveredUpdates::add(const Noted& update) { note(update.order, update.fill); }

void UndeliveredUpdates::add(const zq_core::domain::UnifiedFill& fill) {
    note(fill.exchange_order_id.value.empty() ? fill.client_order_id.value : fill.exchange_order_id.value, true);
}

void UndeliveredUpdates::add(const UndeliveredUpdates& other) {
    updates_ += other.updates_;
    fills_ += other.fills_;
    // The names go first: once the loop below has put all of the other's orders into `orders_`,
    // each insert here would find its order known and no name would be taken over.
    for (const std::string& order : other.named_) {
        if (orders_.insert(order).second && named_.size() < kNamedOrders) named_.push_back(order);
    }
    // The orders the other only counted are counted here too (named by neither).
    for (const std::string& order : other.orders_) orders_.insert(order);
}

std::string UndeliveredUpdates::text() const {
    std::string out =
        fmt::format("{} order update{} ({} of them fill{}) of {} order{}: ", updates_, updates_ == 1 ? "" : "s", fills_,
                    fills_ == 1 ? "" : "s", orders_.size(), orders_.size() == 1 ? "" : "s");
    for (std::size_t i = 0; i < named_.size(); ++i) out += (i == 0 ? "" : ", ") + named_[i];
    // With 12 orders and 10 of them named, this adds " and 2 more".
    if (orders_.size() > named_.size()) out += fmt::format(" and {} more", orders_.size() - named_.size());
    return out;
}

}  // namespace kestrelon::trader
