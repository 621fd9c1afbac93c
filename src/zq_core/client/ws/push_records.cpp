/*
 * Writes the lines for pushes that fail to read or convert, so the header's templates need no
 * logging macros of their own.
 */
#include "zq_core/client/ws/push_records.h"

#include "platform/log/log.h"

namespace zq_core::client::ws {

void log_unread_push(const PushLines& lines, std::string_view error) {
    KN_LOG_WARN(lines.log_target, "[{}]: Failed to read {} response: {}", lines.client_id, lines.noun, error);
}

void log_unconverted(const ConversionLines& lines, std::string_view error) {
    KN_LOG(lines.level, lines.log_target, "[{}]: Failed to convert to unified {}: {}", lines.client_id, lines.noun,
           error);
}

}  // namespace zq_core::client::ws
