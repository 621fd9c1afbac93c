#pragma once

// Compact debug form of durations: "2s", "1.5s", "250ms", "1.5µs", "0ns". At least one second: seconds with
// the decimal fraction (trailing zeros dropped, no point when the fraction is zero); otherwise the largest of
// ms, µs and ns that is at least one, in the same decimal manner. Negative durations get a leading "-".

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>

namespace platform::text {

void write_duration_debug(std::string& out, std::chrono::nanoseconds value);
std::string duration_debug(std::chrono::nanoseconds value);

// For durations held as whole seconds and a nanosecond part below one billion (the range of an unsigned
// 64-bit second count, beyond what std::chrono::nanoseconds holds).
void write_duration_debug(std::string& out, std::uint64_t seconds, std::uint32_t nanos);
std::string duration_debug(std::uint64_t seconds, std::uint32_t nanos);

// Any std::chrono duration, split into whole seconds and nanoseconds without overflowing.
template <class Rep, class Period>
void write_chrono_duration_debug(std::string& out, std::chrono::duration<Rep, Period> value) {
    using namespace std::chrono;
    if constexpr (std::is_floating_point_v<Rep>) {
        write_duration_debug(out, duration_cast<nanoseconds>(value));
    } else {
        const auto secs = duration_cast<seconds>(value);  // truncates toward zero
        const auto rest = duration_cast<nanoseconds>(value - secs);
        const auto s = secs.count();
        const auto n = rest.count();
        if (s < 0 || n < 0) {
            out.push_back('-');
            write_duration_debug(out, std::uint64_t{0} - static_cast<std::uint64_t>(s), static_cast<std::uint32_t>(-n));
        } else {
            write_duration_debug(out, static_cast<std::uint64_t>(s), static_cast<std::uint32_t>(n));
        }
    }
}

}  // namespace platform::text
