/*
 * Removes repeated records from lists of orders and fills in one pass, keeping the order of first
 * appearance. The overloads differ only in which id they compare and whether a repeat replaces the
 * earlier record.
 */
#include "zq_core/domain/listed_once.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace zq_core::domain {

namespace {

// Keeps one record per id: `keep_later` puts a repeat's content in the place of the first listing, else the first
// stays as it is.
template <class Record, class IdOf>
void keep_once(std::vector<Record>& records, IdOf id_of, bool keep_later) {
    // Maps an id to its position in `kept`, not in `records`; the two drift apart after the first
    // repeat.
    std::unordered_map<std::string, std::size_t> first;
    std::vector<Record> kept;
    kept.reserve(records.size());
    for (Record& record : records) {
        const std::string& id = id_of(record);
        if (id.empty()) {
            kept.push_back(std::move(record));
            continue;
        }
        // The map copies the id here, before the record it refers to is moved from. With later
        // listings kept, ids A, B, A leave the second A at position 0 and B at 1.
        const auto [at, inserted] = first.try_emplace(id, kept.size());
        if (inserted) {
            kept.push_back(std::move(record));
        } else if (keep_later) {
            kept[at->second] = std::move(record);
        }
    }
    records = std::move(kept);
}

}  // namespace

void drop_repeats(std::vector<UnifiedGetOrder>& orders) {
    keep_once(
        orders, [](const UnifiedGetOrder& o) -> const std::string& { return o.exchange_order_id.value; }, true);
}

void drop_repeats(std::vector<UnifiedOrderState>& orders) {
    keep_once(
        orders, [](const UnifiedOrderState& o) -> const std::string& { return o.order.exchange_order_id.value; }, true);
}

// Unlike orders, a repeated fill is dropped and the first stays.
void drop_repeats(std::vector<UnifiedFill>& fills) {
    keep_once(
        fills, [](const UnifiedFill& f) -> const std::string& { return f.fill_id; }, false);
}

// Each list is handled on its own, so an order that stands in both `open` and `changed` stays in
// both.
void drop_repeats(UnifiedOrderActivity& activity) {
    drop_repeats(activity.open);
    drop_repeats(activity.changed);
    drop_repeats(activity.fills);
}

}  // namespace zq_core::domain
