#pragma once

// Reading typed values from the parsed tree. `Reader<T>` is the customization point: a specialization
// provides `static Result read(ValueRef value, T& out)` and, for the invalid-type texts, optionally
// `static std::string_view expecting()`. Readers exist here for bools, all integer and floating types (with
// range checks), std::string, std::optional, std::vector, std::map / std::unordered_map with text keys,
// std::pair and std::tuple (arrays of fixed length); record.h, enumeration.h, variant.h and value_any.h add
// described records, enumerations, variants and free JSON values.

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json/error.h"
#include "platform/json/value.h"

namespace platform::json {

template <class T>
struct Reader;  // specialize for each readable type

template <class T>
concept Readable = requires(ValueRef value, T& out) {
    { Reader<T>::read(value, out) } -> std::same_as<Result>;
};

template <class T>
concept HasExpecting = requires {
    { Reader<T>::expecting() } -> std::convertible_to<std::string_view>;
};

// Errors with the position conventions of the readers.
namespace detail {

// Invalid type for `value`: scalars are positioned after the value, arrays and objects at their start.
Error type_error(const ValueRef& value, std::string_view expected);
// Invalid value (an integer out of range, ...), positioned after the value.
Error value_error(const ValueRef& value, const Unexpected& found, std::string_view expected);
// Positions an error from inside a record member (no position yet): after the member and its white space.
inline Error&& in_member(Error&& error, const ValueRef& member) {
    return std::move(error.anchor(Error::Anchor::after_gap, member, Error::Point::end));
}
// Positions an error from inside a list element (no position yet): after the element and its separator.
inline Error&& in_element(Error&& error, const ValueRef& element) {
    return std::move(error.anchor(Error::Anchor::after_item, element, Error::Point::end));
}
// "trailing characters" at an extra element of a fixed-length array.
Error trailing_element(const ValueRef& extra);

template <class T>
constexpr std::string_view integer_name() {
    constexpr bool s = std::is_signed_v<T>;
    switch (sizeof(T)) {
        case 1: return s ? "i8" : "u8";
        case 2: return s ? "i16" : "u16";
        case 4: return s ? "i32" : "u32";
        default: return s ? "i64" : "u64";
    }
}

}  // namespace detail

// The expectation text of T for invalid-type errors.
template <class T>
std::string expecting() {
    if constexpr (HasExpecting<T>) {
        return std::string(Reader<T>::expecting());
    } else {
        return "a value";
    }
}

template <Readable T>
Result read_into(ValueRef value, T& out) {
    return Reader<T>::read(value, out);
}

template <Readable T>
requires std::default_initializable<T> Expected<T> from_value(ValueRef value) {
    T out{};
    if (auto r = Reader<T>::read(value, out); !r) return std::unexpected(std::move(r.error()));
    return out;
}

// Reads T from a parsed document; the error carries the line and column in the document's text.
template <Readable T>
requires std::default_initializable<T> Expected<T> from_document(const Document& document) {
    T out{};
    if (auto r = Reader<T>::read(document.root(), out); !r) {
        r.error().resolve(document);
        return std::unexpected(std::move(r.error()));
    }
    return out;
}

// Parses `text` (one JSON value, nothing but white space around it) and reads T from it.
template <Readable T>
requires std::default_initializable<T> Expected<T> from_str(std::string_view text) {
    auto document = parse(text);
    if (!document) return std::unexpected(std::move(document.error()));
    return from_document<T>(*document);
}

// ---- standard types ----

template <>
struct Reader<bool> {
    static std::string_view expecting() { return "a boolean"; }
    static Result read(ValueRef v, bool& out) {
        if (!v.is_bool()) return std::unexpected(detail::type_error(v, expecting()));
        out = v.as_bool();
        return {};
    }
};

template <class T>
requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
         !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>) struct Reader<T> {
    static constexpr std::string_view expecting() { return detail::integer_name<T>(); }
    static Result read(ValueRef v, T& out) {
        switch (v.kind()) {
            case Kind::int64: {
                const std::int64_t i = v.as_int64();
                if constexpr (std::is_signed_v<T>) {
                    if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
                        return std::unexpected(detail::value_error(v, Unexpected::signed_integer(i), expecting()));
                } else {
                    if (i < 0 || static_cast<std::uint64_t>(i) > std::numeric_limits<T>::max())
                        return std::unexpected(detail::value_error(v, Unexpected::signed_integer(i), expecting()));
                }
                out = static_cast<T>(i);
                return {};
            }
            case Kind::uint64: {
                const std::uint64_t u = v.as_uint64();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    return std::unexpected(detail::value_error(v, Unexpected::unsigned_integer(u), expecting()));
                out = static_cast<T>(u);
                return {};
            }
            default: return std::unexpected(detail::type_error(v, expecting()));
        }
    }
};

template <std::floating_point T>
struct Reader<T> {
    static constexpr std::string_view expecting() { return sizeof(T) == 4 ? "f32" : "f64"; }
    static Result read(ValueRef v, T& out) {
        if (!v.is_number()) return std::unexpected(detail::type_error(v, expecting()));
        out = static_cast<T>(v.number_as_double());
        return {};
    }
};

