/*
 * Holds the shared parts of the debug builders, the integer output and the escaping of quoted
 * text. A builder's begin call writes the opening or separator and returns a position in the
 * string; the value is then appended, and the end call finishes the entry from that position. In
 * the pretty form the end call indents everything since the position, so a nested value, already
 * laid out by its own builder, moves in one more level. The finish call writes the closing
 * bracket, so a chain without it leaves the text open.
 */
#include "platform/text/debug.h"

#include <charconv>

#include "platform/text/unicode.h"
#include "platform/text/utf8.h"

namespace platform::text {

namespace detail {

namespace {
template <class T>
void append_decimal(std::string& out, T value) {
    // The longest 64-bit value, the lowest signed one, takes 20 characters, so the conversion
    // cannot run out of room. `to_chars` writes no terminating zero; the end comes from
    // `result.ptr`.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}
}  // namespace

void write_signed(std::string& out, long long value) { append_decimal(out, value); }
void write_unsigned(std::string& out, unsigned long long value) { append_decimal(out, value); }

// Turns "a\nb" after `mark` into "    a\n    b". The text before `mark` is left alone.
void indent_from(std::string& out, std::size_t mark) {
    std::size_t breaks = 0;
    for (std::size_t i = mark; i < out.size(); ++i) {
        if (out[i] == '\n') ++breaks;
    }
    // Text on a single line needs one insertion and no second string.
    if (breaks == 0) {
        out.insert(mark, "    ");
        return;
    }
    std::string indented;
    indented.reserve(out.size() - mark + 4 * (breaks + 1));
    indented.append("    ");
    for (std::size_t i = mark; i < out.size(); ++i) {
        indented.push_back(out[i]);
        if (out[i] == '\n') indented.append("    ");
    }
    out.resize(mark);
    out.append(indented);
}

std::size_t DebugSequence::begin_entry() {
    if (pretty_) {
        // Only the first entry breaks the line after the bracket; later ones follow the ",\n" of
        // `end_entry`. An empty sequence thus stays "[]" in both forms.
        if (!has_entries_) out_.push_back('\n');
    } else if (has_entries_) {
        out_.append(", ");
    }
    has_entries_ = true;
    // Taken after the separator, so that `end_entry` indents the entry and not the line break
    // before it.
    return out_.size();
}

void DebugSequence::end_entry(std::size_t mark) {
    if (pretty_) {
        indent_from(out_, mark);
        out_.append(",\n");
    }
}

// In the pretty form the last entry has ended its line, so the bracket stands on its own: "[\n
// 1,\n]".
void DebugSequence::finish() { out_.push_back(close_); }

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------
// DebugStruct

std::size_t DebugStruct::begin_field(std::string_view name) {
    if (pretty_) {
        // The brace waits for the first field, which is how a record without fields prints as its
        // bare name.
        if (!has_fields_) out_.append(" {\n");
    } else {
        out_.append(has_fields_ ? ", " : " { ");
    }
    has_fields_ = true;
    // Taken before the name, so the name is indented together with its value.
    const std::size_t mark = out_.size();
    out_.append(name);
    out_.append(": ");
    return mark;
}

void DebugStruct::end_field(std::size_t mark) {
    if (pretty_) {
        detail::indent_from(out_, mark);
        out_.append(",\n");
    }
}

void DebugStruct::finish() {
    if (!has_fields_) return;
    out_.append(pretty_ ? "}" : " }");
}

void DebugStruct::finish_non_exhaustive() {
    if (!has_fields_) {
        out_.append(" { .. }");
    } else if (pretty_) {
        // This line does not pass through `indent_from`, so it brings its own four blanks; an
        // enclosing builder indents it further.
        out_.append("    ..\n}");
    } else {
        out_.append(", .. }");
    }
}

// ---------------------------------------------------------------------------------------------------------
// DebugTuple

std::size_t DebugTuple::begin_field() {
    if (pretty_) {
        if (fields_ == 0) out_.append("(\n");
    } else {
        out_.append(fields_ == 0 ? "(" : ", ");
    }
    // A count instead of a flag, because `finish` must tell one field from several.
    ++fields_;
    return out_.size();
}

void DebugTuple::end_field(std::size_t mark) {
    if (pretty_) {
        detail::indent_from(out_, mark);
        out_.append(",\n");
    }
}

void DebugTuple::finish() {
    if (fields_ == 0) return;
    // Sets a one-element tuple "(1,)" apart from a value in parentheses. The pretty form already
    // has a comma after each field.
    if (fields_ == 1 && empty_name_ && !pretty_) out_.push_back(',');
    out_.push_back(')');
}

// ---------------------------------------------------------------------------------------------------------
// DebugMap

std::size_t DebugMap::begin_entry() {
    if (pretty_) {
        if (!has_entries_) out_.push_back('\n');
    } else if (has_entries_) {
        out_.append(", ");
    }
    has_entries_ = true;
    // One mark covers key and value, so the further lines of a multi-line value are indented with
    // its key.
    return out_.size();
}

void DebugMap::end_entry(std::size_t mark) {
    if (pretty_) {
        detail::indent_from(out_, mark);
        out_.append(",\n");
    }
}

void DebugMap::finish() { out_.push_back('}'); }

// ---------------------------------------------------------------------------------------------------------
// Escaping

namespace {

constexpr char kHex[] = "0123456789abcdef";

void write_unicode_escape(std::string& out, char32_t c) {
    out.append("\\u{");
    char buffer[8];
    int length = 0;
    auto value = static_cast<std::uint32_t>(c);
    do {
        buffer[length++] = kHex[value & 0xf];
        value >>= 4;
    } while (value != 0);
    while (length > 0) out.push_back(buffer[--length]);
    out.push_back('}');
}

// Writes one character of a quoted debug form; `quote` is the quote character that needs a backslash.
void write_escaped_char(std::string& out, char32_t c, char quote) {
    switch (c) {
        case U'\0': out.append("\\0"); return;
        case U'\t': out.append("\\t"); return;
        case U'\r': out.append("\\r"); return;
        case U'\n': out.append("\\n"); return;
        case U'\\': out.append("\\\\"); return;
        default: break;
    }
    // Only the surrounding kind of quote is escaped: an apostrophe inside "..." stays as it is.
    if (c == static_cast<char32_t>(quote)) {
        out.push_back('\\');
        out.push_back(quote);
    } else if (needs_unicode_escape(c)) {
        write_unicode_escape(out, c);
    } else {
        append_utf8(out, c);
    }
}

// Bytes that `write_str_debug` may copy unchanged. The double quote and backslash are left out
// because they need an escape there.
bool plain_ascii(unsigned char byte) { return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\'; }

}  // namespace

void write_str_debug(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of plain ASCII are copied in one go.
        std::size_t run = i;
        while (run < text.size() && plain_ascii(static_cast<unsigned char>(text[run]))) ++run;
        if (run > i) {
            out.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        // The text is not empty here, and the loop advances only by `decoded.length`, so it relies
        // on that being at least 1 even for invalid bytes.
        const Utf8Decoded decoded = decode_utf8(text.substr(i));
        write_escaped_char(out, decoded.code_point, '"');
        i += decoded.length;
    }
    out.push_back('"');
}

std::string escaped(std::string_view text) {
    std::string out;
    write_str_debug(out, text);
    // The quotes are always written, so the length is at least 2 and empty text gives an empty
    // result. A double quote inside the text keeps its backslash.
    return out.substr(1, out.size() - 2);
}

void write_char_debug(std::string& out, char32_t c) {
    out.push_back('\'');
    // Surrogates and values above 0x10ffff have no UTF-8 encoding, so they are replaced before
    // anything tries to append them.
    if (static_cast<std::uint32_t>(c) > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) c = kReplacementCharacter;
    write_escaped_char(out, c, '\'');
    out.push_back('\'');
}

void write_bytes_debug(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size() + 3);
    out.append("b\"");
    for (const char ch : bytes) {
        // Where char is signed, a byte such as 0xff would be negative and `byte >> 4` would index
        // outside `kHex`.
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            case '\\': out.append("\\\\"); break;
            case '"': out.append("\\\""); break;
            case '\0': out.append("\\0"); break;
            default:
                if (byte >= 0x20 && byte < 0x7f) {
                    out.push_back(ch);
                } else {
                    out.append("\\x");
                    // Always two digits, so byte 7 is \x07 and a digit that follows it cannot be
                    // read as part of the escape.
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 0xf]);
                }
        }
    }
    out.push_back('"');
}

}  // namespace platform::text
