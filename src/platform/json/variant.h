#pragma once

// Variants: a std::variant (or a class derived from one) whose alternatives are named, read and written in
// one of four layouts:
//   external  - a unit alternative as "Name" (or {"Name": null}), others as {"Name": payload}
//   internal  - {"<tag>": "Name", ...the record's own fields...} (record and unit alternatives)
//   adjacent  - {"<tag>": "Name", "<content>": payload}
//   untagged  - the payload alone; reading tries each alternative in order and fails with
//               "data did not match any variant of untagged enum Name"
//
//     using Payload = std::variant<Market, StopMarket>;
//     template <>
//     struct platform::json::Describe<Payload> {
//         static constexpr auto description = json::variants<Payload>(
//             "OrderType", json::Tagging::external(),
//             json::alternative<Market>("Market").reads("MARKET", "Market", "market"),
//             json::alternative<StopMarket>("StopMarket"));
//     };
//
// An alternative is a unit when its type is empty and not a described record (std::monostate or an empty
// struct), a record when it is a described record, and a newtype (any readable value) otherwise. The debug
// form is `Name` for a unit, the record's own debug form for a record and `Name(payload)` for a newtype.

#include <array>
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/json/describe.h"
#include "platform/json/enumeration.h"
#include "platform/json/read.h"
#include "platform/json/record.h"
#include "platform/json/write.h"
#include "platform/specialization.h"

namespace platform::json {

struct Tagging {
    enum class Kind : unsigned char { external, internal, adjacent, untagged };
    Kind kind = Kind::external;
    std::string_view tag;
    std::string_view content;

    static constexpr Tagging external() { return {Kind::external, {}, {}}; }
    static constexpr Tagging internal(std::string_view tag) { return {Kind::internal, tag, {}}; }
    static constexpr Tagging adjacent(std::string_view tag, std::string_view content) {
        return {Kind::adjacent, tag, content};
    }
    static constexpr Tagging untagged() { return {Kind::untagged, {}, {}}; }
};

template <class A>
struct Alternative {
    using type = A;
    std::string_view name;  // written form and debug name
    std::array<std::string_view, max_enum_forms> forms{};
    std::size_t form_count = 0;  // 0: the name only

    template <class... S>
    constexpr Alternative reads(S... texts) const {
        Alternative a = *this;
        a.form_count = 0;
        for (std::string_view t : {std::string_view(texts)...}) {
            if (a.form_count >= max_enum_forms) throw "too many accepted forms for one alternative";
            a.forms[a.form_count++] = t;
        }
        return a;
    }
    constexpr bool accepts(std::string_view text) const {
        if (form_count == 0) return text == name;
        for (std::size_t i = 0; i < form_count; ++i) {
            if (forms[i] == text) return true;
        }
        return false;
    }
};

template <class A>
constexpr Alternative<A> alternative(std::string_view name) {
    return Alternative<A>{name};
}

template <class V, class... A>
struct VariantDescription {
    using variant_type = V;
    std::string_view name;
    Tagging tagging;
    std::tuple<Alternative<A>...> alternatives;

