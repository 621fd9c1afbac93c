/*
 * Turns list records that failed to read into id-and-reason pairs, then words those pairs as one
 * sentence for a message.
 */
#include "zq_core/domain/listed_orders.h"

namespace zq_core::domain {

std::vector<UnreadOrderRecord> unread_orders(const std::vector<platform::json::UnreadElement>& unread,
                                             std::string_view id_key) {
    std::vector<UnreadOrderRecord> orders;
    orders.reserve(unread.size());
    for (const platform::json::UnreadElement& record : unread) {
        orders.push_back(UnreadOrderRecord{record.text_member(id_key), record.reason()});
    }
    return orders;
}

// An empty list would yield a sentence that names no record, so call it with at least one.
std::string unread_orders_text(const std::vector<UnreadOrderRecord>& unread) {
    std::string text = unread.size() == 1 ? "the record of " : "the records of ";
    for (std::size_t i = 0; i < unread.size(); ++i) {
        // The last record is joined by "and", earlier ones by commas: "the records of order 1
        // (...), of order 2 (...) and of order 3 (...) did not read".
        if (i > 0) text += i + 1 == unread.size() ? " and of " : ", of ";
        const UnreadOrderRecord& record = unread[i];
        text += record.order_id.empty() ? std::string("an order without its id") : "order " + record.order_id;
        text += " (" + record.reason + ")";
    }
    return text + " did not read";
}

}  // namespace zq_core::domain
