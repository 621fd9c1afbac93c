#pragma once

// Binding of constructor arguments in the system's own wording: parameters by position or keyword,
// "X.__new__() missing 1 required positional argument: 'quote'", "... takes from 1 to 3 positional
// arguments but 4 were given", "... got an unexpected keyword argument 'k'", "... got multiple values for
// argument 'k'". Conversion of each bound argument goes through `convert_argument`, which puts
// "argument 'name': " in front of a TypeError's text and lets any other error pass unchanged. A call's table of
// parameters and their kinds (call.h) does both.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <nanobind/nanobind.h>

namespace bindings::python::support {

namespace nb = nanobind;

struct Signature {
    std::string function;             // "Symbol.__new__"
    std::vector<std::string> params;  // in order
    std::size_t required = 0;         // the first `required` params have no default
    // What help(), `inspect` and the type stubs show (signatures.h): the Python type of each parameter, fully
    // qualified ("kestrelon.models.Symbol"), and of the result. Empty: not shown.
    std::vector<std::string> types = {};
    std::string returns = {};
};

// The bound arguments, one per parameter; an omitted optional parameter is a null handle.
class BoundArguments {
public:
    BoundArguments(const Signature& signature, std::vector<nb::handle> values)
        : signature_(&signature), values_(std::move(values)) {}

    // The argument given for the parameter `index`; an invalid handle where it was left out.
    nb::handle operator[](std::size_t index) const { return values_[index]; }
    const std::string& name(std::size_t index) const { return signature_->params[index]; }

private:
    const Signature* signature_;
    std::vector<nb::handle> values_;
};

BoundArguments bind_arguments(const Signature& signature, const nb::args& args, const nb::kwargs& kwargs);

// Sets the TypeError being raised again, its text after the prefix "argument '<name>': ".
void prefix_type_error(const std::string& name);

// Runs `convert` on `value`, the argument (or setting) `name`; a TypeError it raises gets the prefix
// "argument '<name>': ".
template <class F>
auto convert_named(const std::string& name, nb::handle value, F&& convert) -> decltype(convert(value)) {
    try {
        return convert(value);
    } catch (nb::python_error& error) {
        if (!error.matches(PyExc_TypeError)) throw;
        error.restore();
        prefix_type_error(name);
        throw nb::python_error();
    }
}

// Runs `convert` on one argument; a TypeError it raises gets the prefix "argument '<name>': ".
template <class F>
auto convert_argument(const BoundArguments& bound, std::size_t index, F&& convert) -> decltype(convert(nb::handle())) {
    return convert_named(bound.name(index), bound[index], std::forward<F>(convert));
}

}  // namespace bindings::python::support