template <>
struct Reader<std::string> {
    static std::string_view expecting() { return "a string"; }
    static Result read(ValueRef v, std::string& out) {
        if (!v.is_string()) return std::unexpected(detail::type_error(v, expecting()));
        out.assign(v.as_string());
        return {};
    }
};

// null reads as none; anything else as the value.
template <Readable T>
struct Reader<std::optional<T>> {
    static std::string expecting() { return json::expecting<T>(); }
    static Result read(ValueRef v, std::optional<T>& out) {
        if (v.is_null()) {
            out.reset();
            return {};
        }
        if (!out) out.emplace();
        return Reader<T>::read(v, *out);
    }
};

template <Readable T, class A>
struct Reader<std::vector<T, A>> {
    static std::string_view expecting() { return "a sequence"; }
    static Result read(ValueRef v, std::vector<T, A>& out) {
        if (!v.is_array()) return std::unexpected(detail::type_error(v, expecting()));
        out.clear();
        out.reserve(v.size());
        for (ValueRef element : v) {
            T& item = out.emplace_back();
            if (auto r = Reader<T>::read(element, item); !r)
                return std::unexpected(detail::in_element(std::move(r.error()), element));
        }
        return {};
    }
};

namespace detail {
template <class Map>
Result read_map(ValueRef v, Map& out) {
    using T = typename Map::mapped_type;
    if (!v.is_object()) return std::unexpected(type_error(v, "a map"));
    out.clear();
    for (ValueRef member : v) {
        T value{};
        if (auto r = Reader<T>::read(member, value); !r)
            return std::unexpected(in_member(std::move(r.error()), member));
        out.insert_or_assign(std::string(member.key()), std::move(value));  // a repeated key: the last one wins
    }
    return {};
}
}  // namespace detail

template <Readable T, class C, class A>
struct Reader<std::map<std::string, T, C, A>> {
    static std::string_view expecting() { return "a map"; }
    static Result read(ValueRef v, std::map<std::string, T, C, A>& out) { return detail::read_map(v, out); }
};

template <Readable T, class H, class E, class A>
struct Reader<std::unordered_map<std::string, T, H, E, A>> {
    static std::string_view expecting() { return "a map"; }
    static Result read(ValueRef v, std::unordered_map<std::string, T, H, E, A>& out) {
        return detail::read_map(v, out);
    }
};

// An object read as its members in text order, repeated keys kept.
template <class T>
struct Entries : std::vector<std::pair<std::string, T>> {
    using std::vector<std::pair<std::string, T>>::vector;
};

template <Readable T>
struct Reader<Entries<T>> {
    static std::string_view expecting() { return "a map"; }
    static Result read(ValueRef v, Entries<T>& out) {
        if (!v.is_object()) return std::unexpected(detail::type_error(v, expecting()));
        out.clear();
        out.reserve(v.size());
        for (ValueRef member : v) {
            auto& entry = out.emplace_back(std::string(member.key()), T{});
            if (auto r = Reader<T>::read(member, entry.second); !r)
                return std::unexpected(detail::in_member(std::move(r.error()), member));
        }
        return {};
    }
};

namespace detail {
std::string tuple_expecting(std::size_t size);  // "a tuple of size N"

template <class Tuple, std::size_t... I>
Result read_tuple(ValueRef v, Tuple& out, std::index_sequence<I...>) {
    constexpr std::size_t n = sizeof...(I);
    if (!v.is_array()) return std::unexpected(type_error(v, tuple_expecting(n)));
    if (v.size() < n) {
        return std::unexpected(
            Error::invalid_length(v.size(), tuple_expecting(n)).anchor(Error::Anchor::at, v, Error::Point::end));
    }
    auto it = v.begin();
    Result result;
    auto one = [&](auto& slot) {
        if (!result) return;
        ValueRef element = *it;
        ++it;
        if (auto r = Reader<std::remove_cvref_t<decltype(slot)>>::read(element, slot); !r)
            result = std::unexpected(in_element(std::move(r.error()), element));
    };
    (one(std::get<I>(out)), ...);
    if (!result) return result;
    if (v.size() > n) return std::unexpected(trailing_element(*it));
    return {};
}
}  // namespace detail

template <Readable A, Readable B>
struct Reader<std::pair<A, B>> {
    static std::string expecting() { return detail::tuple_expecting(2); }
    static Result read(ValueRef v, std::pair<A, B>& out) {
        return detail::read_tuple(v, out, std::make_index_sequence<2>{});
    }
};

template <Readable... T>
struct Reader<std::tuple<T...>> {
    static std::string expecting() { return detail::tuple_expecting(sizeof...(T)); }
    static Result read(ValueRef v, std::tuple<T...>& out) {
        return detail::read_tuple(v, out, std::index_sequence_for<T...>{});
    }
};

}  // namespace platform::json
