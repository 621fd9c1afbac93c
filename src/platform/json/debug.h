#pragma once

// Debug and display forms derived from descriptions: a described record prints `Name { field: value, .. }`
// (its fields in declaration order, under their names); a described enumeration prints its name in the debug
// form and its display text in the display form; a described variant prints `Name` for a unit alternative,
// the record's own form for a record and `Name(payload)` for a newtype. The JSON error's display form is its
// message followed by " at line L column C" when the position is known; its debug form is
// Error("<message>", line: L, column: C).

#include <string>
#include <type_traits>

#include "platform/json/enumeration.h"
#include "platform/json/error.h"
#include "platform/json/record.h"
#include "platform/json/variant.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace platform::text {

template <platform::json::DescribedRecord T>
struct Debug<T> {
    static void write(std::string& out, const T& value) {
        constexpr const auto& d = platform::json::Describe<T>::description;
        DebugStruct s(out, d.name);
        std::apply(
            [&](const auto&... f) { ((f.debug_skipped ? (void)0 : (void)s.field(f.name, value.*(f.member))), ...); },
            d.fields);
        s.finish();
    }
};

template <platform::json::DescribedEnumeration E>
struct Debug<E> {
    static void write(std::string& out, E value) { out.append(platform::json::debug_name(value)); }
};

template <platform::json::DescribedEnumeration E>
struct Display<E> {
    static void write(std::string& out, E value) { out.append(platform::json::display_text(value)); }
};

template <platform::json::DescribedVariant V>
struct Debug<V> {
    static void write(std::string& out, const V& value) {
        constexpr const auto& d = platform::json::Describe<V>::description;
        const platform::json::detail::variant_base_t<V>& base = value;
        std::apply(
            [&](const auto&... a) {
                (
                    [&] {
                        using A = typename std::remove_cvref_t<decltype(a)>::type;
                        const A* held = std::get_if<A>(&base);
                        if (!held) return;
                        if constexpr (platform::json::is_unit_alternative<A>) {
                            out.append(a.name);
                        } else if constexpr (platform::json::DescribedRecord<A>) {
                            write_debug(out, *held);
                        } else {
                            DebugTuple(out, a.name).field(*held).finish();
                        }
                    }(),
                    ...);
            },
            d.alternatives);
    }
};

template <>
struct Display<platform::json::Error> {
    static void write(std::string& out, const platform::json::Error& error) { error.write_display(out); }
};

template <>
struct Debug<platform::json::Error> {
    static void write(std::string& out, const platform::json::Error& error) {
        out.append("Error(");
        write_debug(out, std::string_view(error.message()));
        out.append(", line: ");
        out.append(std::to_string(error.line()));
        out.append(", column: ");
        out.append(std::to_string(error.column()));
        out.push_back(')');
    }
};

}  // namespace platform::text
