/*
 * Builds JSON text by appending to the caller's string, keeping the punctuation between values in
 * one place. Scalars, keys and container openings first go through before_value, which uses a
 * stack of flags, one per open container, to decide on a comma and a new line. In streaming form
 * the same step hands over and empties the buffer, so the string may hold only the latest piece
 * until flush.
 */
#include "platform/json/write.h"

#include <charconv>

#include "platform/text/float.h"

namespace platform::json {

void write_escaped_string(std::string& out, std::string_view value) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the pending run of characters that need no escape
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and get taken for
        // control characters.
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Copies the plain run before this character. For a"b, this appends a at index 1 and moves
        // the run to 2; the append after the loop adds b.
        out.append(value.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default: {
                const char escape[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.append(escape, 6);
            }
        }
    }
    out.append(value.data() + run, value.size() - run);
    out.push_back('"');
}

void Output::newline_indent() {
    out_.push_back('\n');
    // Depth is the number of open containers, so the end methods pop first to line up the closing
    // bracket with its opener's line.
    out_.append(empty_.size() * 2, ' ');
}

void Output::drain() {
    drain_(out_);
    out_.clear();
}

void Output::flush() {
    if (drain_ && !out_.empty()) drain();
}

void Output::before_value() {
    // Draining loses no state: comma and key decisions rest on the flags, not on the text already
    // written.
    if (drain_ && out_.size() >= threshold_) drain();
    // The value after a key belongs on the key's line, and key() has already dealt with the comma.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_.push_back(',');
    empty_.back() = false;
    if (pretty_) newline_indent();
}

void Output::null() {
    before_value();
    out_.append("null");
}

void Output::boolean(bool value) {
    before_value();
    out_.append(value ? "true" : "false");
}

void Output::integer(std::int64_t value) {
    before_value();
    // Both 64-bit extremes take 20 characters, sign included, so the conversion can't run out of
    // room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, end);
}

void Output::integer(std::uint64_t value) {
    before_value();
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, end);
}

void Output::number(double value) {
    before_value();
    text::write_float_json(out_, value);
}

void Output::string(std::string_view value) {
    before_value();
    write_escaped_string(out_, value);
}

void Output::raw(std::string_view json_text) {
    before_value();
    out_.append(json_text);
}

void Output::begin_object() {
    before_value();
    out_.push_back('{');
    empty_.push_back(true);
}

void Output::key(std::string_view key) {
    before_value();
    write_escaped_string(out_, key);
    out_.append(pretty_ ? ": " : ":");
    after_key_ = true;
}

void Output::end_object() {
    const bool was_empty = empty_.back();
    empty_.pop_back();
    if (pretty_ && !was_empty) newline_indent();
    out_.push_back('}');
}

void Output::begin_array() {
    before_value();
    out_.push_back('[');
    empty_.push_back(true);
}

void Output::end_array() {
    const bool was_empty = empty_.back();
    empty_.pop_back();
    if (pretty_ && !was_empty) newline_indent();
    out_.push_back(']');
}

}  // namespace platform::json
