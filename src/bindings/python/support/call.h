#pragma once

// The one gate of a binding's arguments: a call's table of parameters, each with the kind its value is read as
// (kinds.h, models/kinds.h). `convert` binds the Python arguments to the table (args.h) and reads each by its kind,
// in order, before the call does anything: what the kind takes passes, and everything else is refused, a TypeError
// naming the argument ("argument 'symbol': 'NoneType' object cannot be converted to 'Symbol'"), or the kind's own
// OverflowError or ValueError. A parameter may be left out exactly when its kind takes None (Optional<K>, or a
// kind that says `omissible`): left out, it reads as None does. The signature help(), `inspect` and the stubs show
// is made from the same table, so what a call takes and what it says it takes cannot part.
//
//     const Call<Nested<Symbol>, Optional<TextMap>> kCancelAll{"Trader.cancel_all_orders", {"symbol", "extra_params"},
//                                                              "collections.abc.Coroutine[...]"};
//     auto [symbol, extra_params] = kCancelAll.convert(args, kwargs);

#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nanobind/nanobind.h>

#include "bindings/python/support/args.h"

namespace bindings::python::support {

namespace nb = nanobind;

// A kind whose parameter may be left out: its reader takes None, and a left-out argument reads as None.
template <class Kind>
concept Omissible = requires {
    requires Kind::omissible;
};

template <class... Kinds>
class Call {
public:
    using Values = std::tuple<typename Kinds::type...>;

    Call(std::string function, std::array<const char*, sizeof...(Kinds)> names, std::string returns = {})
        : signature_{std::move(function),
                     std::vector<std::string>(names.begin(), names.end()),
                     kRequired,
                     {Kinds::python_type()...},
                     std::move(returns)} {}

    const Signature& signature() const { return signature_; }

    // The arguments read by their kinds, in the table's order; the first one refused raises.
    Values convert(const nb::args& args, const nb::kwargs& kwargs) const {
        const BoundArguments bound = bind_arguments(signature_, args, kwargs);
        return read(bound, std::index_sequence_for<Kinds...>{});
    }

private:
    // The parameters that must be given: those before the first omissible one, and no required one after it.
    static constexpr std::size_t required_count() {
        constexpr std::array<bool, sizeof...(Kinds)> omissible{Omissible<Kinds>...};
        std::size_t required = 0;
        while (required < omissible.size() && !omissible[required]) ++required;
        for (std::size_t i = required; i < omissible.size(); ++i) {
            if (!omissible[i]) throw "a required parameter cannot follow one that may be left out";
        }
        return required;
    }
    static constexpr std::size_t kRequired = required_count();

    template <std::size_t... I>
    Values read(const BoundArguments& bound, std::index_sequence<I...>) const {
        // A braced list reads its elements in order: the first argument refused is the first of the table.
        return Values{convert_argument(bound, I, [](nb::handle value) {
            return value.is_valid() ? Kinds::from(value) : Kinds::from(nb::none());
        })...};
    }

    Signature signature_;
};

}  // namespace bindings::python::support
