#pragma once

// The process-wide filter, the enabled test and the event builder behind the KN_LOG_* macros
// (see log.h, which is what emitting code includes).

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/log/event.h"
#include "platform/log/filter.h"
#include "platform/log/level.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace platform::log {

namespace detail {
// The most verbose level the current filter can let through (a LevelFilter value): the lock-free
// first test of every log call.
inline std::atomic<std::uint8_t> max_level{static_cast<std::uint8_t>(LevelFilter::Info)};

[[nodiscard]] bool enabled_by_filter(Level level, std::string_view target) noexcept;
void emit(Level level, std::string_view target, SourceLocation location, std::string_view message,
          std::span<const Field> fields) noexcept;
void note_format_failure(std::string& out) noexcept;
// Formats a message into `out`. Out of line so that {fmt}'s formatting engine is compiled once, in the log
// library, instead of in every file that logs.
void format_message(std::string& out, fmt::string_view format, fmt::format_args args);
}  // namespace detail

// True when an event of `level` under `target` passes the current filter. No lock, no allocation.
[[nodiscard]] inline bool enabled(Level level, std::string_view target) noexcept {
    if (static_cast<std::uint8_t>(level) > detail::max_level.load(std::memory_order_relaxed)) {
        return false;
    }
    return detail::enabled_by_filter(level, target);
}

// Replaces the process-wide filter (the default passes Info and above for every target).
void set_filter(Filter filter) noexcept;
// A copy of the filter now in force.
[[nodiscard]] Filter current_filter();

// Builds one event and hands it to the sink when the full expression ends. Created only after the
// filter passed (the macros guarantee this), so the formatting it does is never wasted. Never
// throws: a failure to format becomes a note in the message or field text.
class Record {
public:
    Record(Level level, std::string_view target, SourceLocation location) noexcept
        : level_(level), target_(target), location_(location) {}

    template <class... Args>
    Record(Level level, std::string_view target, SourceLocation location, fmt::format_string<Args...> format,
           Args&&... args) noexcept
        : Record(level, target, location) {
        message(format, std::forward<Args>(args)...);
    }

    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { detail::emit(level_, target_, location_, message_, fields_); }

    // Sets the message from an {fmt} format string and its arguments.
    template <class... Args>
    Record& message(fmt::format_string<Args...> format, Args&&... args) noexcept {
        try {
            detail::format_message(message_, format, fmt::make_format_args(args...));
        } catch (...) {
            detail::note_format_failure(message_);
        }
        return *this;
    }

    // Adds the field `name` with the debug form of `value` (text is shown quoted and escaped).
    template <class T>
    Record& field(std::string_view name, const T& value) noexcept {
        return add_field(name, [&](std::string& out) { platform::text::write_debug(out, value); });
    }

    // Adds the field `name` with the display form of `value` (text is shown as it is).
    template <class T>
    Record& field_display(std::string_view name, const T& value) noexcept {
        return add_field(name, [&](std::string& out) { platform::text::write_display(out, value); });
    }

private:
    template <class Render>
    Record& add_field(std::string_view name, Render&& render) noexcept {
        try {
            Field& field = fields_.emplace_back(Field{std::string(name), {}});
            try {
                render(field.value);
            } catch (...) {
                detail::note_format_failure(field.value);
            }
        } catch (...) {
            // Out of memory for the field itself: the event goes out without it.
        }
        return *this;
    }

    Level level_;
    std::string_view target_;
    SourceLocation location_;
    std::string message_;
    std::vector<Field> fields_;
};

}  // namespace platform::log
