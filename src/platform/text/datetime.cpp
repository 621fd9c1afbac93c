/*
 * Turns a count of seconds since the epoch plus nanoseconds into RFC 3339 or display text, and
 * reads RFC 3339 text back into such a pair. Both writers share one routine for date and time,
 * then add the fraction and their own suffix; the calendar arithmetic comes from the date library.
 * The parser moves a cursor through the fixed field order, asks once after the last field whether
 * anything failed, and only then checks the field ranges and applies the offset. The templates of
 * the header convert between the pair and typed time points.
 */
#include "platform/text/datetime.h"

#include <array>
#include <climits>

#include <date/date.h>

namespace platform::text {

// The final return serves only a value outside the enumerators.
std::string_view text(DateTimeParseError error) noexcept {
    switch (error) {
        case DateTimeParseError::Invalid: return "input contains invalid characters";
        case DateTimeParseError::TooShort: return "premature end of input";
        case DateTimeParseError::TooLong: return "trailing input";
        case DateTimeParseError::OutOfRange: return "input is out of range";
        case DateTimeParseError::Unrepresentable: return "date-time is outside the representable range";
    }
    return "invalid date-time";
}

void Debug<DateTimeParseError>::write(std::string& out, DateTimeParseError error) {
    switch (error) {
        case DateTimeParseError::Invalid: out.append("Invalid"); return;
        case DateTimeParseError::TooShort: out.append("TooShort"); return;
        case DateTimeParseError::TooLong: out.append("TooLong"); return;
        case DateTimeParseError::OutOfRange: out.append("OutOfRange"); return;
        case DateTimeParseError::Unrepresentable: out.append("Unrepresentable"); return;
    }
}

namespace detail {
namespace {

constexpr std::int64_t seconds_per_day = 86'400;

// Rounds toward negative infinity for a positive divisor, where `/` rounds toward zero: -1 /
// 86'400 is 0 with remainder -1, so the result is -1, the day before the epoch.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return quotient;
}

// `width` is a minimum: 7 in width 2 gives "07", 12345 in width 4 stays whole. Digits come out
// lowest first, so they are buffered and copied backwards; 20 places hold the largest 64-bit
// value, and the do-while gives zero its one digit.
void append_digits(std::string& out, std::uint64_t value, int width) {
    std::array<char, 20> buffer{};
    int length = 0;
    do {
        buffer[static_cast<std::size_t>(length++)] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = length; i < width; ++i) out.push_back('0');
    while (length > 0) out.push_back(buffer[static_cast<std::size_t>(--length)]);
}

// Writes "YYYY-MM-DD" + separator + "HH:MM:SS"; false when the day count is beyond the calendar's range.
bool write_date_and_time(std::string& out, std::int64_t unix_seconds, char separator) {
    const std::int64_t days = floor_div(unix_seconds, seconds_per_day);
    std::int64_t second_of_day = unix_seconds % seconds_per_day;
    // `%` takes the sign of the dividend. Second -1 becomes 86'399, which is 23:59:59 of day -1,
    // in step with the floored day count.
    if (second_of_day < 0) second_of_day += seconds_per_day;
    // Tested before the narrowing to int and before anything is appended, so on false `out` is
    // unchanged and the caller can write its own text instead.
    if (days < INT_MIN || days > INT_MAX) return false;
    const date::year_month_day ymd{date::sys_days{date::days{static_cast<int>(days)}}};
    const int year = static_cast<int>(ymd.year());
    if (year >= 0 && year <= 9999) {
        append_digits(out, static_cast<std::uint64_t>(year), 4);
    } else {
        // The sign is written apart because `append_digits` takes an unsigned value; the padding
        // to four digits then applies to the digits alone.
        out.push_back(year < 0 ? '-' : '+');
        append_digits(out, static_cast<std::uint64_t>(year < 0 ? -static_cast<std::int64_t>(year) : year), 4);
    }
    out.push_back('-');
    append_digits(out, static_cast<unsigned>(ymd.month()), 2);
    out.push_back('-');
    append_digits(out, static_cast<unsigned>(ymd.day()), 2);
    out.push_back(separator);
    append_digits(out, static_cast<std::uint64_t>(second_of_day / 3600), 2);
    out.push_back(':');
    append_digits(out, static_cast<std::uint64_t>(second_of_day / 60 % 60), 2);
    out.push_back(':');
    append_digits(out, static_cast<std::uint64_t>(second_of_day % 60), 2);
    return true;
}

void write_fraction(std::string& out, std::uint32_t nanos, FractionDigits digits) {
    // The fixed enumerators have their digit count as value, so the cast gives it directly; `Auto`
    // is replaced below.
    int count = static_cast<int>(digits);
    if (digits == FractionDigits::Auto) {
        // Tested from coarse to fine, since a multiple of 1'000'000 is one of 1'000 too:
        // 250'000'000 must stop at 3 digits, not 6.
        if (nanos == 0) {
            count = 0;
        } else if (nanos % 1'000'000 == 0) {
            count = 3;
        } else if (nanos % 1'000 == 0) {
            count = 6;
        } else {
            count = 9;
        }
    }
    if (count == 0) return;
    std::uint32_t value = nanos;
    // For 5'999'999 and 3 digits, six divisions leave 5, which the padding below writes as ".005".
    for (int i = count; i < 9; ++i) value /= 10;  // truncate to `count` digits
    out.push_back('.');
    append_digits(out, value, count);
}

constexpr std::string_view out_of_range_text = "(date-time out of range)";

}  // namespace

// Both zone forms mean UTC, so `zone` changes the suffix and never the time. An instant out of
// range gets the replacement text alone, without fraction or suffix.
void write_rfc3339(std::string& out, std::int64_t unix_seconds, std::uint32_t nanos, FractionDigits digits,
                   ZoneForm zone) {
    if (!write_date_and_time(out, unix_seconds, 'T')) {
        out.append(out_of_range_text);
        return;
    }
    write_fraction(out, nanos, digits);
    out.append(zone == ZoneForm::Z ? "Z" : "+00:00");
}

void write_datetime_display(std::string& out, std::int64_t unix_seconds, std::uint32_t nanos) {
    if (!write_date_and_time(out, unix_seconds, ' ')) {
        out.append(out_of_range_text);
        return;
    }
    write_fraction(out, nanos, FractionDigits::Auto);
    out.append(" UTC");
}

namespace {

// A cursor over the text. The first failure is kept and later reads do nothing, so a reading
// sequence is checked once at its end.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] DateTimeParseError error() const { return error_; }
    [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
    // False after a failure as well, so an optional part is skipped once something has gone wrong.
    [[nodiscard]] bool next_is(char c) const { return !failed() && !at_end() && text_[pos_] == c; }
    [[nodiscard]] bool next_is_digit() const {
        return !failed() && !at_end() && text_[pos_] >= '0' && text_[pos_] <= '9';
    }
    // Does not check the end itself: call it only after `next_is`, `next_is_digit` or `at_end` has
    // shown that a character is left.
    char take() { return text_[pos_++]; }
    void fail(DateTimeParseError error) {
        if (failed_) return;
        failed_ = true;
        error_ = error;
    }

    // Reads exactly `count` decimal digits.
    int digits(int count) {
        int value = 0;
        for (int i = 0; i < count && !failed(); ++i) {
            if (at_end()) {
                fail(DateTimeParseError::TooShort);
            } else if (!next_is_digit()) {
                fail(DateTimeParseError::Invalid);
            } else {
                value = value * 10 + (take() - '0');
            }
        }
        // After a failure this is only the part read so far; it means nothing until `failed()` has
        // been asked.
        return value;
    }

    // Reads one of the characters in `accepted`.
    char one_of(std::string_view accepted) {
        // The zero character matches no sign, so after a failure the parser does not go on to read
        // an offset.
        if (failed()) return '\0';
        if (at_end()) {
            fail(DateTimeParseError::TooShort);
            return '\0';
        }
        if (accepted.find(text_[pos_]) == std::string_view::npos) {
            fail(DateTimeParseError::Invalid);
            return '\0';
        }
        return take();
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    // Has a meaning only once `failed_` is set.
    DateTimeParseError error_ = DateTimeParseError::Invalid;
    bool failed_ = false;
};

}  // namespace

std::expected<ParsedInstant, DateTimeParseError> parse_rfc3339(std::string_view text) noexcept {
    Reader in(text);
    const int year = in.digits(4);
    in.one_of("-");
    const int month = in.digits(2);
    in.one_of("-");
    const int day = in.digits(2);
    in.one_of("Tt ");
    const int hour = in.digits(2);
    in.one_of(":");
    const int minute = in.digits(2);
    in.one_of(":");
    const int second = in.digits(2);

    std::uint32_t nanos = 0;
    if (in.next_is('.')) {
        in.take();
        int count = 0;
        for (; in.next_is_digit(); ++count) {
            const auto digit = static_cast<std::uint32_t>(in.take() - '0');
            // Keeps `nanos` below 1'000'000'000, within 32 bits, while the cursor still passes
            // over the extra digits to reach the zone.
            if (count < 9) nanos = nanos * 10 + digit;  // digits past the nanosecond are dropped
        }
        // A point needs at least one digit: "05." at the end of the text is too short, "05.Z" is
        // invalid.
        if (count == 0) in.fail(in.at_end() ? DateTimeParseError::TooShort : DateTimeParseError::Invalid);
        // Scales a short fraction to nanoseconds: ".25" has read 25 with `count` 2, and seven
        // steps make it 250'000'000.
        for (int i = count; i < 9; ++i) nanos *= 10;
    }

    // The zone is required, so a text that stops after the seconds or the fraction fails here as
    // too short.
    const char zone = in.one_of("Zz+-");
    int offset_hours = 0;
    int offset_minutes = 0;
    if (zone == '+' || zone == '-') {
        offset_hours = in.digits(2);
        in.one_of(":");
        offset_minutes = in.digits(2);
    }
    if (!in.failed() && !in.at_end()) in.fail(DateTimeParseError::TooLong);
    // Must come before the range checks, which would otherwise judge half-read fields and report
    // the wrong error.
    if (in.failed()) return std::unexpected(in.error());

    const date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                                   date::day{static_cast<unsigned>(day)}};
    // `ok()` rejects month 13 and February 30, as the constructors above take values unchecked.
    // Second 60 passes in any minute, not just where a leap second was inserted.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 60 || offset_hours > 23 || offset_minutes > 59) {
        return std::unexpected(DateTimeParseError::OutOfRange);
    }
    const std::int64_t offset_seconds = (offset_hours * 3600 + offset_minutes * 60) * (zone == '-' ? -1 : 1);
    const std::int64_t days = date::sys_days{ymd}.time_since_epoch().count();
    // The offset is subtracted because local time is ahead of UTC for "+":
    // 2024-01-02T03:04:05+01:00 is day 19'724 plus 11'045 seconds minus 3'600, which is 02:04:05
    // UTC. `days` is 64 bits wide, so the sum is too.
    const std::int64_t seconds = days * seconds_per_day + hour * 3600 + minute * 60 + second - offset_seconds;
    return ParsedInstant{seconds, nanos};
}

}  // namespace detail
}  // namespace platform::text
