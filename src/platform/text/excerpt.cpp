#include "platform/text/excerpt.h"

#include "platform/text/debug.h"

namespace platform::text {

namespace {

void append_more(std::string& out, std::size_t more) {
    out.append(" ... (");
    out.append(std::to_string(more));
    out.append(" more bytes)");
}

}  // namespace

std::string excerpt(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t cut = limit;
    // Back off continuation bytes (10xxxxxx) so that a multi-byte character is kept whole or not at all.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out(text.substr(0, cut));
    append_more(out, text.size() - cut);
    return out;
}

void write_bytes_excerpt_debug(std::string& out, std::string_view bytes, std::size_t limit) {
    write_bytes_debug(out, bytes.substr(0, limit));
    if (bytes.size() > limit) append_more(out, bytes.size() - limit);
}

}  // namespace platform::text
