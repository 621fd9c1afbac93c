/*
 * Writes one warning for each unread record, with the article chosen once from the noun and the
 * name looked up record by record.
 */
#include "zq_core/utils/unread_records.h"

#include <string>

#include "platform/log/log.h"

namespace zq_core::utils {

void log_unread_records(std::string_view log_target, std::string_view client_id, std::string_view noun,
                        std::string_view name_key, const std::vector<platform::json::UnreadElement>& unread,
                        std::string_view holder) {
    const bool vowel = !noun.empty() && std::string_view("aeiou").find(noun.front()) != std::string_view::npos;
    for (const platform::json::UnreadElement& record : unread) {
        const std::string name = record.text_member(name_key);
        // The index counts from 0 and the log from 1: a nameless record at index 0 is called
        // "number 1".
        KN_LOG_WARN(log_target, "[{}]: {} {} record ({}) of the {} was not read: {}", client_id, vowel ? "An" : "A",
                    noun, name.empty() ? "number " + std::to_string(record.index + 1) : name, holder, record.reason());
    }
}

}  // namespace zq_core::utils
