#pragma once

// How a private listener reads the pushes of its topic and its unified listener converts their records, for every
// exchange: the exchange tells its pushes from the rest of the stream by their head and gives the record types and
// their conversion; the reading, the lines and what a record that fails costs are these.
//
//     // the raw listener's `read` (topic_listener.h), once the head says the message is one of the topic's:
//     return read_records<PositionPush>({target, client_id, "position"}, message, &PositionPush::data, "instId");
//     // the unified listener's conversion:
//     co_return convert_records<UnifiedPosition>({target, client_id, "position", Level::Error, LeftOut}, push.data,
//                                                [&](const Position& p) { return to_unified_position(p, ...); });

#include <cstddef>
#include <expected>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/read.h"
#include "platform/log/level.h"
#include "platform/net/ws/message.h"
#include "zq_core/utils/unread_records.h"
#include "zq_core/domain/record_figures.h"

namespace zq_core::client::ws {

// The lines of a listener on its pushes: their target, the client's id, what they call a record ("position").
struct PushLines {
    std::string_view log_target;
    std::string_view client_id;
    std::string_view noun;
};

// WARN "[<id>]: Failed to read <noun> response: <error>": a push of the listener's topic that did not read.
void log_unread_push(const PushLines& lines, std::string_view error);

// The push `message` carries, read whole as `Push`; nothing for one that does not read (log_unread_push).
template <class Push>
std::optional<Push> read_push(const PushLines& lines, const platform::net::ws::Message& message) {
    auto push = platform::json::from_str<Push>(message.payload);
    if (!push) {
        log_unread_push(lines, push.error().display());
        return std::nullopt;
    }
    return std::move(*push);
}

// A push read as read_push does whose records are its list `records` (a platform::json::PartialList, named by a
// member pointer or a function of the push): the records that did not read are logged (log_unread_records, each
// named by its `name_key` member), those `keeps` passes over are dropped, and a push with no record left gives
// nothing, unless `whole` says it tells the whole list (a snapshot: what it lacks, its reader takes as gone).
template <class Push, class Records, class Keeps = std::nullptr_t, class Whole = std::nullptr_t>
std::optional<Push> read_records(const PushLines& lines, const platform::net::ws::Message& message, Records records,
                                 std::string_view name_key, Keeps keeps = nullptr, Whole whole = nullptr) {
    auto push = read_push<Push>(lines, message);
    if (!push) return std::nullopt;
    auto& list = std::invoke(records, *push);
    utils::log_unread_records(lines.log_target, lines.client_id, lines.noun, name_key, list.unread);
    if constexpr (!std::is_null_pointer_v<Keeps>) {
        std::erase_if(list, [&](const auto& record) { return !std::invoke(keeps, record); });
    }
    if constexpr (!std::is_null_pointer_v<Whole>) {
        if (list.empty() && whole && whole(*push)) return push;
    }
    if (list.empty()) return std::nullopt;
    return push;
}

// What a record that does not convert costs its push: itself (a push none of whose records converts gives
// nothing), or the whole push.
enum class UnconvertedRecord { LeftOut, DropsPush };

// The lines of a unified listener on its conversions, and what a record that fails costs.
struct ConversionLines {
    std::string_view log_target;
    std::string_view client_id;
    std::string_view noun;
    platform::log::Level level;  // of the line of a record that does not convert
    UnconvertedRecord unconverted = UnconvertedRecord::LeftOut;
};

// "[<id>]: Failed to convert to unified <noun>: <error>" at the lines' level.
void log_unconverted(const ConversionLines& lines, std::string_view error);

// The unified records `convert` makes of `records` (each to std::expected<T, error with to_string()>), in their
// order; a record that does not convert is logged (log_unconverted) and costs what the lines say. A position whose
// size is not a finite number does not convert either, and its other figures that are not numbers read as absent
// (domain::readable_figures). A record `keep(record, unified)` refuses is left out (told_order.h: one older than what
// was told of the same thing), and a push none of whose records is left gives nothing. A push without records gives
// an empty list.
template <class T, class Records, class Convert, class Keep = std::nullptr_t>
std::optional<std::vector<T>> convert_records(const ConversionLines& lines, const Records& records, Convert convert,
                                              Keep keep = nullptr) {
    std::vector<T> unified;
    unified.reserve(std::size(records));
    for (const auto& record : records) {
        auto converted = std::invoke(convert, record);
        if (!converted) {
            log_unconverted(lines, converted.error().to_string());
            if (lines.unconverted == UnconvertedRecord::DropsPush) return std::nullopt;
            continue;
        }
        if constexpr (std::is_same_v<T, domain::UnifiedPosition>) {
            if (auto readable = domain::readable_figures(*converted); !readable) {
                log_unconverted(lines, readable.error().to_string());
                if (lines.unconverted == UnconvertedRecord::DropsPush) return std::nullopt;
                continue;
            }
        }
        if constexpr (!std::is_null_pointer_v<Keep>) {
            if (!std::invoke(keep, record, std::as_const(*converted))) continue;
        }
        unified.push_back(std::move(*converted));
    }
    if (unified.empty() && !std::empty(records)) return std::nullopt;
    return unified;
}

}  // namespace zq_core::client::ws
