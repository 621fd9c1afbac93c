#pragma once

// Display form of values: the plain text a value reads as in messages (text as it is, numbers in decimal,
// floats in their display form). A type gets one by specializing `Display`:
//
//     template <> struct platform::text::Display<ExchangeError> {
//         static void write(std::string& out, const ExchangeError& e) { ... }
//     };
//
// {fmt} integration: a type with its own `Display` specialization formats with "{}" directly, and with
// "{:?}" when it also has a `Debug` form; `debug_arg(x)`, `debug_pretty_arg(x)` and `display_arg(x)` wrap any
// value for fmt ("{}" of `debug_arg(x)` is the debug form of x).

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/core.h>

#include "platform/text/debug.h"
#include "platform/text/float.h"

namespace platform::text {

template <class T>
struct Display;

template <class T>
concept HasDisplay = requires(std::string& out, const T& value) {
    Display<T>::write(out, value);
};

template <class T>
void write_display(std::string& out, const T& value) {
    Display<std::remove_cvref_t<T>>::write(out, value);
}

template <class T>
std::string display(const T& value) {
    std::string out;
    write_display(out, value);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Built-in display forms

namespace detail {
template <class T>
struct IntegerDisplay {
    static void write(std::string& out, T value) { write_integer(out, value); }
};

struct StrDisplay {
    static void write(std::string& out, std::string_view value) { out.append(value); }
};

// C strings; a null pointer writes nothing.
struct CStrDisplay {
    static void write(std::string& out, const char* value) {
        if (value != nullptr) out.append(value);
    }
};

// Types whose display form is built in here; {fmt} formats these on its own.
template <class T>
inline constexpr bool builtin_display = false;
}  // namespace detail

template <>
struct Display<bool> {
    static void write(std::string& out, bool value) { out.append(value ? "true" : "false"); }
};

template <>
struct Display<signed char> : detail::IntegerDisplay<signed char> {};
template <>
struct Display<unsigned char> : detail::IntegerDisplay<unsigned char> {};
template <>
struct Display<short> : detail::IntegerDisplay<short> {};
template <>
struct Display<unsigned short> : detail::IntegerDisplay<unsigned short> {};
template <>
struct Display<int> : detail::IntegerDisplay<int> {};
template <>
struct Display<unsigned int> : detail::IntegerDisplay<unsigned int> {};
template <>
struct Display<long> : detail::IntegerDisplay<long> {};
template <>
struct Display<unsigned long> : detail::IntegerDisplay<unsigned long> {};
template <>
struct Display<long long> : detail::IntegerDisplay<long long> {};
template <>
struct Display<unsigned long long> : detail::IntegerDisplay<unsigned long long> {};

template <>
struct Display<char> {
    static void write(std::string& out, char value) { out.push_back(value); }
};

// A Unicode scalar value written as UTF-8.
template <>
struct Display<char32_t> {
    static void write(std::string& out, char32_t value);
};

template <>
struct Display<double> {
    static void write(std::string& out, double value) { write_float_display(out, value); }
};

template <>
struct Display<float> {
    static void write(std::string& out, float value) { write_float_display(out, value); }
};

template <>
struct Display<std::string> : detail::StrDisplay {};
template <>
struct Display<std::string_view> : detail::StrDisplay {};
template <>
struct Display<const char*> : detail::CStrDisplay {};
template <>
struct Display<char*> : detail::CStrDisplay {};

template <std::size_t N>
struct Display<char[N]> {
    static void write(std::string& out, const char (&value)[N]) {
        std::size_t length = N;
        if (length > 0 && value[length - 1] == '\0') --length;
        out.append(value, length);
    }
};

template <>
struct Display<Verbatim> {
    static void write(std::string& out, const Verbatim& value) { out.append(value.text); }
};

namespace detail {
template <>
inline constexpr bool builtin_display<bool> = true;
template <>
inline constexpr bool builtin_display<signed char> = true;
template <>
inline constexpr bool builtin_display<unsigned char> = true;
template <>
inline constexpr bool builtin_display<short> = true;
template <>
inline constexpr bool builtin_display<unsigned short> = true;
template <>
inline constexpr bool builtin_display<int> = true;
template <>
inline constexpr bool builtin_display<unsigned int> = true;
template <>
inline constexpr bool builtin_display<long> = true;
template <>
inline constexpr bool builtin_display<unsigned long> = true;
template <>
inline constexpr bool builtin_display<long long> = true;
template <>
inline constexpr bool builtin_display<unsigned long long> = true;
template <>
inline constexpr bool builtin_display<char> = true;
template <>
inline constexpr bool builtin_display<char32_t> = true;
template <>
inline constexpr bool builtin_display<double> = true;
template <>
inline constexpr bool builtin_display<float> = true;
template <>
inline constexpr bool builtin_display<std::string> = true;
template <>
inline constexpr bool builtin_display<std::string_view> = true;
template <>
inline constexpr bool builtin_display<const char*> = true;
template <>
inline constexpr bool builtin_display<char*> = true;
template <std::size_t N>
inline constexpr bool builtin_display<char[N]> = true;
}  // namespace detail

// A type with a display form of its own (not one of the built-ins above, which {fmt} already formats).
template <class T>
concept OwnDisplay = HasDisplay<T> && !detail::builtin_display<T>;

// ---------------------------------------------------------------------------------------------------------
// {fmt} wrappers

template <class T>
struct DebugArg {
    const T& value;
};
template <class T>
struct DebugPrettyArg {
    const T& value;
};
template <class T>
struct DisplayArg {
    const T& value;
};

template <class T>
DebugArg<T> debug_arg(const T& value) {
    return {value};
}
template <class T>
DebugPrettyArg<T> debug_pretty_arg(const T& value) {
    return {value};
}
template <class T>
DisplayArg<T> display_arg(const T& value) {
    return {value};
}

namespace detail {
// Formats text produced by one of our writers, honouring fmt's width, fill and alignment. Out of line, so
// that {fmt}'s padding code is compiled once instead of in every file that formats a value.
struct TextFormatter : fmt::formatter<std::string_view> {
    fmt::format_context::iterator write_text(std::string_view text, fmt::format_context& ctx) const;
};
}  // namespace detail

}  // namespace platform::text

template <class T>
struct fmt::formatter<platform::text::DebugArg<T>, char> : platform::text::detail::TextFormatter {
    template <class Context>
    auto format(const platform::text::DebugArg<T>& arg, Context& ctx) const -> typename Context::iterator {
        std::string text;
        platform::text::write_debug(text, arg.value);
        return write_text(text, ctx);
    }
};

template <class T>
struct fmt::formatter<platform::text::DebugPrettyArg<T>, char> : platform::text::detail::TextFormatter {
    template <class Context>
    auto format(const platform::text::DebugPrettyArg<T>& arg, Context& ctx) const -> typename Context::iterator {
        std::string text;
        platform::text::write_debug_pretty(text, arg.value);
        return write_text(text, ctx);
    }
};

template <class T>
struct fmt::formatter<platform::text::DisplayArg<T>, char> : platform::text::detail::TextFormatter {
    template <class Context>
    auto format(const platform::text::DisplayArg<T>& arg, Context& ctx) const -> typename Context::iterator {
        std::string text;
        platform::text::write_display(text, arg.value);
        return write_text(text, ctx);
    }
};

// "{}" is the display form; "{:?}" the debug form (when the type has one).
template <class T>
requires platform::text::OwnDisplay<T>
struct fmt::formatter<T, char> {
    bool debug = false;

    constexpr auto parse(fmt::format_parse_context& ctx) {
        auto it = ctx.begin();
        if (it != ctx.end() && *it == '?') {
            if (!platform::text::HasDebug<T>) ctx.on_error("type has no debug form");
            debug = true;
            ++it;
        }
        if (it != ctx.end() && *it != '}') ctx.on_error("invalid format specifier");
        return it;
    }

    template <class Context>
    auto format(const T& value, Context& ctx) const {
        std::string text;
        if (debug) {
            if constexpr (platform::text::HasDebug<T>) platform::text::write_debug(text, value);
        } else {
            platform::text::write_display(text, value);
        }
        return fmt::detail::copy_str<char>(text.data(), text.data() + text.size(), ctx.out());
    }
};
