/*
 * Reads, writes, compares and prints trading-rule filters so that an unknown kind survives a round
 * trip through the cache or a log. Reading looks at the tag first and then fills either the
 * market's own variant or an opaque JSON value. Conversions reach a rule through get_if, which
 * yields null for an opaque filter just as for another known kind. The Describe specialisations
 * further down map each record's members to the exchange's keys. A market plugs in by supplying
 * its variant and a matching KnownFilterTags, and the two must list the same kinds.
 */
#pragma once

// The symbol filters of Binance's exchange information: one object per trading rule, tagged by "filterType".
// The filter records are shared by the markets; each market names the kinds it reads in a std::variant
// described with internal tagging, and reads its filter list as `SymbolFilter<ThatVariant>`, which keeps a
// filter of a kind the market does not know opaque: written back unchanged (its keys in sorted order), passed
// over by every conversion, never failing the answer. Numbers are read as number or text and written as text.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::models {

struct PriceFilter {
    double min_price = 0.0;
    double max_price = 0.0;
    double tick_size = 0.0;
    // Every record here needs equality, because the defaulted comparison of SymbolFilter compares
    // variants and so requires it of each alternative. Doubles are compared exactly, without a
    // tolerance.
    friend bool operator==(const PriceFilter&, const PriceFilter&) = default;
};
struct PercentPrice {
    double multiplier_up = 0.0;
    double multiplier_down = 0.0;
    // A whole number, unlike the two multipliers, so it is read through the unsigned converter.
    std::uint64_t multiplier_decimal = 0;
    friend bool operator==(const PercentPrice&, const PercentPrice&) = default;
};
struct LotSize {
    double min_qty = 0.0;
    double max_qty = 0.0;
    double step_size = 0.0;
    friend bool operator==(const LotSize&, const LotSize&) = default;
};
struct MinNotional {
    double notional = 0.0;
    friend bool operator==(const MinNotional&, const MinNotional&) = default;
};
// Same members as LotSize but a type of its own: a variant is searched by type, so a shared type
// would leave get_if unable to tell the two rules apart. Order checks apply both to a market
// order.
struct MarketLotSize {
    double min_qty = 0.0;
    double max_qty = 0.0;
    double step_size = 0.0;
    friend bool operator==(const MarketLotSize&, const MarketLotSize&) = default;
};
struct MaxNumOrders {
    std::uint64_t limit = 0;
    friend bool operator==(const MaxNumOrders&, const MaxNumOrders&) = default;
};
// Kept apart from MaxNumOrders for the same reason, as the type is what identifies the rule.
struct MaxNumAlgoOrders {
    std::uint64_t limit = 0;
    friend bool operator==(const MaxNumAlgoOrders&, const MaxNumAlgoOrders&) = default;
};

// A filter of a kind the market does not read, as it came.
struct OpaqueFilter {
    // Holds the whole object, its filterType member included, so writing it back needs no separate
    // tag.
    platform::json::Value value;
    friend bool operator==(const OpaqueFilter&, const OpaqueFilter&) = default;
};

// The tag texts a market's filter variant reads; specialised beside each market's variant.
template <class Known>
struct KnownFilterTags;

// Two variants are nested: the outer one separates known from opaque, the inner one (Known)
// separates the kinds. A default-constructed filter holds a default Known, not an opaque value.
template <class Known>
struct SymbolFilter {
    std::variant<Known, OpaqueFilter> filter;

    // The known filter of kind F, or none.
    template <class F>
    const F* get_if() const {
        // The outer lookup must succeed before the inner one is tried. The returned pointer refers
        // into this object, so it is valid only while the object lives and its filter is not
        // replaced. F must occur exactly once in Known, or the code does not compile.
        const Known* known = std::get_if<Known>(&filter);
        return known != nullptr ? std::get_if<F>(known) : nullptr;
    }
    friend bool operator==(const SymbolFilter&, const SymbolFilter&) = default;
};

}  // namespace ri_vevizidav::binance::models

// Only a well-formed but unknown tag leads to the opaque form. Anything else, such as a value that
// is not an object or a missing tag, goes to the reader of Known, which decides whether it is an
// error.
template <class Known>
struct platform::json::Reader<ri_vevizidav::binance::models::SymbolFilter<Known>> {
    static Result read(ValueRef value, ri_vevizidav::binance::models::SymbolFilter<Known>& out) {
        if (value.is_object()) {
            // Counts every filterType member, since a JSON object may repeat a key; with two of
            // them the tag would be ambiguous, and the object is not treated as opaque.
            std::size_t tags = 0;
            std::string_view tag;
            for (ValueRef member : value) {
                if (member.key() != "filterType") continue;
                ++tags;
                // A tag that is not a string leaves the view empty, which the test below takes as
                // no usable tag.
                if (member.is_string()) tag = member.as_string();
            }
            const auto& known = ri_vevizidav::binance::models::KnownFilterTags<Known>::tags;
            // For example, one filterType whose text is absent from the market's tags gives an
            // opaque filter, while a listed tag with a bad number goes on to Known and fails there
            // instead of being hidden as opaque.
            if (tags == 1 && !tag.empty() && std::find(known.begin(), known.end(), tag) == known.end()) {
                ri_vevizidav::binance::models::OpaqueFilter opaque;
                if (auto read = read_into(value, opaque.value); !read) return read;
                out.filter = std::move(opaque);
                return {};
            }
        }
        // Read into a local first, so that a failed read leaves out as it was. Known must be
        // default-constructible for this.
        Known filter;
        if (auto read = read_into(value, filter); !read) return read;
        out.filter = std::move(filter);
        return {};
    }
};

