#pragma once
// A date and time field kept as RFC 3339 text in JSON: read from a string with any offset and converted to UTC,
// written in UTC with "Z" and a fraction of a second only when there is one (3, 6 or 9 digits). Numbers are
// refused. A field codec for record descriptions:
//
//     json::field(&Info::delivery_time, "delivery_time").with<Rfc3339Utc>()

#include "platform/json/error.h"
#include "platform/json/value.h"
#include "platform/json/write.h"
#include "platform/text/datetime.h"

namespace zq_core::utils {

struct Rfc3339Utc {
    // Errors: the invalid-type error "expected an RFC 3339 formatted date and time string", or the parser's
    // text ("input contains invalid characters", "premature end of input", ...).
    static platform::json::Result read(platform::json::ValueRef value, platform::text::UtcTime& out);
    static void write(platform::json::Output& out, const platform::text::UtcTime& value);
};

}  // namespace zq_core::utils
