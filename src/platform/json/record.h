#pragma once

// Declarative description of records. One declaration lists the fields once; reading (object form and array
// form), writing and the debug form all derive from it:
//
//     template <>
//     struct platform::json::Describe<Order> {
//         static constexpr auto description = json::record<Order>(
//             "Order",
//             json::field(&Order::order_id, "order_id", "orderId").alias("order_id"),
//             json::field(&Order::qty, "qty").with<StringOrFloat>(),
//             json::field(&Order::trigger_price, "trigger_price", "triggerPrice").skip_if_none(),
//             json::field(&Order::side, "side"));
//     };
//
// Reading an object: keys compare exactly; a key the record does not list is skipped (or refused with
// "unknown field" when the record denies unknown fields); a listed key met twice (also once under its key and
// once under an alias) fails with "duplicate field `key`"; at the end, absent fields are settled in declaration
// order: an optional field without a custom reader becomes none, a `defaulted()` field keeps the value the
// record's default constructor gave it, and the first other absent field fails with "missing field `key`".
// A `tolerant()` field reads a value that does not read (or a key given twice) as absent: it keeps the value the
// record's default constructor gives it, and the record reads on.
// Reading an array: the values in declaration order; too few fail with "invalid length N, expected struct
// Name with K elements" (defaulted fields may be left off the end), too many with "trailing characters".
// Any other JSON kind fails with "invalid type: ..., expected struct Name".
// Writing: one object with the fields in declaration order under their keys.
// Debug form (debug.h): `Name { field: value, .. }` with the fields' names.

#include <array>
#include <bitset>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/json/describe.h"
#include "platform/json/read.h"
#include "platform/json/write.h"
#include "platform/specialization.h"

namespace platform::json {

inline constexpr std::size_t max_aliases = 6;

// What happens when a field's key is absent from an object.
enum class Absent : unsigned char {
    automatic,  // optional fields without a custom reader become none; others are missing
    missing,    // always "missing field `key`"
    keep,       // keep the value the record was default-constructed with
};

// Marker for fields read and written by their type's own Reader/Writer.
struct NoCodec {};

// A custom reader/writer for one field ("number-or-text" and the like). A codec is a type with
//     static Result read(ValueRef value, Member& out);          // for reading
//     static void write(Output& out, const Member& value);       // for writing
// (either may be left out if the record is never read, respectively written).
template <class C, class M>
concept FieldReadCodec = requires(ValueRef v, M& m) {
    { C::read(v, m) } -> std::same_as<Result>;
};
template <class C, class M>
concept FieldWriteCodec = requires(Output& o, const M& m) {
    C::write(o, m);
};

template <class Owner, class Member, class Codec = NoCodec>
struct Field {
    using owner_type = Owner;
    using member_type = Member;
    using codec_type = Codec;

    Member Owner::*member;
    std::string_view name;  // the field's name in the debug form
    std::string_view key;   // the JSON key: written, and named in errors
    std::array<std::string_view, max_aliases> aliases{};
    std::size_t alias_count = 0;
    Absent absent = Absent::automatic;
    bool skip_none = false;  // not written when none
    bool flattened = false;  // a nested record whose fields sit in this record's object
    bool write_skipped = false;
    bool read_skipped = false;  // never read: keeps its default value
    bool debug_skipped = false;
    bool unreadable_absent = false;  // a value that does not read counts as absent

    // Further keys accepted when reading (never written).
    template <class... S>
    constexpr Field alias(S... more) const {
        static_assert(sizeof...(S) >= 1);
        Field f = *this;
        for (std::string_view a : {std::string_view(more)...}) {
            if (f.alias_count >= max_aliases) throw "too many aliases for one field";
            f.aliases[f.alias_count++] = a;
        }
        return f;
    }
    // Absent (from an object, or off the end of an array): keep the default-constructed value.
    constexpr Field defaulted() const {
        Field f = *this;
        f.absent = Absent::keep;
        return f;
    }
    // Absent, or present but not readable (wrong kind, unknown text, out of range, given twice): keeps the value the
    // record's default constructor gives it. For what a record can do without, so that one odd value costs only
    // itself.
    constexpr Field tolerant() const {
        Field f = *this;
        f.absent = Absent::keep;
        f.unreadable_absent = true;
        return f;
    }
    // Absent: "missing field", even for an optional.
    constexpr Field required() const {
        Field f = *this;
        f.absent = Absent::missing;
        f.unreadable_absent = false;
        return f;
    }
    // Not written when it holds none.
    constexpr Field skip_if_none() const {
        Field f = *this;
        f.skip_none = true;
        return f;
    }
    // The member is a described record whose fields are read from and written into this record's object.
    constexpr Field flatten() const {
        Field f = *this;
        f.flattened = true;
        return f;
    }
    constexpr Field skip_write() const {
        Field f = *this;
        f.write_skipped = true;
        return f;
    }
    constexpr Field skip_read() const {
        Field f = *this;
        f.read_skipped = true;
        f.absent = Absent::keep;
        return f;
    }
    constexpr Field skip_debug() const {
        Field f = *this;
        f.debug_skipped = true;
        return f;
    }
    // Reads and writes the member with codec C instead of its type's Reader/Writer.
    template <class C>
    constexpr Field<Owner, Member, C> with() const {
        Field<Owner, Member, C> f{member,    name,      key,           aliases,      alias_count,   absent,
                                  skip_none, flattened, write_skipped, read_skipped, debug_skipped, unreadable_absent};
        return f;
    }
};

// A field: member, its debug-form name, and its JSON key (the name when left out).
template <class Owner, class Member>
constexpr Field<Owner, Member> field(Member Owner::*member, std::string_view name, std::string_view key = {}) {
    return Field<Owner, Member>{member, name, key.empty() ? name : key};
}

template <class T, class... F>
struct RecordDescription {
    using record_type = T;
    static constexpr std::size_t size = sizeof...(F);