    constexpr std::array<std::string_view, sizeof...(A)> names() const {
        std::array<std::string_view, sizeof...(A)> out{};
        std::size_t i = 0;
        std::apply([&](const auto&... a) { ((out[i++] = a.name), ...); }, alternatives);
        return out;
    }
};

namespace detail {
template <class... A>
std::variant<A...> variant_base(const std::variant<A...>&);
template <class V>
using variant_base_t = decltype(variant_base(std::declval<const V&>()));
}  // namespace detail

template <class V, class... A>
requires requires { typename detail::variant_base_t<V>; }
constexpr VariantDescription<V, A...> variants(std::string_view name, Tagging tagging, Alternative<A>... alternatives) {
    static_assert((std::is_constructible_v<V, A> && ...), "every alternative must be a type of the variant");
    return VariantDescription<V, A...>{name, tagging, std::tuple<Alternative<A>...>(alternatives...)};
}

template <class V>
concept DescribedVariant = HasDescription<V> &&
    is_specialization_v<std::remove_cvref_t<decltype(Describe<V>::description)>, VariantDescription>;

template <class A>
inline constexpr bool is_unit_alternative = std::is_empty_v<A> && !DescribedRecord<A>;

namespace detail {

// "struct variant Name::Alt", "newtype variant Name::Alt"
std::string variant_expecting(std::string_view kind, std::string_view enum_name, std::string_view alternative);
// "invalid type: map/string..., expected ..." for a value that is neither text nor object in the external form.
Error variant_kind_error(const ValueRef& value, std::string_view enum_name);
Error missing_tag_error(std::string_view tag, const ValueRef& object);

template <class V, class A>
Result read_payload(ValueRef payload, V& out, std::string_view enum_name, std::string_view name) {
    if constexpr (is_unit_alternative<A>) {
        if (!payload.is_null()) return std::unexpected(type_error(payload, "unit"));
        out = A{};
        return {};
    } else if constexpr (DescribedRecord<A>) {
        A value{};
        if (auto r = read_record(payload, value, variant_expecting("struct variant", enum_name, name)); !r) return r;
        out = std::move(value);
        return {};
    } else {
        static_assert(Readable<A>, "a variant's alternative has no json::Reader");
        A value{};
        if (auto r = Reader<A>::read(payload, value); !r) return r;
        out = std::move(value);
        return {};
    }
}

// Finds the alternative named `text` and calls fn(alternative) with it; false when none.
template <class D, class Fn>
bool with_alternative(const D& d, std::string_view text, Fn&& fn) {
    bool found = false;
    std::apply([&](const auto&... a) { ((!found && a.accepts(text) ? (fn(a), found = true) : false), ...); },
               d.alternatives);
    return found;
}

// The external layout: a unit alternative as "Name", any alternative as {"Name": payload}.
template <class V>
Result read_external(ValueRef value, V& out) {
    constexpr const auto& d = Describe<V>::description;
    constexpr auto names = d.names();
    if (value.is_string()) {
        Result r = std::unexpected(
            Error::unknown_variant(value.as_string(), names).anchor(Error::Anchor::at, value, Error::Point::end));
        with_alternative(d, value.as_string(), [&](const auto& a) {
            using A = typename std::remove_cvref_t<decltype(a)>::type;
            if constexpr (is_unit_alternative<A>) {
                out = A{};
                r = {};
            } else {
                const char* kind = DescribedRecord<A> ? "struct variant" : "newtype variant";
                r = std::unexpected(
                    Error::invalid_type(Unexpected::unit_variant(), variant_expecting(kind, d.name, a.name))
                        .anchor(Error::Anchor::at, value, Error::Point::end));
            }
        });
        return r;
    }
    if (value.is_object() && value.size() >= 1) {
        ValueRef member = *value.begin();
        Result r = std::unexpected(
            Error::unknown_variant(member.key(), names).anchor(Error::Anchor::at, member, Error::Point::key_end));
        with_alternative(d, member.key(), [&](const auto& a) {
            using A = typename std::remove_cvref_t<decltype(a)>::type;
            r = read_payload<V, A>(member, out, d.name, a.name);
        });
        if (r && value.size() > 1) return std::unexpected(enum_extra_member_error(member));
        return r;
    }
    return std::unexpected(enum_kind_error(value));
}

// The internal layout's alternative `A`: a unit from the tag alone, a record from the object's other members.
template <class V, class A>
Result read_internal(ValueRef object, V& out, std::string_view alternative_name) {
    if constexpr (is_unit_alternative<A>) {
        out = A{};
        return {};
    } else if constexpr (DescribedRecord<A>) {
        A v{};
        Result r = read_record_object(object, v, true);
        if (r) out = std::move(v);
        return r;
    } else {
        return read_payload<V, A>(object, out, Describe<V>::description.name, alternative_name);
    }
}

// The adjacent layout's alternative `A`: the payload under the content member, which a unit may leave out.
template <class V, class A>
Result read_adjacent(ValueRef object, V& out, std::string_view alternative_name) {
    constexpr const auto& d = Describe<V>::description;
    ValueRef content = object.find(d.tagging.content);
    if (!content) {
        if constexpr (is_unit_alternative<A>) {
            out = A{};
            return {};
        } else {
            return std::unexpected(
                Error::missing_field(d.tagging.content).anchor(Error::Anchor::at, object, Error::Point::end));
        }
    }
    Result r = read_payload<V, A>(content, out, d.name, alternative_name);
    if (!r) r = std::unexpected(in_member(std::move(r.error()), content));
    return r;
}

// The internal and adjacent layouts: an object whose tag member names the alternative.
template <class V>
Result read_tagged(ValueRef value, V& out) {
    constexpr const auto& d = Describe<V>::description;
    if (!value.is_object()) return std::unexpected(type_error(value, "internally tagged enum " + std::string(d.name)));
    ValueRef tag = value.find(d.tagging.tag);
    if (!tag) return std::unexpected(missing_tag_error(d.tagging.tag, value));
    if (!tag.is_string()) return std::unexpected(type_error(tag, "variant identifier"));
    Result r = std::unexpected(
        Error::unknown_variant(tag.as_string(), d.names()).anchor(Error::Anchor::at, tag, Error::Point::end));
    with_alternative(d, tag.as_string(), [&](const auto& a) {
        using A = typename std::remove_cvref_t<decltype(a)>::type;
        r = d.tagging.kind == Tagging::Kind::internal ? read_internal<V, A>(value, out, a.name)
                                                      : read_adjacent<V, A>(value, out, a.name);
    });
    return r;
}

// The untagged layout: the first alternative, in order, that reads the payload.
template <class V>
Result read_untagged(ValueRef value, V& out) {
    constexpr const auto& d = Describe<V>::description;
    bool matched = false;
    std::apply(
        [&](const auto&... a) {
            (
                [&] {
                    if (matched) return;
                    using A = typename std::remove_cvref_t<decltype(a)>::type;
                    V candidate{};
                    if (read_payload<V, A>(value, candidate, d.name, a.name)) {
                        out = std::move(candidate);
                        matched = true;
                    }
                }(),
                ...);
        },
        d.alternatives);
    if (matched) return {};
    return std::unexpected(Error::untagged_no_match(d.name));
}

template <class V>
Result read_variant(ValueRef value, V& out) {
    switch (Describe<V>::description.tagging.kind) {
        case Tagging::Kind::external: return read_external(value, out);
        case Tagging::Kind::internal:
        case Tagging::Kind::adjacent: return read_tagged(value, out);
        case Tagging::Kind::untagged: return read_untagged(value, out);
    }
    return std::unexpected(Error::untagged_no_match(Describe<V>::description.name));
}

template <class A>
void write_payload(Output& out, const A& value) {
    if constexpr (is_unit_alternative<A>) {
        out.null();
    } else {
        Writer<A>::write(out, value);
    }
}

template <class V>
void write_variant(Output& out, const V& value) {
    constexpr const auto& d = Describe<V>::description;
    const detail::variant_base_t<V>& base = value;
    std::apply(
        [&](const auto&... a) {
            (
                [&] {
                    using A = typename std::remove_cvref_t<decltype(a)>::type;
                    const A* held = std::get_if<A>(&base);
                    if (!held) return;
                    switch (d.tagging.kind) {
                        case Tagging::Kind::external:
                            if constexpr (is_unit_alternative<A>) {
                                out.string(a.name);
                            } else {
                                out.begin_object();
                                out.key(a.name);
                                write_payload(out, *held);
                                out.end_object();
                            }
                            break;
                        case Tagging::Kind::internal:
                            out.begin_object();
                            out.key(d.tagging.tag);
                            out.string(a.name);
                            if constexpr (DescribedRecord<A>) write_record_fields(out, *held);
                            out.end_object();
                            break;
                        case Tagging::Kind::adjacent:
                            out.begin_object();
                            out.key(d.tagging.tag);
                            out.string(a.name);
                            if constexpr (!is_unit_alternative<A>) {
                                out.key(d.tagging.content);
                                write_payload(out, *held);
                            }
                            out.end_object();
                            break;
                        case Tagging::Kind::untagged: write_payload(out, *held); break;
                    }
                }(),
                ...);
        },
        d.alternatives);
}

}  // namespace detail

template <DescribedVariant V>
struct Reader<V> {
    static std::string expecting() { return "enum " + std::string(Describe<V>::description.name); }
    static Result read(ValueRef value, V& out) { return detail::read_variant(value, out); }
};

template <DescribedVariant V>
struct Writer<V> {
    static void write(Output& out, const V& value) { detail::write_variant(out, value); }
};

}  // namespace platform::json
