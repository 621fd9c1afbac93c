#pragma once

// Writing JSON text with exact control of its form. `Writer<T>` is the customization point: a
// specialization provides `static void write(Output& out, const T& value)`. Output writes compact text by
// default (`{"a":1,"b":[1,2]}`) or the pretty form (two-space indent, `"key": value`, one element per line,
// empty containers as `{}` / `[]`). Strings are escaped as the system always has: only '"', '\\' and control
// characters are escaped (\b \f \n \r \t or \u00XX), everything else - non-ASCII included - is kept as UTF-8.
// Floats use the text layer's JSON number form; non-finite floats are written as null. Integers are exact.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json/read.h"  // Entries

namespace platform::json {

class Output {
public:
    // Where a streaming Output hands the text it has written so far.
    using Drain = std::function<void(std::string_view text)>;

    explicit Output(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}
    // Streams: whenever `out` holds `threshold` bytes or more at the start of a value, hands them to `drain` and
    // empties `out`, so that a large document goes out as it is written (to a file) instead of whole in memory;
    // `flush` hands on the rest. Joined, the pieces are the text the other form writes.
    Output(std::string& out, Drain drain, std::size_t threshold, bool pretty = false)
        : out_(out), pretty_(pretty), drain_(std::move(drain)), threshold_(threshold) {}

    // Scalars. Each one is a complete value (of an array element, an object member or the document).
    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void integer(std::uint64_t value);
    void number(double value);             // float JSON form; null when not finite
    void string(std::string_view value);   // quoted and escaped
    void raw(std::string_view json_text);  // already-formed JSON text, written as is

    // Containers: begin, then for each member key(...) followed by one value, then end.
    void begin_object();
    void key(std::string_view key);
    void end_object();
    void begin_array();
    void end_array();

    // Hands what is left to the drain (a streaming Output; nothing otherwise).
    void flush();

    bool pretty() const { return pretty_; }
    std::string& buffer() { return out_; }

private:
    void before_value();
    void newline_indent();
    void drain();

    std::string& out_;
    bool pretty_ = false;
    Drain drain_;
    std::size_t threshold_ = 0;
    bool after_key_ = false;
    // One entry per open container: whether it has no element yet.
    std::vector<bool> empty_;
};

// Appends `value` quoted and escaped.
void write_escaped_string(std::string& out, std::string_view value);

template <class T>
struct Writer;  // specialize for each writable type

template <class T>
concept Writable = requires(Output& out, const T& value) {
    Writer<T>::write(out, value);
};

template <Writable T>
void write_value(Output& out, const T& value) {
    Writer<T>::write(out, value);
}

template <Writable T>
void append_json(std::string& out, const T& value, bool pretty = false) {
    Output o(out, pretty);
    Writer<T>::write(o, value);
}

// Compact JSON text of `value`.
template <Writable T>
std::string to_string(const T& value) {
    std::string out;
    append_json(out, value, false);
    return out;
}

// Pretty JSON text of `value` (two-space indent).
template <Writable T>
std::string to_string_pretty(const T& value) {
    std::string out;
    append_json(out, value, true);
    return out;
}

// ---- standard types ----

template <>
struct Writer<bool> {
    static void write(Output& out, bool v) { out.boolean(v); }
};

template <class T>
requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>) struct Writer<T> {
    static void write(Output& out, T v) {
        if constexpr (std::is_signed_v<T>) {
            out.integer(static_cast<std::int64_t>(v));
        } else {
            out.integer(static_cast<std::uint64_t>(v));
        }
    }
};

template <std::floating_point T>
struct Writer<T> {
    static void write(Output& out, T v) { out.number(static_cast<double>(v)); }
};

template <>
struct Writer<std::string> {
    static void write(Output& out, const std::string& v) { out.string(v); }
};
template <>
struct Writer<std::string_view> {
    static void write(Output& out, std::string_view v) { out.string(v); }
};
template <>
struct Writer<const char*> {
    static void write(Output& out, const char* v) { out.string(v); }
};
template <std::size_t N>
struct Writer<char[N]> {
    static void write(Output& out, const char (&v)[N]) { out.string(std::string_view(v, N - 1)); }
};

// none is written as null.
template <Writable T>
struct Writer<std::optional<T>> {
    static void write(Output& out, const std::optional<T>& v) {
        if (v) {
            Writer<T>::write(out, *v);
        } else {
            out.null();
        }
    }
};

template <Writable T, class A>
struct Writer<std::vector<T, A>> {
    static void write(Output& out, const std::vector<T, A>& v) {
        out.begin_array();
        for (const auto& item : v) Writer<T>::write(out, item);
        out.end_array();
    }
};

template <Writable T, class C, class A>
struct Writer<std::map<std::string, T, C, A>> {
    static void write(Output& out, const std::map<std::string, T, C, A>& v) {
        out.begin_object();
        for (const auto& [key, item] : v) {
            out.key(key);
            Writer<T>::write(out, item);
        }
        out.end_object();
    }
};

template <Writable T>
struct Writer<Entries<T>> {
    static void write(Output& out, const Entries<T>& v) {
        out.begin_object();
        for (const auto& [key, item] : v) {
            out.key(key);
            Writer<T>::write(out, item);
        }
        out.end_object();
    }
};

template <Writable A, Writable B>
struct Writer<std::pair<A, B>> {
    static void write(Output& out, const std::pair<A, B>& v) {
        out.begin_array();
        Writer<A>::write(out, v.first);
        Writer<B>::write(out, v.second);
        out.end_array();
    }
};

template <Writable... T>
struct Writer<std::tuple<T...>> {
    static void write(Output& out, const std::tuple<T...>& v) {
        out.begin_array();
        std::apply([&](const auto&... item) { (Writer<std::remove_cvref_t<decltype(item)>>::write(out, item), ...); },
                   v);
        out.end_array();
    }
};

}  // namespace platform::json
