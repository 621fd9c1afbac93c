/*
 * Builds the texts of JSON reading errors and works out where in the source they happened. The
 * factory functions compose a full message and, where the message quotes input, a second summary
 * that leaves the quoted text out. What was found is captured in an Unexpected, which can describe
 * itself with or without its value. The position comes in two steps: anchor records a node of the
 * parsed document, and resolve later turns that node into a line and column by scanning the
 * source. The display functions then join either text with the position.
 */
#include "platform/json/error.h"

#include <charconv>
#include <utility>

#include "platform/json/value.h"
#include "platform/text/debug.h"
#include "platform/text/float.h"

namespace platform::json {

namespace {

// The longest 64-bit integers, 18446744073709551615 and -9223372036854775808, take 20 characters,
// so 24 bytes always suffice and ec needs no check. to_chars writes no terminating zero, which is
// why the end pointer bounds the append.
void append_integer(std::string& out, auto value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void append_quoted(std::string& out, std::string_view name) {
    out.push_back('`');
    out.append(name);
    out.push_back('`');
}

}  // namespace

// "unknown variant `x`, expected one of `a`, `b`" and the like; `none` when nothing is expected.
Error Error::unknown(std::string_view what, std::string_view text, std::span<const std::string_view> expected,
                     std::string_view none) {
    // The tail is built once and shared, so message and summary differ only in the quoted text.
    // For the field `x` with `a` and `b` expected, the message is "unknown field `x`, expected `a`
    // or `b`" and the summary "unknown field, expected `a` or `b`".
    std::string tail;
    // Tested here because append_one_of would write a bare "one of " for an empty list.
    if (expected.empty()) {
        tail.append(none);
    } else {
        tail.append("expected ");
        append_one_of(tail, expected);
    }
    std::string message(what);
    message.append(" `");
    message.append(text);
    message.append("`, ");
    message.append(tail);
    std::string summary(what);
    summary.append(", ");
    summary.append(tail);
    return Error(std::move(message), std::move(summary));
}

// Sets just the payload that belongs to the kind; the other payload fields keep their defaults, so
// describe must pick the field by kind_.
Unexpected Unexpected::signed_integer(std::int64_t v) {
    Unexpected u(Kind::signed_integer);
    u.signed_ = v;
    return u;
}

Unexpected Unexpected::unsigned_integer(std::uint64_t v) {
    Unexpected u(Kind::unsigned_integer);
    u.unsigned_ = v;
    return u;
}

Unexpected Unexpected::floating(double v) {
    Unexpected u(Kind::floating);
    u.floating_ = v;
    return u;
}

// Keeps a view, not a copy: the characters must outlive the Unexpected. The error factories copy
// them into their own strings, so the finished Error doesn't depend on them.
Unexpected Unexpected::string(std::string_view v) {
    Unexpected u(Kind::string);
    u.text_ = v;
    return u;
}

Unexpected Unexpected::other(std::string_view text) {
    Unexpected u(Kind::other);
    u.text_ = text;
    return u;
}

// Maps a parsed value to its description. Both integer kinds stay apart so that values above the
// signed range print correctly, though both read as "integer" in the text.
Unexpected Unexpected::of(const ValueRef& value) {
    switch (value.kind()) {
        case json::Kind::null: return null();
        case json::Kind::boolean: return boolean(value.as_bool());
        case json::Kind::int64: return signed_integer(value.as_int64());
        case json::Kind::uint64: return unsigned_integer(value.as_uint64());
        case json::Kind::float64: return floating(value.as_double());
        case json::Kind::string: return string(value.as_string());
        case json::Kind::array: return sequence();
        case json::Kind::object: return map();
    }
    return null();
}

// Writes the found value itself, so the result can contain input text. Strings go through
// write_str_debug, which adds the quotes, while the text of `other` is appended as it stands.
void Unexpected::describe(std::string& out) const {
    switch (kind_) {
        case Kind::boolean: out.append(boolean_ ? "boolean `true`" : "boolean `false`"); break;
        case Kind::signed_integer:
            out.append("integer `");
            append_integer(out, signed_);
            out.push_back('`');
            break;
        case Kind::unsigned_integer:
            out.append("integer `");
            append_integer(out, unsigned_);
            out.push_back('`');
            break;
        case Kind::floating:
            out.append("floating point `");
            text::write_float_json(out, floating_);
            out.push_back('`');
            break;
        case Kind::string:
            out.append("string ");
            text::write_str_debug(out, text_);
            break;
        case Kind::null: out.append("null"); break;
        case Kind::sequence: out.append("sequence"); break;
        case Kind::map: out.append("map"); break;
        case Kind::unit_variant: out.append("unit variant"); break;
        case Kind::newtype_variant: out.append("newtype variant"); break;
        case Kind::tuple_variant: out.append("tuple variant"); break;
        case Kind::struct_variant: out.append("struct variant"); break;
        case Kind::other: out.append(text_); break;
    }
}

// The counterpart of describe for summaries. Here `other` becomes the plain word "value", since
// its text may come from the input. A new kind that carries a value needs its own case, or the
// default would print that value.
void Unexpected::describe_kind(std::string& out) const {
    switch (kind_) {
        case Kind::boolean: out.append("boolean"); break;
        case Kind::signed_integer:
        case Kind::unsigned_integer: out.append("integer"); break;
        case Kind::floating: out.append("floating point"); break;
        case Kind::string: out.append("string"); break;
        case Kind::other: out.append("value"); break;
        default: describe(out); break;  // null, sequence, map, variants: no value to show
    }
}

// The wording depends on the count: one name stands alone, two are joined by "or", and three give
// "one of `a`, `b`, `c`".
void append_one_of(std::string& out, std::span<const std::string_view> names) {
    if (names.size() == 1) {
        append_quoted(out, names[0]);
    } else if (names.size() == 2) {
        append_quoted(out, names[0]);
        out.append(" or ");
        append_quoted(out, names[1]);
    } else {
        out.append("one of ");
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i != 0) out.append(", ");
            append_quoted(out, names[i]);
        }
    }
}

