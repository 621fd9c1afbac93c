/*
 * Converts levels and thresholds to their upper-case names, and reads threshold names back in any
 * letter case.
 */
#include "platform/log/level.h"

#include <array>
#include <cctype>

namespace platform::log {

std::string_view level_name(Level level) noexcept {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "UNKNOWN";
}

std::string_view level_filter_name(LevelFilter filter) noexcept {
    if (filter == LevelFilter::Off) return "OFF";
    // Off has no Level counterpart and is handled above; the other thresholds share their numbers
    // with Level, so the cast keeps the meaning.
    return level_name(static_cast<Level>(filter));
}

std::optional<LevelFilter> parse_level_filter(std::string_view text) noexcept {
    static constexpr std::array<std::pair<std::string_view, LevelFilter>, 6> names{{
        {"off", LevelFilter::Off},
        {"error", LevelFilter::Error},
        {"warn", LevelFilter::Warn},
        {"info", LevelFilter::Info},
        {"debug", LevelFilter::Debug},
        {"trace", LevelFilter::Trace},
    }};
    for (const auto& [name, filter] : names) {
        // Equal sizes keep text[i] in bounds below and reject partial names such as "inf".
        if (name.size() != text.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF.
            same = std::tolower(static_cast<unsigned char>(text[i])) == name[i];
        }
        if (same) return filter;
    }
    return std::nullopt;
}

}  // namespace platform::log
