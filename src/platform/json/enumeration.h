#pragma once

// Enumerations described by one table of (value, name, written form, accepted forms):
//
//     template <>
//     struct platform::json::Describe<OrderSide> {
//         static constexpr auto description = json::enumeration<OrderSide>(
//             "OrderSide",
//             json::variant(OrderSide::Buy, "Buy").reads("BUY", "Buy", "buy"),
//             json::variant(OrderSide::Sell, "Sell").reads("SELL", "Sell", "sell"));
//     };
//
// `name` is the value's name in the debug form; the written form defaults to the name (`.writes("BUY")`
// changes it) and the accepted forms default to the written form (`.reads(...)` replaces them). Reading a text
// that is no accepted form fails with "unknown variant `x`, expected one of `A`, `B`, ..." listing the written
// forms in table order ("expected `A`" / "expected `A` or `B`" for one or two values). The object form
// {"Buy": null} is read too. Writing gives the written form; the display form is `.displays(...)` when set,
// else the written form.

#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json/describe.h"
#include "platform/json/read.h"
#include "platform/json/write.h"

namespace platform::json {

inline constexpr std::size_t max_enum_forms = 24;

template <class E>
struct EnumVariant {
    E value;
    std::string_view name;     // debug form
    std::string_view written;  // written form, listed in "unknown variant" texts
    std::string_view shown;    // display form (empty: the written form)
    std::array<std::string_view, max_enum_forms> forms{};
    std::size_t form_count = 0;  // 0: the written form only

    // Texts read as this value (replacing the default, the written form). Exact comparison.
    template <class... S>
    constexpr EnumVariant reads(S... texts) const {
        EnumVariant v = *this;
        v.form_count = 0;
        for (std::string_view t : {std::string_view(texts)...}) {
            if (v.form_count >= max_enum_forms) throw "too many accepted forms for one enumeration value";
            v.forms[v.form_count++] = t;
        }
        return v;
    }
    constexpr EnumVariant writes(std::string_view text) const {
        EnumVariant v = *this;
        v.written = text;
        return v;
    }
    constexpr EnumVariant displays(std::string_view text) const {
        EnumVariant v = *this;
        v.shown = text;
        return v;
    }
    constexpr std::string_view display_text() const { return shown.empty() ? written : shown; }
    constexpr bool accepts(std::string_view text) const {
        if (form_count == 0) return text == written;
        for (std::size_t i = 0; i < form_count; ++i) {
            if (forms[i] == text) return true;
        }
        return false;
    }
};

template <class E>
requires std::is_enum_v<E>
constexpr EnumVariant<E> variant(E value, std::string_view name) { return EnumVariant<E>{value, name, name, {}}; }

template <class E, std::size_t N>
struct EnumerationDescription {
    using enum_type = E;
    std::string_view name;
    std::array<EnumVariant<E>, N> variants;

    constexpr std::array<std::string_view, N> written_forms() const {
        std::array<std::string_view, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = variants[i].written;
        return out;
    }
    constexpr const EnumVariant<E>* find(E value) const {
        for (const auto& v : variants) {
            if (v.value == value) return &v;
        }
        return nullptr;
    }
    const EnumVariant<E>* find_text(std::string_view text) const {
        for (const auto& v : variants) {
            if (v.accepts(text)) return &v;
        }
        return nullptr;
    }
};

template <class E, class... V>
requires(std::is_enum_v<E> &&
         (std::same_as<V, EnumVariant<E>> &&
          ...)) constexpr EnumerationDescription<E, sizeof...(V)> enumeration(std::string_view name, V... variants) {
    return EnumerationDescription<E, sizeof...(V)>{name, {variants...}};
}

template <class T>
struct IsEnumerationDescription : std::false_type {};
template <class E, std::size_t N>
struct IsEnumerationDescription<EnumerationDescription<E, N>> : std::true_type {};

template <class E>
concept DescribedEnumeration = std::is_enum_v<E> && HasDescription<E> &&
    IsEnumerationDescription<std::remove_cvref_t<decltype(Describe<E>::description)>>::value;

namespace detail {
// The error for a JSON kind that cannot name a value: the reader's "expected value" at that value.
Error enum_kind_error(const ValueRef& value);
// The error for a second member in the object form: "expected value" after the first member.
Error enum_extra_member_error(const ValueRef& first_member);

template <class E>
inline constexpr auto written_forms_of = Describe<E>::description.written_forms();
}  // namespace detail

// The written, debug and display texts of a described value ("" for a value missing from the table).
template <DescribedEnumeration E>
constexpr std::string_view written_form(E value) {
    const auto* v = Describe<E>::description.find(value);
    return v ? v->written : std::string_view{};
}
template <DescribedEnumeration E>
constexpr std::string_view debug_name(E value) {
    const auto* v = Describe<E>::description.find(value);
    return v ? v->name : std::string_view{};
}
template <DescribedEnumeration E>
constexpr std::string_view display_text(E value) {
    const auto* v = Describe<E>::description.find(value);
    return v ? v->display_text() : std::string_view{};
}

// Reads a value from one of its accepted texts (no JSON involved); the error is the "unknown variant" one.
template <DescribedEnumeration E>
Expected<E> enum_from_text(std::string_view text) {
    if (const auto* v = Describe<E>::description.find_text(text)) return v->value;
    return std::unexpected(Error::unknown_variant(text, detail::written_forms_of<E>));
}

// Reads `out` from `value` by `description`, whose written forms `written` a rejected text lists: what every
// described enumeration's reader does, for an enumeration that keeps its table out of its header.
template <class E, std::size_t N>
Result read_enumeration(const EnumerationDescription<E, N>& description, std::span<const std::string_view> written,
                        ValueRef value, E& out) {
    if (value.is_string()) {
        if (const auto* v = description.find_text(value.as_string())) {
            out = v->value;
            return {};
        }
        return std::unexpected(
            Error::unknown_variant(value.as_string(), written).anchor(Error::Anchor::at, value, Error::Point::end));
    }
    if (value.is_object() && value.size() >= 1) {
        ValueRef member = *value.begin();
        const auto* v = description.find_text(member.key());
        if (!v) {
            return std::unexpected(
                Error::unknown_variant(member.key(), written).anchor(Error::Anchor::at, member, Error::Point::key_end));
        }
        if (!member.is_null()) return std::unexpected(detail::type_error(member, "unit"));
        if (value.size() > 1) return std::unexpected(detail::enum_extra_member_error(member));
        out = v->value;
        return {};
    }
    return std::unexpected(detail::enum_kind_error(value));
}

template <DescribedEnumeration E>
struct Reader<E> {
    static std::string expecting() { return "enum " + std::string(Describe<E>::description.name); }
    static Result read(ValueRef value, E& out) {
        return read_enumeration(Describe<E>::description, detail::written_forms_of<E>, value, out);
    }
};

template <DescribedEnumeration E>
struct Writer<E> {
    static void write(Output& out, E value) { out.string(written_form(value)); }
};

}  // namespace platform::json