// Built without a summary, so display_without_input shows this text whole, key included.
Error Error::missing_field(std::string_view key) {
    std::string message("missing field `");
    message.append(key);
    message.push_back('`');
    return Error(std::move(message));
}

Error Error::duplicate_field(std::string_view key) {
    std::string message("duplicate field `");
    message.append(key);
    message.push_back('`');
    return Error(std::move(message));
}

Error Error::unknown_field(std::string_view key, std::span<const std::string_view> expected) {
    return unknown("unknown field", key, expected, "there are no fields");
}

Error Error::unknown_variant(std::string_view text, std::span<const std::string_view> expected) {
    return unknown("unknown variant", text, expected, "there are no variants");
}

namespace {

// "<what>: <found>, expected <expected>", with and without the found value.
std::pair<std::string, std::string> found_texts(std::string_view what, const Unexpected& found,
                                                std::string_view expected) {
    // Both texts start alike and get the same ending; only the middle differs. A string "abc"
    // where f64 was expected gives `invalid type: string "abc", expected f64` as the message and
    // `invalid type: string, expected f64` as the summary.
    std::string message(what);
    std::string summary(what);
    found.describe(message);
    found.describe_kind(summary);
    for (std::string* text : {&message, &summary}) {
        text->append(", expected ");
        text->append(expected);
    }
    return {std::move(message), std::move(summary)};
}

}  // namespace

Error Error::invalid_type(const Unexpected& found, std::string_view expected) {
    auto [message, summary] = found_texts("invalid type: ", found, expected);
    return Error(std::move(message), std::move(summary));
}

Error Error::invalid_value(const Unexpected& found, std::string_view expected) {
    auto [message, summary] = found_texts("invalid value: ", found, expected);
    return Error(std::move(message), std::move(summary));
}