    std::string_view name;
    std::tuple<F...> fields;
    bool unknown_denied = false;

    // Unknown keys fail with "unknown field `k`, expected one of `a`, `b`" instead of being skipped.
    constexpr RecordDescription deny_unknown_fields() const {
        RecordDescription d = *this;
        d.unknown_denied = true;
        return d;
    }
};

template <class T, class... F>
requires(is_specialization_v<F, Field>&&...) constexpr RecordDescription<T, F...> record(std::string_view name,
                                                                                         F... fields) {
    static_assert((std::is_base_of_v<typename F::owner_type, T> && ...),
                  "every field of a record description must be a member of the record");
    return RecordDescription<T, F...>{name, std::tuple<F...>(fields...)};
}

// A type described as a record: `Describe<T>::description` is a `record<T>(...)`.
template <class T>
concept DescribedRecord = HasDescription<T> &&
    is_specialization_v<std::remove_cvref_t<decltype(Describe<T>::description)>, RecordDescription>;

namespace detail {

template <class T>
inline constexpr const auto& description_of = Describe<T>::description;

// The "struct Name" text, and the array form's "<expecting> with N elements" ("with 1 element").
std::string struct_expecting(std::string_view name);
std::string with_elements(std::string_view expecting, std::size_t count);

template <class F>
constexpr bool field_reads_as_none_when_absent() {
    using M = typename F::member_type;
    return is_specialization_v<M, std::optional> && std::same_as<typename F::codec_type, NoCodec>;
}

template <class F>
Result read_field_value(const F& f, ValueRef value, typename F::owner_type& owner) {
    using M = typename F::member_type;
    using C = typename F::codec_type;
    if constexpr (std::same_as<C, NoCodec>) {
        static_assert(Readable<M>, "this field's type has no json::Reader; describe it or give the field a codec");
        return Reader<M>::read(value, owner.*(f.member));
    } else {
        static_assert(FieldReadCodec<C, M>, "this field's codec has no `static Result read(ValueRef, Member&)`");
        return C::read(value, owner.*(f.member));
    }
}

template <class F>
void write_field_value(const F& f, Output& out, const typename F::owner_type& owner) {
    using M = typename F::member_type;
    using C = typename F::codec_type;
    if constexpr (std::same_as<C, NoCodec>) {
        static_assert(Writable<M>, "this field's type has no json::Writer; describe it or give the field a codec");
        Writer<M>::write(out, owner.*(f.member));
    } else {
        static_assert(FieldWriteCodec<C, M>, "this field's codec has no `static void write(Output&, const Member&)`");
        C::write(out, owner.*(f.member));
    }
}

// Key lookup: every key and alias of every non-flattened, read field, with its field index.
struct KeyEntry {
    std::string_view key;
    std::size_t field;
};

template <class D>
constexpr std::size_t key_count(const D& d) {
    std::size_t n = 0;
    std::apply([&](const auto&... f) { ((n += (f.flattened || f.read_skipped) ? 0 : 1 + f.alias_count), ...); },
               d.fields);
    return n;
}

template <class T>
struct RecordKeys {
    static constexpr const auto& d = description_of<T>;
    static constexpr std::size_t count = key_count(d);
    static constexpr std::array<KeyEntry, count> make() {
        std::array<KeyEntry, count> keys{};
        std::size_t n = 0, index = 0;
        std::apply(
            [&](const auto&... f) {
                (
                    [&] {
                        if (!(f.flattened || f.read_skipped)) {
                            keys[n++] = KeyEntry{f.key, index};
                            for (std::size_t a = 0; a < f.alias_count; ++a) keys[n++] = KeyEntry{f.aliases[a], index};
                        }
                        ++index;
                    }(),
                    ...);
            },
            d.fields);
        return keys;
    }
    static constexpr std::array<KeyEntry, count> keys = make();
    // The first-listed keys, for "unknown field" texts.
    static constexpr auto primary() {
        std::array<std::string_view, std::tuple_size_v<std::remove_cvref_t<decltype(d.fields)>>> out{};
        std::size_t n = 0;
        std::apply([&](const auto&... f) { ((out[n++] = f.key), ...); }, d.fields);
        return out;
    }
    static constexpr auto primary_keys = primary();

