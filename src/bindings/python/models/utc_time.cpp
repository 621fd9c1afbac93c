#include "bindings/python/models/utc_time.h"

#include <limits>

namespace bindings::python::models {

namespace {
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
}

UtcTime UtcTime::from_core(platform::text::UtcTime time) {
    UtcTime out;
    platform::text::detail::split(time, out.seconds, out.nanos);
    return out;
}

std::expected<std::int64_t, std::string> UtcTime::nanos_since_epoch() const {
    // A pre-epoch instant with a sub-second part is formed from the next whole second so that the lowest
    // representable instant does not overflow on the way.
    std::int64_t whole = seconds;
    std::int64_t part = nanos;
    if (whole < 0 && part > 0) {
        whole += 1;
        part -= kNanosPerSecond;
    }
    std::int64_t count = 0;
    if (__builtin_mul_overflow(whole, kNanosPerSecond, &count) || __builtin_add_overflow(count, part, &count)) {
        return std::unexpected("the date-time " + format_rfc3339(*this) +
                               " is outside the range of a 64-bit count of nanoseconds since the Unix epoch");
    }
    return count;
}

std::expected<platform::text::UtcTime, std::string> UtcTime::to_core() const {
    auto count = nanos_since_epoch();
    if (!count) return std::unexpected(count.error());
    return platform::text::UtcTime(std::chrono::nanoseconds(*count));
}

std::string format_rfc3339(const UtcTime& time) {
    std::string out;
    const std::uint32_t nanos = time.in_leap_second() ? time.nanos - kNanosPerSecond : time.nanos;
    platform::text::detail::write_rfc3339(out, time.seconds, nanos, platform::text::FractionDigits::Auto,
                                          platform::text::ZoneForm::Z);
    // "YYYY-MM-DDTHH:MM:59": the leap second is the 60th second of that minute.
    if (time.in_leap_second() && out.size() > 18 && out[16] == ':' && out.compare(17, 2, "59") == 0) {
        out.replace(17, 2, "60");
    }
    return out;
}

}  // namespace bindings::python::models
