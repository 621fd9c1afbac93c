/*
 * Matches the positional and keyword arguments of a Python call to a table of parameters and words
 * the TypeErrors for calls that do not fit. Positional arguments fill the slots first, then
 * keywords, and only then are gaps among the required parameters looked for. Nothing is converted
 * here: the slots are borrowed handles, so the signature, `args` and `kwargs` must outlive the
 * returned BoundArguments. Conversion comes later through `convert_argument`, which uses
 * `prefix_type_error` to name the argument.
 */
#include "bindings/python/support/args.h"

#include "bindings/python/support/errors.h"

namespace bindings::python::support {

namespace {

// 'a'; 'a' and 'b'; 'a', 'b', and 'c'
std::string quoted_list(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The comma depends on the length of the list, the word on the position: for three
            // names, i = 1 adds ", " and i = 2 adds ", and ", while two names get " and " alone.
            if (names.size() > 2) out += ",";
            out += (i + 1 == names.size()) ? " and " : " ";
        }
        out += "'" + names[i] + "'";
    }
    return out;
}

}  // namespace

BoundArguments bind_arguments(const Signature& signature, const nb::args& args, const nb::kwargs& kwargs) {
    const std::size_t count = signature.params.size();
    const std::size_t given = args.size();
    const std::string& function = signature.function;
    // Checked before the slots are filled, so the positional loop below cannot write past
    // `values`.
    if (given > count) {
        std::string takes = signature.required == count
                                ? std::to_string(count)
                                : "from " + std::to_string(signature.required) + " to " + std::to_string(count);
        raise_type_error(function + "() takes " + takes + " positional arguments but " + std::to_string(given) +
                         (given == 1 ? " was" : " were") + " given");
    }
    std::vector<nb::handle> values(count);
    for (std::size_t i = 0; i < given; ++i) values[i] = args[i];
    for (auto [key, value] : kwargs) {
        std::string name = nb::str(key).c_str();
        // `count` is one past the last slot and stands for "no such parameter".
        std::size_t index = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (signature.params[i] == name) index = i;
        }
        if (index == count) raise_type_error(function + "() got an unexpected keyword argument '" + name + "'");
        // Keyword names are unique within a call, so a filled slot means the argument was also
        // given by position.
        if (values[index].is_valid()) raise_type_error(function + "() got multiple values for argument '" + name + "'");
        values[index] = value;
    }
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < signature.required; ++i) {
        if (!values[i].is_valid()) missing.push_back(signature.params[i]);
    }
    if (!missing.empty()) {
        raise_type_error(function + "() missing " + std::to_string(missing.size()) + " required positional argument" +
                         (missing.size() == 1 ? "" : "s") + ": " + quoted_list(missing));
    }
    return BoundArguments(signature, std::move(values));
}

// Needs a pending Python error, which `convert_named` restores just before the call. The fetch
// takes ownership of the three references and clears the error; normalizing makes `value` an
// exception instance whose str() is the message.
void prefix_type_error(const std::string& name) {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    std::string text;
    if (value != nullptr) {
        if (PyObject* str = PyObject_Str(value)) {
            if (const char* utf8 = PyUnicode_AsUTF8(str)) text = utf8;
            Py_DECREF(str);
        }
        // A failing str() leaves its own error pending; it is dropped and the text stays empty or
        // partial to the prefix.
        PyErr_Clear();
    }
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    PyErr_SetString(PyExc_TypeError, ("argument '" + name + "': " + text).c_str());
}

}  // namespace bindings::python::support
