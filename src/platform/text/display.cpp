#include "platform/text/display.h"

#include <fmt/format.h>  // formatter<string_view>::format is defined here, not in core.h

#include "platform/text/utf8.h"

namespace platform::text {

void Display<char32_t>::write(std::string& out, char32_t value) { append_utf8(out, value); }

fmt::format_context::iterator detail::TextFormatter::write_text(std::string_view text, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(text, ctx);
}

}  // namespace platform::text
