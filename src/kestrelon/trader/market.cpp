/*
 * Turns one candle row of text values into a MarketData snapshot, or into the error of the first
 * value that fails. The start time is checked first, then the close, then the volume, so a row
 * with several bad values reports only the earliest in that order.
 */
#include "kestrelon/trader/market.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "zq_core/utils/lenient_number.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::GeneralError;

// Reads one number of the row, telling apart a missing key, text that does not parse and a number
// that is not finite.
std::expected<double, GeneralError> finite_value(const utils::DataRow& row, const std::string& key) {
    const auto found = row.find(key);
    if (found == row.end()) return std::unexpected(GeneralError("update can only have candle data"));
    auto value = zq_core::utils::parse_float_text(found->second);
    if (!value) return std::unexpected(GeneralError(value.error()));
    // Parsing alone is not enough: a NaN price would make every later ordered comparison with it
    // false.
    if (!std::isfinite(*value)) return std::unexpected(GeneralError("Received non-finite candle data"));
    return *value;
}

}  // namespace

std::expected<MarketData, GeneralError> MarketData::from_candle(utils::DataRow row) {
    const auto start = row.find("start");
    if (start == row.end()) return std::unexpected(GeneralError("Failed to parse start time from candle data"));
    auto millis = zq_core::utils::parse_u64_text(start->second);
    if (!millis) return std::unexpected(GeneralError(millis.error()));
    // Nanoseconds since the epoch must fit the clock's 64-bit count.
    constexpr std::uint64_t max_millis =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 1'000'000;
    // The limit is 9223372036854 ms; one more would overflow when scaled to nanoseconds. It also
    // keeps the cast to a signed count below in range.
    if (*millis > max_millis) return std::unexpected(GeneralError("Failed to parse timestamp from candle data"));

    auto close = finite_value(row, "close");
    if (!close) return std::unexpected(close.error());
    auto volume = finite_value(row, "volume");
    if (!volume) return std::unexpected(volume.error());

    MarketData out;
    out.last_price = *close;
    out.last_volume = *volume;
    out.current_time = platform::text::UtcTime(std::chrono::milliseconds(static_cast<std::int64_t>(*millis)));
    out.closed_at = out.current_time;
    out.volume_left = *volume;
    // The row is moved last, since the lookups above still read from it.
    out.candle = std::move(row);
    return out;
}

}  // namespace kestrelon::trader
