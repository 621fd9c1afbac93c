#pragma once

// Signatures that Python tools can read for functions that bind their own arguments (args.h) and so take
// `*args, **kwargs` at the C++ level. One `Signature` gives nanobind the stub text (`nb::sig`, read by the stub
// generator) and gives the class a thin built-in function in place of the nanobind one, whose text signature
// `inspect.signature` and help() read; calls pass straight through to the nanobind function, so argument
// errors keep their texts. Constructors get the class attribute `__signature__` instead: nanobind creates
// instances through the class's own `__init__`, which stays in place.
//
//     def_method(type, kOpen, &open, "Opens a position ...");   // kOpen: the Call "StrategyTrader.open"

#include <string>
#include <utility>

#include <nanobind/nanobind.h>

#include "bindings/python/support/args.h"
#include "bindings/python/support/call.h"

namespace bindings::python::support {

namespace nb = nanobind;

enum class Receiver { Instance, Static };

// "def open(self, symbol: kestrelon.models.Symbol, limit: float | None = None) -> collections.abc.Coroutine[...]"
std::string stub_signature(const Signature& signature, Receiver receiver);

// The last part of `signature.function`: "open".
std::string method_name(const Signature& signature);

// A copy of `text` that lives as long as the process (nanobind keeps the pointers it is given).
const char* lasting_text(std::string text);

// Replaces the nanobind function `name` of `type` by a built-in one with the text signature and `doc`.
void expose_signature(nb::handle type, const Signature& signature, Receiver receiver, const char* doc);

// Sets `type.__signature__` to the constructor's parameters (all by position or keyword, optional ones None).
void expose_constructor_signature(nb::handle type, const Signature& signature);

// A method (static: a static method) whose arguments `function` reads through `call` (call.h).
template <class T, class... Kinds, class F>
void def_method(nb::class_<T>& type, const Call<Kinds...>& call, F&& function, const char* doc) {
    const Signature& signature = call.signature();
    type.def(lasting_text(method_name(signature)), std::forward<F>(function),
             nb::sig(lasting_text(stub_signature(signature, Receiver::Instance))), doc);
    expose_signature(type, signature, Receiver::Instance, doc);
}

template <class T, class... Kinds, class F>
void def_static(nb::class_<T>& type, const Call<Kinds...>& call, F&& function, const char* doc) {
    const Signature& signature = call.signature();
    type.def_static(lasting_text(method_name(signature)), std::forward<F>(function),
                    nb::sig(lasting_text(stub_signature(signature, Receiver::Static))), doc);
    expose_signature(type, signature, Receiver::Static, doc);
}

// The nanobind functions under the wrappers, as (class, name, function) tuples: the stub generator documents
// these (`kestrelon._native_functions`).
nb::list native_functions();

}  // namespace bindings::python::support
