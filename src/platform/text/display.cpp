#include "platform/text/display.h"

#include "platform/text/utf8.h"

namespace platform::text {

void Display<char32_t>::write(std::string& out, char32_t value) { append_utf8(out, value); }

}  // namespace platform::text
