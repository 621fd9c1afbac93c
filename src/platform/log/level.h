#pragma once

// Severity levels of log events and the level thresholds that filters use.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::log {

// Severity of one event; a smaller value is more severe.
enum class Level : std::uint8_t { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// The most verbose level a filter lets through; `Off` lets nothing through.
enum class LevelFilter : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// True when an event of `level` passes a threshold of `filter`.
[[nodiscard]] constexpr bool passes(Level level, LevelFilter filter) noexcept {
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}

[[nodiscard]] constexpr LevelFilter to_filter(Level level) noexcept {
    return static_cast<LevelFilter>(static_cast<std::uint8_t>(level));
}

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
[[nodiscard]] std::string_view level_name(Level level) noexcept;
// "OFF" or the level's name.
[[nodiscard]] std::string_view level_filter_name(LevelFilter filter) noexcept;

// Reads "off", "error", "warn", "info", "debug" or "trace", in any letter case.
[[nodiscard]] std::optional<LevelFilter> parse_level_filter(std::string_view text) noexcept;

}  // namespace platform::log