    static std::size_t find(std::string_view key) {
        for (const KeyEntry& e : keys) {
            if (e.key.size() == key.size() && std::memcmp(e.key.data(), key.data(), key.size()) == 0) return e.field;
        }
        return static_cast<std::size_t>(-1);
    }
};

template <class T>
Result read_record_object(ValueRef value, T& out, bool ignore_unknown);
template <class T>
Result read_record_array(ValueRef value, T& out, std::string_view expecting);

// A tolerant field whose value does not read gets back the value a fresh record holds (a failed read may have
// left part of its value behind). Fields that are not tolerant never need it.
template <class T, std::size_t I>
void restore_default_at(T& out) {
    if constexpr (std::get<I>(description_of<T>.fields).unreadable_absent) {
        static_assert(std::default_initializable<T>, "a record with a tolerant field must be default-constructible");
        const auto& f = std::get<I>(description_of<T>.fields);
        out.*(f.member) = std::move(T{}.*(f.member));
    }
}

template <class T, std::size_t I>
Result read_member_at(ValueRef member, T& out) {
    const auto& f = std::get<I>(description_of<T>.fields);
    if (auto r = read_field_value(f, member, out); !r) {
        if (f.unreadable_absent) {
            restore_default_at<T, I>(out);
            return {};
        }
        return std::unexpected(in_member(std::move(r.error()), member));
    }
    return {};
}

template <class T, std::size_t... I>
constexpr auto default_restorers(std::index_sequence<I...>) {
    return std::array<void (*)(T&), sizeof...(I)>{&restore_default_at<T, I>...};
}

template <class T, std::size_t... I>
constexpr auto tolerant_flags(std::index_sequence<I...>) {
    return std::array<bool, sizeof...(I)>{std::get<I>(description_of<T>.fields).unreadable_absent...};
}

template <class T, std::size_t... I>
constexpr auto member_readers(std::index_sequence<I...>) {
    return std::array<Result (*)(ValueRef, T&), sizeof...(I)>{&read_member_at<T, I>...};
}

template <class T>
Result read_record_object(ValueRef value, T& out, bool ignore_unknown) {
    constexpr const auto& d = description_of<T>;
    constexpr std::size_t n = std::remove_cvref_t<decltype(d)>::size;
    static constexpr auto readers = member_readers<T>(std::make_index_sequence<n>{});
    static constexpr auto restorers = default_restorers<T>(std::make_index_sequence<n>{});
    static constexpr auto tolerant = tolerant_flags<T>(std::make_index_sequence<n>{});
    using Keys = RecordKeys<T>;
    std::bitset<n == 0 ? 1 : n> seen;

    for (ValueRef member : value) {
        const std::size_t index = Keys::find(member.key());
        if (index == static_cast<std::size_t>(-1)) {
            if (d.unknown_denied && !ignore_unknown) {
                return std::unexpected(Error::unknown_field(member.key(), Keys::primary_keys)
                                           .anchor(Error::Anchor::at, member, Error::Point::key_end));
            }
            continue;
        }
        if (seen[index] && tolerant[index]) {
            // Two values for one tolerant field: neither is taken.
            restorers[index](out);
            continue;
        }
        if (seen[index]) {
            std::string_view key;
            std::size_t i = 0;
            std::apply([&](const auto&... f) { ((i++ == index ? (void)(key = f.key) : (void)0), ...); }, d.fields);
            return std::unexpected(
                Error::duplicate_field(key).anchor(Error::Anchor::at, member, Error::Point::key_end));
        }
        seen[index] = true;
        if (auto r = readers[index](member, out); !r) return r;
    }

    // Absent fields, in declaration order; flattened records read their fields from the same object.
    Result result;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    const std::size_t i = index++;
                    if (!result) return;
                    using F = std::remove_cvref_t<decltype(f)>;
                    using M = typename F::member_type;
                    if (f.flattened) {
                        if constexpr (DescribedRecord<M>) {
                            result = read_record_object<M>(value, out.*(f.member), true);
                        }
                        return;
                    }
                    if (seen[i] || f.read_skipped) return;
                    if (f.absent == Absent::keep) return;
                    if (f.absent == Absent::automatic && field_reads_as_none_when_absent<F>()) {
                        if constexpr (is_specialization_v<M, std::optional>) (out.*(f.member)).reset();
                        return;
                    }
                    result = std::unexpected(
                        Error::missing_field(f.key).anchor(Error::Anchor::at, value, Error::Point::end));
                }(),
                ...);
        },
        d.fields);
    return result;
}

