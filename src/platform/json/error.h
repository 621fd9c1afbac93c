#pragma once

// Reading errors of the JSON layer. The message texts follow the forms the system has always shown
// ("missing field `x`", "unknown variant `y`, expected one of `A`, `B`", "invalid type: string \"abc\", expected
// f64", ...); the display form appends " at line L column C" when the position is known.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace platform::json {

class ValueRef;
class Document;
namespace detail {
struct Node;
}

// What was found where something else was expected, as the error texts describe it:
// `string "abc"`, "integer `5`", "floating point `1.5`", "boolean `true`", "null", "sequence", "map",
// "unit variant", "struct variant", ...
class Unexpected {
public:
    enum class Kind : std::uint8_t {
        boolean,
        signed_integer,
        unsigned_integer,
        floating,
        string,
        null,
        sequence,
        map,
        unit_variant,
        newtype_variant,
        tuple_variant,
        struct_variant,
        other,
    };

    static Unexpected of(const ValueRef& value);
    static Unexpected boolean(bool v) { return Unexpected(Kind::boolean).with_bool(v); }
    static Unexpected signed_integer(std::int64_t v);
    static Unexpected unsigned_integer(std::uint64_t v);
    static Unexpected floating(double v);
    static Unexpected string(std::string_view v);
    static Unexpected null() { return Unexpected(Kind::null); }
    static Unexpected sequence() { return Unexpected(Kind::sequence); }
    static Unexpected map() { return Unexpected(Kind::map); }
    static Unexpected unit_variant() { return Unexpected(Kind::unit_variant); }
    static Unexpected newtype_variant() { return Unexpected(Kind::newtype_variant); }
    static Unexpected tuple_variant() { return Unexpected(Kind::tuple_variant); }
    static Unexpected struct_variant() { return Unexpected(Kind::struct_variant); }
    static Unexpected other(std::string_view text);

    // Appends the description ("string \"abc\"", "integer `5`", ...).
    void describe(std::string& out) const;
    // Appends the kind alone, without the value ("string", "integer", ...).
    void describe_kind(std::string& out) const;

private:
    explicit Unexpected(Kind kind) : kind_(kind) {}
    Unexpected& with_bool(bool v) {
        boolean_ = v;
        return *this;
    }

    Kind kind_;
    bool boolean_ = false;
    std::int64_t signed_ = 0;
    std::uint64_t unsigned_ = 0;
    double floating_ = 0;
    std::string_view text_;
};

// A reading, parsing or writing error. `message()` is the bare text; the display form adds the position.
class Error {
public:
    // Where the position of an error comes from. Readers record a byte offset into the parsed text; the
    // top-level entry points turn it into a line and column once the error leaves the reader.
    enum class Anchor : std::uint8_t {
        none,        // no position yet: the enclosing record or list supplies one
        at,          // the reader had consumed the text up to `offset` (column of the last character read)
        peek,        // the reader was looking at the character at `offset` (that character's column)
        after_gap,   // after `offset` and the white space following it (a record's member ends there)
        after_item,  // after `offset`, white space, an optional ',' and white space (a list element ends there)
    };

    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    // The texts of the reading errors.
    static Error custom(std::string message) { return Error(std::move(message), "invalid value"); }
    static Error missing_field(std::string_view key);
    static Error duplicate_field(std::string_view key);
    static Error unknown_field(std::string_view key, std::span<const std::string_view> expected);
    static Error unknown_variant(std::string_view text, std::span<const std::string_view> expected);
    static Error invalid_type(const Unexpected& found, std::string_view expected);
    static Error invalid_value(const Unexpected& found, std::string_view expected);
    static Error invalid_length(std::size_t length, std::string_view expected);
    static Error untagged_no_match(std::string_view enum_name);  // "data did not match any variant of untagged enum X"

    const std::string& message() const { return message_; }
    std::size_t line() const { return line_; }
    std::size_t column() const { return column_; }
    bool has_position() const { return line_ != 0; }

    // Sets the position directly (line and column counted from 1 and 0/1 as the texts show them).
    Error& with_position(std::size_t line, std::size_t column) {
        line_ = line;
        column_ = column;
        anchor_ = Anchor::none;
        return *this;
    }

    // Which point of a value an anchor refers to.
    enum class Point : std::uint8_t { begin, end, key_end };

    // Reader-side position bookkeeping: keeps the first anchor set. Positions are worked out only when the
    // error leaves the reader (`resolve`), so reading that succeeds never pays for them.
    Error& anchor(Anchor kind, const ValueRef& value, Point point);
    Anchor anchor_kind() const { return anchor_; }
    bool anchored() const { return anchor_ != Anchor::none || line_ != 0; }

    // Turns the recorded anchor into a line and column in the text `document` was parsed from. Does nothing
    // when the error has no anchor or the anchor lies in another document.
    void resolve(const Document& document);

    // Whether the error was anchored at `value` or inside it (one of its elements or members, at any depth).
    bool lies_within(const ValueRef& value) const;

    // The display form: message, then " at line L column C" when the position is known.
    std::string display() const;
    void write_display(std::string& out) const;

    // The display form without any text of the input, for documents that hold secrets: an error that quotes
    // the input (a value, an unknown key or variant, a reader's own text) says only what kind of thing it
    // found: "invalid type: integer, expected a string at line 3 column 20".
    std::string display_without_input() const;

    friend bool operator==(const Error& a, const Error& b) {
        return a.message_ == b.message_ && a.line_ == b.line_ && a.column_ == b.column_;
    }

private:
    Error(std::string message, std::string summary) : message_(std::move(message)), summary_(std::move(summary)) {}
    static Error unknown(std::string_view what, std::string_view text, std::span<const std::string_view> expected,
                         std::string_view none);

    std::string message_;
    std::string summary_;  // the message without input text; empty when the message quotes none
    std::size_t line_ = 0;
    std::size_t column_ = 0;
    Anchor anchor_ = Anchor::none;
    Point point_ = Point::end;
    const detail::Node* node_ = nullptr;
};

using Result = std::expected<void, Error>;
template <class T>
using Expected = std::expected<T, Error>;

// Message helpers shared with the parser and the readers.
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"; empty lists give `empty_text`.
void append_one_of(std::string& out, std::span<const std::string_view> names);

}  // namespace platform::json
