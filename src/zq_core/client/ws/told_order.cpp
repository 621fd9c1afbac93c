/*
 * Orders two venue stamps and words the DEBUG line for a record that ToldOrder::news leaves out;
 * nothing is stored here, since the stamps told last stay in the ToldOrder that calls these
 * functions.
 */
#include "zq_core/client/ws/told_order.h"

#include <string>

#include "platform/log/log.h"

namespace zq_core::client::ws {

namespace {

// "1697682317038 ms", "seq 100", "1697682317038 ms, seq 100".
std::string stamp_text(PushStamp stamp) {
    std::string text;
    if (stamp.time_ms != 0) text = std::to_string(stamp.time_ms) + " ms";
    if (stamp.sequence != 0) text += (text.empty() ? "seq " : ", seq ") + std::to_string(stamp.sequence);
    return text;
}

}  // namespace

std::weak_ordering compare_stamps(PushStamp a, PushStamp b) {
    if (a.time_ms != 0 && b.time_ms != 0 && a.time_ms != b.time_ms) return a.time_ms <=> b.time_ms;
    // Reached when the times are equal or one is missing: {1000, 5} is before {1000, 7} by
    // sequence, while {1000, 0} and {0, 7} share no field and come out equivalent.
    if (a.sequence != 0 && b.sequence != 0) return a.sequence <=> b.sequence;
    return std::weak_ordering::equivalent;
}

void log_left_out(const OrderLines& lines, const RecordStamp& record, PushStamp told, bool again) {
    if (again) {
        KN_LOG_DEBUG(lines.log_target,
                     "[{}]: A {} of {} stamped {} is left out: it is the one told before, pushed again",
                     lines.client_id, lines.noun, record.of, stamp_text(record.stamp));
        return;
    }
    KN_LOG_DEBUG(lines.log_target, "[{}]: A {} of {} stamped {} is left out: one stamped {} was told before",
                 lines.client_id, lines.noun, record.of, stamp_text(record.stamp), stamp_text(told));
}

}  // namespace zq_core::client::ws
