#pragma once

// JSON forms of the Python records: the RFC 3339 date-time, the two string-valued field writers
// (`serialize_datetime_as_nanos_string`, `serialize_as_string`) and the text of a whole record, which can
// fail when a field writer meets a value it has no form for.

#include <expected>
#include <optional>
#include <string>

#include "bindings/python/models/utc_time.h"
#include "platform/json/json.h"

namespace bindings::python::models {

// Reports a value a field writer cannot write; the first report of one record text wins.
void report_write_failure(std::string message);
// Takes the failure reported since the last call, if any.
std::optional<std::string> take_write_failure();

// The compact JSON text of a described value, or the first failure a field writer reported.
std::expected<std::string, std::string> json_text_or_failure(const auto& value) {
    take_write_failure();  // nothing left over from an earlier text
    std::string text = platform::json::to_string(value);
    if (auto failure = take_write_failure()) return std::unexpected(std::move(*failure));
    return text;
}

// A date-time as a JSON string of its signed nanosecond count since the Unix epoch ("0", "-500000000").
struct NanosString {
    static void write(platform::json::Output& out, const UtcTime& value);
};

// A float as a JSON string of its shortest positional text ("3", "0.1", "NaN", "inf", "-inf").
struct FloatString {
    static void write(platform::json::Output& out, const double& value);
};

}  // namespace bindings::python::models

// RFC 3339 text in UTC ("2024-01-02T03:04:05.250Z").
template <>
struct platform::json::Writer<bindings::python::models::UtcTime> {
    static void write(Output& out, const bindings::python::models::UtcTime& value) {
        out.string(bindings::python::models::format_rfc3339(value));
    }
};