Error Error::invalid_length(std::size_t length, std::string_view expected) {
    std::string message("invalid length ");
    append_integer(message, length);
    message.append(", expected ");
    message.append(expected);
    return Error(std::move(message));
}

Error Error::untagged_no_match(std::string_view enum_name) {
    std::string message("data did not match any variant of untagged enum ");
    message.append(enum_name);
    return Error(std::move(message));
}

// The first caller wins: once an anchor or a line is set, later calls change nothing, so an
// enclosing reader can call this without losing a more precise position. The node pointer is
// borrowed, so the document must stay alive until resolve has run.
Error& Error::anchor(Anchor kind, const ValueRef& value, Point point) {
    if (anchor_ == Anchor::none && line_ == 0) {
        anchor_ = kind;
        node_ = value.node();
        point_ = point;
    }
    return *this;
}

// Relies on a value's nodes lying side by side, the value first and its descendants after it, with
// subtree counting them all. A value at index 4 with a subtree of 3 covers nodes 4, 5 and 6. Ask
// before resolve, which clears the node and makes the answer false.
bool Error::lies_within(const ValueRef& value) const {
    if (node_ == nullptr || !value.valid()) return false;
    const detail::Node* first = value.node();
    return node_ >= first && node_ < first + first->subtree;
}

void Error::resolve(const Document& document) {
    if (line_ != 0 || anchor_ == Anchor::none || node_ == nullptr) return;
    const ValueRef value(node_);
    // A node of another document leaves the anchor untouched, so a later call with the right
    // document can still resolve it.
    if (!document.contains(value)) return;
    const std::string_view source = document.source();
    const Document::Span span = document.span(value);
    std::size_t index = point_ == Point::begin ? span.begin : point_ == Point::end ? span.end : span.key_end;
    // Keeps every later access to the source in bounds, whatever point was chosen.
    index = std::min(index, source.size());
    auto skip_blank = [&] {
        while (index < source.size() &&
               (source[index] == ' ' || source[index] == '\n' || source[index] == '\t' || source[index] == '\r'))
            ++index;
    };
    switch (anchor_) {
        case Anchor::none:
        case Anchor::at: break;
        // The column counts the characters before index, so stepping over the character being
        // looked at makes the column its own.
        case Anchor::peek: index = std::min(index + 1, source.size()); break;
        case Anchor::after_gap:
            // In `{"a":1 }` an index of 6 skips the blank, takes the brace at 7 and ends at 8,
            // which gives column 8.
            skip_blank();
            if (index < source.size() && source[index] == '}') ++index;
            break;
        case Anchor::after_item:
            // In `[1, 2]` an index of 2 takes the comma, skips the blank and ends at 4, just
            // before the next element. A closing bracket is taken instead of a comma, and nothing
            // after it is skipped.
            skip_blank();
            if (index < source.size() && source[index] == ']') {
                ++index;
            } else if (index < source.size() && source[index] == ',') {
                ++index;
                skip_blank();
            }
            break;
    }
    // Line counted from 1; column = characters of that line up to `index`.
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (source[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    // The line is at least 1 from here on, which marks the position as known and turns further
    // calls of anchor and resolve into no-ops.
    line_ = line;
    column_ = column;
    anchor_ = Anchor::none;
    // Dropping the pointer lets the error outlive the document.
    node_ = nullptr;
}

void Error::write_display(std::string& out) const {
    out.append(message_);
    if (line_ != 0) {
        out.append(" at line ");
        append_integer(out, line_);
        out.append(" column ");
        append_integer(out, column_);
    }
}

std::string Error::display() const {
    std::string out;
    write_display(out);
    return out;
}

std::string Error::display_without_input() const {
    if (summary_.empty()) return display();
    // The summary becomes the message of a temporary error that has no summary of its own. With
    // the position copied over, display adds the same line and column as for the full text.
    Error shown(summary_);
    shown.line_ = line_;
    shown.column_ = column_;
    return shown.display();
}

}  // namespace platform::json
