/*
 * Implements the string-valued field writers and the per-thread slot through which a writer
 * reports a failure to json_text_or_failure.
 */
#include "bindings/python/models/json_forms.h"

#include "platform/text/float.h"

namespace bindings::python::models {

namespace {
thread_local std::optional<std::string> pending_write_failure;
}

std::optional<std::string> take_write_failure() {
    std::optional<std::string> failure = std::move(pending_write_failure);
    // Moving from an optional leaves it engaged, so without the reset the next call would report a
    // stale failure.
    pending_write_failure.reset();
    return failure;
}

void report_write_failure(std::string message) {
    if (!pending_write_failure) pending_write_failure = std::move(message);
}

void NanosString::write(platform::json::Output& out, const UtcTime& value) {
    auto count = value.nanos_since_epoch();
    if (!count) {
        report_write_failure(count.error());
        // Null keeps the output well formed, although the caller discards the text.
        out.null();
        return;
    }
    out.string(std::to_string(*count));
}

void FloatString::write(platform::json::Output& out, const double& value) {
    out.string(platform::text::float_display(value));
}

}  // namespace bindings::python::models