template <class Known>
struct platform::json::Writer<ri_vevizidav::binance::models::SymbolFilter<Known>> {
    static void write(Output& out, const ri_vevizidav::binance::models::SymbolFilter<Known>& value) {
        std::visit(
            [&](const auto& filter) {
                // The lambda receives either the opaque filter or the whole Known variant, not the
                // record inside it. Passing on the variant matters, because the tag belongs to the
                // variant's description and a bare record would be written without it.
                if constexpr (std::is_same_v<std::decay_t<decltype(filter)>,
                                             ri_vevizidav::binance::models::OpaqueFilter>) {
                    write_value(out, filter.value);
                } else {
                    write_value(out, filter);
                }
            },
            value.filter);
    }
};

template <class Known>
struct platform::text::Debug<ri_vevizidav::binance::models::SymbolFilter<Known>> {
    static void write(std::string& out, const ri_vevizidav::binance::models::SymbolFilter<Known>& value) {
        std::visit(
            [&](const auto& filter) {
                // An opaque filter is printed as its JSON text inside OpaqueFilter(...), while a
                // known one prints like its variant, with no trace of the SymbolFilter wrapper.
                if constexpr (std::is_same_v<std::decay_t<decltype(filter)>,
                                             ri_vevizidav::binance::models::OpaqueFilter>) {
                    out.append("OpaqueFilter(");
                    out.append(platform::json::to_string(filter.value));
                    out.push_back(')');
                } else {
                    platform::text::write_debug(out, filter);
                }
            },
            value.filter);
    }
};

namespace ri_vevizidav::binance::models::detail {
using FilterFloat = zq_core::utils::NumberText;
using FilterU64 = zq_core::utils::UnsignedText;
}  // namespace ri_vevizidav::binance::models::detail

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::PriceFilter> {
    using T = ri_vevizidav::binance::models::PriceFilter;
    using F = ri_vevizidav::binance::models::detail::FilterFloat;
    // Each field gives its snake-case name and the exchange's camel-case key, and goes through the
    // converter that accepts a number or text.
    static constexpr auto description =
        json::record<T>("PriceFilter", json::field(&T::min_price, "min_price", "minPrice").with<F>(),
                        json::field(&T::max_price, "max_price", "maxPrice").with<F>(),
                        json::field(&T::tick_size, "tick_size", "tickSize").with<F>());
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::models::PercentPrice> {
    using T = ri_vevizidav::binance::models::PercentPrice;
    using F = ri_vevizidav::binance::models::detail::FilterFloat;
    using U = ri_vevizidav::binance::models::detail::FilterU64;
    static constexpr auto description =
        json::record<T>("PercentPrice", json::field(&T::multiplier_up, "multiplier_up", "multiplierUp").with<F>(),
                        json::field(&T::multiplier_down, "multiplier_down", "multiplierDown").with<F>(),
                        json::field(&T::multiplier_decimal, "multiplier_decimal", "multiplierDecimal").with<U>());
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::models::LotSize> {
    using T = ri_vevizidav::binance::models::LotSize;
    using F = ri_vevizidav::binance::models::detail::FilterFloat;
    static constexpr auto description =
        json::record<T>("LotSize", json::field(&T::min_qty, "min_qty", "minQty").with<F>(),
                        json::field(&T::max_qty, "max_qty", "maxQty").with<F>(),
                        json::field(&T::step_size, "step_size", "stepSize").with<F>());
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::models::MinNotional> {
    using T = ri_vevizidav::binance::models::MinNotional;
    using F = ri_vevizidav::binance::models::detail::FilterFloat;
    // One name is enough here, as both spellings are the same.
    static constexpr auto description = json::record<T>("MinNotional", json::field(&T::notional, "notional").with<F>());
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::models::MarketLotSize> {
    using T = ri_vevizidav::binance::models::MarketLotSize;
    using F = ri_vevizidav::binance::models::detail::FilterFloat;
    static constexpr auto description =
        json::record<T>("MarketLotSize", json::field(&T::min_qty, "min_qty", "minQty").with<F>(),
                        json::field(&T::max_qty, "max_qty", "maxQty").with<F>(),
                        json::field(&T::step_size, "step_size", "stepSize").with<F>());
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::models::MaxNumOrders> {
    using T = ri_vevizidav::binance::models::MaxNumOrders;
    // No converter is attached, so limit is read by the plain reader of an unsigned integer,
    // unlike the prices and quantities above.
    static constexpr auto description = json::record<T>("MaxNumOrders", json::field(&T::limit, "limit"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::models::MaxNumAlgoOrders> {
    using T = ri_vevizidav::binance::models::MaxNumAlgoOrders;
    static constexpr auto description = json::record<T>("MaxNumAlgoOrders", json::field(&T::limit, "limit"));
};

// The readers of these records, compiled once in binance/models/readers.cpp (platform/json/extern_reader.h).
#define KN_BINANCE_FILTER_READERS(declare)                    \
    declare(ri_vevizidav::binance::models::PriceFilter);      \
    declare(ri_vevizidav::binance::models::LotSize);          \
    declare(ri_vevizidav::binance::models::MarketLotSize);    \
    declare(ri_vevizidav::binance::models::PercentPrice);     \
    declare(ri_vevizidav::binance::models::MaxNumOrders);     \
    declare(ri_vevizidav::binance::models::MaxNumAlgoOrders); \
    declare(ri_vevizidav::binance::models::MinNotional)
// Stands after the Describe specialisations, since a specialisation must be declared before a use
// that would instantiate it. The last entry of the list has no semicolon because this line
// supplies it. A new filter record belongs in the list as well.
KN_BINANCE_FILTER_READERS(KN_JSON_EXTERN_READER);
