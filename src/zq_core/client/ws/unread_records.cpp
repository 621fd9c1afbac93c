/*
 * Writes one WARN line for each unread element, in list order, and nothing when the list is empty.
 */
#include "zq_core/client/ws/unread_records.h"

#include <string>

#include "platform/log/log.h"

namespace zq_core::client::ws {

void log_unread_records(std::string_view log_target, std::string_view client_id, std::string_view noun,
                        std::string_view name_key, const std::vector<platform::json::UnreadElement>& unread) {
    for (const platform::json::UnreadElement& record : unread) {
        const std::string name = record.text_member(name_key);
        // The index starts at 0 and the printed place at 1, so a nameless record at index 0 is
        // called "number 1".
        KN_LOG_WARN(log_target, "[{}]: A {} record ({}) of the push was not read: {}", client_id, noun,
                    name.empty() ? "number " + std::to_string(record.index + 1) : name, record.reason());
    }
}

}  // namespace zq_core::client::ws