template <class T>
constexpr std::size_t array_form_size() {
    std::size_t n = 0;
    std::apply([&](const auto&... f) { ((n += f.read_skipped ? 0 : 1), ...); }, description_of<T>.fields);
    return n;
}

template <class T>
Result read_record_array(ValueRef value, T& out, std::string_view expecting) {
    constexpr const auto& d = description_of<T>;
    constexpr std::size_t count = array_form_size<T>();
    static constexpr auto restorers =
        default_restorers<T>(std::make_index_sequence<std::remove_cvref_t<decltype(d)>::size>{});
    auto it = value.begin();
    const auto end = value.end();
    Result result;
    std::size_t position = 0, index = 0;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    const std::size_t i = index++;
                    if (!result || f.read_skipped) return;
                    const std::size_t place = position++;
                    if (it == end) {
                        if (f.absent == Absent::keep) return;
                        result = std::unexpected(Error::invalid_length(place, with_elements(expecting, count))
                                                     .anchor(Error::Anchor::at, value, Error::Point::end));
                        return;
                    }
                    ValueRef element = *it;
                    ++it;
                    if (auto r = read_field_value(f, element, out); !r) {
                        if (f.unreadable_absent) {
                            restorers[i](out);
                            return;
                        }
                        result = std::unexpected(in_element(std::move(r.error()), element));
                    }
                }(),
                ...);
        },
        d.fields);
    if (!result) return result;
    if (it != end) return std::unexpected(trailing_element(*it));
    return {};
}

template <class T>
void write_record_fields(Output& out, const T& value) {
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    using M = typename std::remove_cvref_t<decltype(f)>::member_type;
                    if (f.write_skipped) return;
                    if constexpr (is_specialization_v<M, std::optional>) {
                        if (f.skip_none && !(value.*(f.member))) return;
                    }
                    if (f.flattened) {
                        if constexpr (DescribedRecord<M>) write_record_fields(out, value.*(f.member));
                        return;
                    }
                    out.key(f.key);
                    write_field_value(f, out, value);
                }(),
                ...);
        },
        description_of<T>.fields);
}

}  // namespace detail

// Reads a described record from an object or an array, with `expecting` in place of "struct Name" in the
// error texts ("struct variant OrderType::StopMarket" for a variant's payload, for instance).
template <DescribedRecord T>
Result read_record(ValueRef value, T& out, std::string_view expecting) {
    if (value.is_object()) return detail::read_record_object(value, out, false);
    if (value.is_array()) return detail::read_record_array(value, out, expecting);
    return std::unexpected(detail::type_error(value, expecting));
}

template <DescribedRecord T>
struct Reader<T> {
    static std::string expecting() { return detail::struct_expecting(detail::description_of<T>.name); }
    static Result read(ValueRef value, T& out) {
        static_assert(std::default_initializable<T>, "a described record must be default-constructible to be read");
        if (value.is_object()) return detail::read_record_object(value, out, false);
        if (value.is_array()) return detail::read_record_array(value, out, expecting());
        return std::unexpected(detail::type_error(value, expecting()));
    }
};

// Calls `visit(key, member, codec)` for each field of the described record `value` that reading fills, in
// declaration order, a flattened record's fields as the record's own, `codec` the field's codec as a
// std::type_identity (NoCodec for a member read by its type): the generic walk of what a record was read from (a rule
// that holds for every member of a kind, or of a codec, whatever the record).
template <DescribedRecord T, class Visit>
void for_each_read_member(const T& value, Visit&& visit) {
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    using M = typename std::remove_cvref_t<decltype(f)>::member_type;
                    if (f.read_skipped) return;
                    if constexpr (DescribedRecord<M>) {
                        if (f.flattened) {
                            for_each_read_member(value.*(f.member), visit);
                            return;
                        }
                    }
                    visit(f.key, value.*(f.member),
                          std::type_identity<typename std::remove_cvref_t<decltype(f)>::codec_type>{});
                }(),
                ...);
        },
        detail::description_of<T>.fields);
}

template <DescribedRecord T>
struct Writer<T> {
    static void write(Output& out, const T& value) {
        out.begin_object();
        detail::write_record_fields(out, value);
        out.end_object();
    }
};

}  // namespace platform::json
