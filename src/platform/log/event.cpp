/*
 * Renders a message and its fields as one text, appended to what the caller's string already
 * holds.
 */
#include "platform/log/event.h"

namespace platform::log {

void render_text(std::string& out, std::string_view message, std::span<const Field> fields) {
    out.append(message);
    // With an empty message nothing precedes the first field, so it gets no space.
    bool first = message.empty();
    for (const Field& field : fields) {
        if (!first) out.push_back(' ');
        first = false;
        out.append(field.name);
        out.push_back('=');
        out.append(field.value);
    }
}

std::string Event::text() const {
    std::string out;
    render_text(out, message, fields);
    return out;
}

}  // namespace platform::log
