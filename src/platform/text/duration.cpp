#include "platform/text/duration.h"

#include <limits>

#include "platform/text/debug.h"

namespace platform::text {

namespace {

constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;
constexpr std::uint32_t kNanosPerMilli = 1'000'000;
constexpr std::uint32_t kNanosPerMicro = 1'000;

// integer part, then the fraction digit by digit (most significant first) until nothing is left, then unit.
void write_decimal(std::string& out, std::uint64_t integer, std::uint32_t fraction, std::uint32_t divisor,
                   std::string_view unit) {
    detail::write_integer(out, integer);
    if (fraction > 0) {
        out.push_back('.');
        while (fraction > 0 && divisor > 0) {
            out.push_back(static_cast<char>('0' + fraction / divisor));
            fraction %= divisor;
            divisor /= 10;
        }
    }
    out.append(unit);
}

}  // namespace

void write_duration_debug(std::string& out, std::uint64_t seconds, std::uint32_t nanos) {
    if (nanos >= kNanosPerSecond) {
        const std::uint64_t carry = nanos / kNanosPerSecond;
        nanos %= kNanosPerSecond;
        seconds = seconds > std::numeric_limits<std::uint64_t>::max() - carry
                      ? std::numeric_limits<std::uint64_t>::max()
                      : seconds + carry;
    }
    if (seconds > 0) {
        write_decimal(out, seconds, nanos, kNanosPerSecond / 10, "s");
    } else if (nanos >= kNanosPerMilli) {
        write_decimal(out, nanos / kNanosPerMilli, nanos % kNanosPerMilli, kNanosPerMilli / 10, "ms");
    } else if (nanos >= kNanosPerMicro) {
        write_decimal(out, nanos / kNanosPerMicro, nanos % kNanosPerMicro, kNanosPerMicro / 10, "\u00b5s");
    } else {
        write_decimal(out, nanos, 0, 1, "ns");
    }
}

void write_duration_debug(std::string& out, std::chrono::nanoseconds value) {
    const std::int64_t count = value.count();
    std::uint64_t magnitude = static_cast<std::uint64_t>(count);
    if (count < 0) {
        out.push_back('-');
        magnitude = ~magnitude + 1;  // two's complement negation, exact for the most negative count too
    }
    write_duration_debug(out, magnitude / kNanosPerSecond, static_cast<std::uint32_t>(magnitude % kNanosPerSecond));
}

std::string duration_debug(std::chrono::nanoseconds value) {
    std::string out;
    write_duration_debug(out, value);
    return out;
}

std::string duration_debug(std::uint64_t seconds, std::uint32_t nanos) {
    std::string out;
    write_duration_debug(out, seconds, nanos);
    return out;
}

}  // namespace platform::text
