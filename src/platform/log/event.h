#pragma once

// One finished log event as sinks receive it.
//
// Rendered text (`Event::text()`): the message, then each field as ` name=value`, where value is the
// field's debug form, so text fields appear quoted and escaped:
//     Order rejected order_id="abc-1" qty=0.5 side=Buy
// With an empty message the text starts directly with the first field.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/level.h"

namespace platform::log {

struct Field {
    std::string name;
    std::string value;  // already rendered (debug form unless the emitter chose the display form)
    friend bool operator==(const Field&, const Field&) = default;
};

struct SourceLocation {
    const char* file = "";
    std::uint32_t line = 0;
};

// The views and references in an event are valid only during the sink call; a sink that keeps
// anything copies it.
struct Event {
    Level level = Level::Info;
    std::string_view target;
    std::string_view message;
    std::span<const Field> fields;
    std::chrono::system_clock::time_point time;
    SourceLocation location;

    // The message followed by the rendered fields (format above).
    [[nodiscard]] std::string text() const;
};

// Appends the rendered text of (message, fields) to `out`.
void render_text(std::string& out, std::string_view message, std::span<const Field> fields);

}  // namespace platform::log
