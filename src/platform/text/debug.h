#pragma once

// Debug form of values: the one implementation of the structured texts the system prints for records,
// optionals, lists, maps, tuples, quoted text and numbers ("Name { x: 1, y: \"a\" }", "Some(1)", "[1, 2]").
//
// A type gets a debug form by specializing `Debug`:
//
//     template <> struct platform::text::Debug<Point> {
//         static void write(std::string& out, const Point& p) {
//             DebugStruct(out, "Point").field("x", p.x).field("y", p.y).finish();
//         }
//     };
//
// Constrained partial specializations (`template <Concept T> struct Debug<T>`) work as well. Everything
// appends to the caller's string. The alternate ("pretty") form, one entry per line with four-space indents
// and trailing commas, comes from `write_debug_pretty`; the builders below produce it on their own, so a
// specialization built from them needs nothing extra.
//
// This header is kept light (it is in most files): it has the forms of scalars, text, optionals, expected
// values, vectors and pairs. The forms of the other standard containers, tuples, owning pointers and durations
// are in platform/text/debug_containers.h.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/text/float.h"

namespace platform::text {

template <class T>
struct Debug;

template <class T>
concept HasDebug = requires(std::string& out, const T& value) {
    Debug<T>::write(out, value);
};

template <class T>
void write_debug(std::string& out, const T& value) {
    Debug<std::remove_cvref_t<T>>::write(out, value);
}

template <class T>
std::string debug(const T& value) {
    std::string out;
    write_debug(out, value);
    return out;
}

namespace detail {
// Whether the debug form being written is the alternate (pretty) one. Set for the duration of a
// `write_debug_pretty` call on this thread; the builders read it.
inline thread_local bool debug_alternate = false;

// Indents the text appended since `mark` by four blanks, at its start and after each line break.
void indent_from(std::string& out, std::size_t mark);
}  // namespace detail

inline bool debug_alternate() noexcept { return detail::debug_alternate; }

template <class T>
void write_debug_pretty(std::string& out, const T& value) {
    const bool previous = detail::debug_alternate;
    detail::debug_alternate = true;
    struct Restore {
        bool previous;
        ~Restore() { detail::debug_alternate = previous; }
    } restore{previous};
    write_debug(out, value);
}

template <class T>
std::string debug_pretty(const T& value) {
    std::string out;
    write_debug_pretty(out, value);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Text escaping

// Quoted text as a debug form: "..." with \" \\ \n \r \t \0 escaped, other control and invisible characters
// as \u{hex}, printable non-ASCII kept. Bytes that are not valid UTF-8 are shown as U+FFFD.
void write_str_debug(std::string& out, std::string_view text);

// The text escaped as its debug form is, without the quotes: a line break and every other control character is
// written as an escape, so text from outside cannot start a line of its own in a log line.
std::string escaped(std::string_view text);

// One character in single quotes, escaped like text but with \' instead of \".
void write_char_debug(std::string& out, char32_t c);

// A byte string: b"..." with \n \r \t \\ \" \0 escaped, printable ASCII kept and every other byte as \xhh.
void write_bytes_debug(std::string& out, std::string_view bytes);

// Writes the text as it is; lets a field show a pre-rendered form (a name, a display form) unquoted.
struct Verbatim {
    std::string_view text;
};

// A byte sequence shown as a byte string (b"...").
struct ByteString {
    std::string_view bytes;
};

// ---------------------------------------------------------------------------------------------------------
// Builders

// `Name { a: 1, b: 2 }`; a record without fields prints just `Name`.
class DebugStruct {
public:
    DebugStruct(std::string& out, std::string_view name) : out_(out), pretty_(detail::debug_alternate) {
        out_.append(name);
    }

    template <class T>
    DebugStruct& field(std::string_view name, const T& value) {
        const std::size_t mark = begin_field(name);
        write_debug(out_, value);
        end_field(mark);
        return *this;
    }

    // The value is written by `writer(std::string&)`, for values without a Debug specialization of their own.
    template <class F>
    DebugStruct& field_with(std::string_view name, F&& writer) {
        const std::size_t mark = begin_field(name);
        writer(out_);
        end_field(mark);
        return *this;
    }

    void finish();
    // `Name { a: 1, .. }`: a record that shows only some of its fields.
    void finish_non_exhaustive();

private:
    std::size_t begin_field(std::string_view name);
    void end_field(std::size_t mark);

    std::string& out_;
    bool pretty_;
    bool has_fields_ = false;
};

// `Name(a, b)`; with an empty name a tuple `(a, b)`, and a one-element tuple `(a,)`.
class DebugTuple {
public:
    DebugTuple(std::string& out, std::string_view name)
        : out_(out), pretty_(detail::debug_alternate), empty_name_(name.empty()) {
        out_.append(name);
    }

    template <class T>
    DebugTuple& field(const T& value) {
        const std::size_t mark = begin_field();
        write_debug(out_, value);
        end_field(mark);
        return *this;
    }

    template <class F>
    DebugTuple& field_with(F&& writer) {
        const std::size_t mark = begin_field();
        writer(out_);
        end_field(mark);
        return *this;
    }

    void finish();

private:
    std::size_t begin_field();
    void end_field(std::size_t mark);

    std::string& out_;
    bool pretty_;
    bool empty_name_;
    std::size_t fields_ = 0;
};

namespace detail {
// Shared by lists and sets: `open a, b close`.
class DebugSequence {
public:
    DebugSequence(std::string& out, char open, char close)
        : out_(out), pretty_(detail::debug_alternate), close_(close) {
        out_.push_back(open);
    }

    std::size_t begin_entry();
    void end_entry(std::size_t mark);
    void finish();

    std::string& out_;

private:
    bool pretty_;
    char close_;
    bool has_entries_ = false;
};
}  // namespace detail

// `[a, b]`.
class DebugList {
public:
    explicit DebugList(std::string& out) : seq_(out, '[', ']') {}

    template <class T>
    DebugList& entry(const T& value) {
        const std::size_t mark = seq_.begin_entry();
        write_debug(seq_.out_, value);
        seq_.end_entry(mark);
        return *this;
    }

    template <class F>
    DebugList& entry_with(F&& writer) {
        const std::size_t mark = seq_.begin_entry();
        writer(seq_.out_);
        seq_.end_entry(mark);
        return *this;
    }

    template <class Range>
    DebugList& entries(const Range& range) {
        for (const auto& value : range) entry(value);
        return *this;
    }

    void finish() { seq_.finish(); }

private:
    detail::DebugSequence seq_;
};

// `{a, b}`.
class DebugSet {
public:
    explicit DebugSet(std::string& out) : seq_(out, '{', '}') {}

    template <class T>
    DebugSet& entry(const T& value) {
        const std::size_t mark = seq_.begin_entry();
        write_debug(seq_.out_, value);
        seq_.end_entry(mark);
        return *this;
    }

    template <class F>
    DebugSet& entry_with(F&& writer) {
        const std::size_t mark = seq_.begin_entry();
        writer(seq_.out_);
        seq_.end_entry(mark);
        return *this;
    }

    template <class Range>
    DebugSet& entries(const Range& range) {
        for (const auto& value : range) entry(value);
        return *this;
    }

    void finish() { seq_.finish(); }

private:
    detail::DebugSequence seq_;
};

// `{k: v, k2: v2}`.
class DebugMap {
public:
    explicit DebugMap(std::string& out) : out_(out), pretty_(detail::debug_alternate) { out_.push_back('{'); }

    template <class K, class V>
    DebugMap& entry(const K& key, const V& value) {
        const std::size_t mark = begin_entry();
        write_debug(out_, key);
        out_.append(": ");
        write_debug(out_, value);
        end_entry(mark);
        return *this;
    }

    // Key and value written by `key_writer(std::string&)` and `value_writer(std::string&)`.
    template <class FK, class FV>
    DebugMap& entry_with(FK&& key_writer, FV&& value_writer) {
        const std::size_t mark = begin_entry();
        key_writer(out_);
        out_.append(": ");
        value_writer(out_);
        end_entry(mark);
        return *this;
    }

    // A range of pairs (a map, or a vector of pairs).
    template <class Range>
    DebugMap& entries(const Range& range) {
        for (const auto& [key, value] : range) entry(key, value);
        return *this;
    }

    void finish();

private:
    std::size_t begin_entry();
    void end_entry(std::size_t mark);

    std::string& out_;
    bool pretty_;
    bool has_entries_ = false;
};

// Shows a range of pairs (for example a vector of pairs) as a map: `{k: v, k2: v2}`.
template <class Range>
struct MapView {
    const Range& range;
};
template <class Range>
MapView<Range> as_map(const Range& range) {
    return {range};
}

// Shows any range as a list: `[a, b]`.
template <class Range>
struct ListView {
    const Range& range;
};
template <class Range>
ListView<Range> as_list(const Range& range) {
    return {range};
}

// Shows any range as a set: `{a, b}`.
template <class Range>
struct SetView {
    const Range& range;
};
template <class Range>
SetView<Range> as_set(const Range& range) {
    return {range};
}

// ---------------------------------------------------------------------------------------------------------
// Built-in debug forms

namespace detail {
// Decimal digits of an integer (out of line, so that <charconv> stays out of this header).
void write_signed(std::string& out, long long value);
void write_unsigned(std::string& out, unsigned long long value);

template <class T>
void write_integer(std::string& out, T value) {
    if constexpr (std::is_signed_v<T>) {
        write_signed(out, value);
    } else {
        write_unsigned(out, value);
    }
}

template <class T>
struct IntegerDebug {
    static void write(std::string& out, T value) { write_integer(out, value); }
};

struct StrDebug {
    static void write(std::string& out, std::string_view value) { write_str_debug(out, value); }
};

// C strings; a null pointer shows as `null` instead of being read.
struct CStrDebug {
    static void write(std::string& out, const char* value) {
        if (value == nullptr) {
            out.append("null");
        } else {
            write_str_debug(out, value);
        }
    }
};
}  // namespace detail

template <>
struct Debug<bool> {
    static void write(std::string& out, bool value) { out.append(value ? "true" : "false"); }
};

template <>
struct Debug<signed char> : detail::IntegerDebug<signed char> {};
template <>
struct Debug<unsigned char> : detail::IntegerDebug<unsigned char> {};
template <>
struct Debug<short> : detail::IntegerDebug<short> {};
template <>
struct Debug<unsigned short> : detail::IntegerDebug<unsigned short> {};
template <>
struct Debug<int> : detail::IntegerDebug<int> {};
template <>
struct Debug<unsigned int> : detail::IntegerDebug<unsigned int> {};
template <>
struct Debug<long> : detail::IntegerDebug<long> {};
template <>
struct Debug<unsigned long> : detail::IntegerDebug<unsigned long> {};
template <>
struct Debug<long long> : detail::IntegerDebug<long long> {};
template <>
struct Debug<unsigned long long> : detail::IntegerDebug<unsigned long long> {};

template <>
struct Debug<char> {
    static void write(std::string& out, char value) {
        write_char_debug(out, static_cast<char32_t>(static_cast<unsigned char>(value)));
    }
};

template <>
struct Debug<char32_t> {
    static void write(std::string& out, char32_t value) { write_char_debug(out, value); }
};

template <>
struct Debug<double> {
    static void write(std::string& out, double value) { write_float_debug(out, value); }
};

template <>
struct Debug<float> {
    static void write(std::string& out, float value) { write_float_debug(out, value); }
};

template <>
struct Debug<std::string> : detail::StrDebug {};
template <>
struct Debug<std::string_view> : detail::StrDebug {};
template <>
struct Debug<const char*> : detail::CStrDebug {};
template <>
struct Debug<char*> : detail::CStrDebug {};

// String literals: the text without its terminating zero.
template <std::size_t N>
struct Debug<char[N]> {
    static void write(std::string& out, const char (&value)[N]) {
        std::size_t length = N;
        if (length > 0 && value[length - 1] == '\0') --length;
        write_str_debug(out, std::string_view(value, length));
    }
};

template <>
struct Debug<Verbatim> {
    static void write(std::string& out, const Verbatim& value) { out.append(value.text); }
};

template <>
struct Debug<ByteString> {
    static void write(std::string& out, const ByteString& value) { write_bytes_debug(out, value.bytes); }
};

template <>
struct Debug<std::nullopt_t> {
    static void write(std::string& out, const std::nullopt_t&) { out.append("None"); }
};

template <class T>
struct Debug<std::optional<T>> {
    static void write(std::string& out, const std::optional<T>& value) {
        if (value) {
            DebugTuple(out, "Some").field(*value).finish();
        } else {
            out.append("None");
        }
    }
};

// `Ok(..)` / `Err(..)`.
template <class T, class E>
struct Debug<std::expected<T, E>> {
    static void write(std::string& out, const std::expected<T, E>& value) {
        if (value) {
            if constexpr (std::is_void_v<T>) {
                DebugTuple(out, "Ok").field_with([](std::string& text) { text.append("()"); }).finish();
            } else {
                DebugTuple(out, "Ok").field(*value).finish();
            }
        } else {
            DebugTuple(out, "Err").field(value.error()).finish();
        }
    }
};

template <class T, class A>
struct Debug<std::vector<T, A>> {
    static void write(std::string& out, const std::vector<T, A>& value) {
        DebugList list(out);
        for (const auto& entry : value) {
            if constexpr (std::is_same_v<T, bool>) {
                list.entry(static_cast<bool>(entry));
            } else {
                list.entry(entry);
            }
        }
        list.finish();
    }
};

template <class T, std::size_t N>
requires(!std::is_same_v<std::remove_cv_t<T>, char>) struct Debug<T[N]> {
    static void write(std::string& out, const T (&value)[N]) { DebugList(out).entries(value).finish(); }
};

template <class Range>
struct Debug<MapView<Range>> {
    static void write(std::string& out, const MapView<Range>& value) { DebugMap(out).entries(value.range).finish(); }
};

template <class Range>
struct Debug<ListView<Range>> {
    static void write(std::string& out, const ListView<Range>& value) { DebugList(out).entries(value.range).finish(); }
};

template <class Range>
struct Debug<SetView<Range>> {
    static void write(std::string& out, const SetView<Range>& value) { DebugSet(out).entries(value.range).finish(); }
};

template <class A, class B>
struct Debug<std::pair<A, B>> {
    static void write(std::string& out, const std::pair<A, B>& value) {
        DebugTuple(out, "").field(value.first).field(value.second).finish();
    }
};

}  // namespace platform::text
