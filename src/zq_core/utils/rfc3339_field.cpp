/*
 * Converts a date and time field between JSON text and a UTC instant, turning a wrong JSON type or
 * a failed parse into a returned error.
 */
#include "zq_core/utils/rfc3339_field.h"

#include <string>

#include "platform/json/read.h"

namespace zq_core::utils {

namespace json = platform::json;

json::Result Rfc3339Utc::read(json::ValueRef value, platform::text::UtcTime& out) {
    if (!value.is_string()) {
        return std::unexpected(json::detail::type_error(value, "an RFC 3339 formatted date and time string"));
    }
    auto parsed = platform::text::parse_rfc3339<std::chrono::nanoseconds>(value.as_string());
    if (!parsed) return std::unexpected(json::Error::custom(std::string(platform::text::text(parsed.error()))));
    // Reached only after a successful parse, so a failed read leaves the caller's value as it was.
    out = *parsed;
    return {};
}

void Rfc3339Utc::write(json::Output& out, const platform::text::UtcTime& value) {
    out.string(platform::text::format_rfc3339(value));
}

}  // namespace zq_core::utils
