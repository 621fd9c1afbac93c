#include "bindings/python/bridge/row_cache.h"

namespace bindings::python::bridge {

namespace nb = nanobind;

namespace {

// The dict's version tag: every change to a dict gives it a new one. Without it (later Pythons) every call
// gets fresh copies.
#if PY_VERSION_HEX < 0x030C0000
constexpr bool kVersionedDicts = true;
std::uint64_t dict_version(PyObject* dict) { return reinterpret_cast<PyDictObject*>(dict)->ma_version_tag; }
#else
constexpr bool kVersionedDicts = false;
std::uint64_t dict_version(PyObject*) { return 0; }
#endif

// A new reference to a dict of the row that only this call holds.
PyObject* handed_copy(PyRef& dict, PyRef& handed, std::uint64_t& handed_version) {
    PyObject* last = handed.ptr();
    if (kVersionedDicts && last != nullptr && Py_REFCNT(last) == 1 && dict_version(last) == handed_version) {
        Py_INCREF(last);
        return last;
    }
    PyObject* copy = PyDict_Copy(dict.ptr());
    if (copy == nullptr) throw nb::python_error();
    handed = PyRef(nb::handle(copy));
    handed_version = dict_version(copy);
    return copy;
}

}  // namespace

nb::object row_dict(const kestrelon::utils::DataRow& row) {
    nb::object dict = nb::steal(PyDict_New());
    if (!dict.is_valid()) throw nb::python_error();
    for (const auto& [field, value] : row) {
        nb::object name = nb::steal(PyUnicode_FromStringAndSize(field.data(), static_cast<Py_ssize_t>(field.size())));
        nb::object text = nb::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
        if (!name.is_valid() || !text.is_valid() || PyDict_SetItem(dict.ptr(), name.ptr(), text.ptr()) != 0) {
            throw nb::python_error();
        }
    }
    return dict;
}

void RowCache::follow(std::deque<Entry>& cached, const kestrelon::runtime::RowWindow& window) {
    if (window.empty()) {
        cached.clear();
        return;
    }
    // Rows that left the window are older than its first; rows that entered it are newer than the last cached.
    const std::uint64_t first = window.front().serial;
    while (!cached.empty() && cached.front().serial < first) cached.pop_front();
    const std::uint64_t last = cached.empty() ? 0 : cached.back().serial;
    std::size_t fresh = 0;
    for (auto it = window.rbegin(); it != window.rend() && it->serial > last; ++it) ++fresh;
    for (auto it = window.end() - static_cast<std::ptrdiff_t>(fresh); it != window.end(); ++it) {
        cached.push_back(Entry{it->serial, PyRef::steal(row_dict(it->row).release().ptr())});
    }
    if (cached.size() == window.size() && cached.front().serial == first) return;

    // Anything else (a window that does not only move forward): walk both sequences together, reusing what is
    // cached and converting what is new.
    std::deque<Entry> next;
    auto it = cached.begin();
    for (const auto& item : window) {
        while (it != cached.end() && it->serial < item.serial) ++it;
        if (it != cached.end() && it->serial == item.serial) {
            next.push_back(std::move(*it));
            ++it;
        } else {
            next.push_back(Entry{item.serial, PyRef::steal(row_dict(item.row).release().ptr())});
        }
    }
    cached.swap(next);
}

nb::object RowCache::data_map(const std::string& key, const kestrelon::runtime::RowWindow& window) {
    auto found = windows_.find(key);
    if (found == windows_.end()) {
        nb::object name = nb::steal(PyUnicode_FromStringAndSize(key.data(), static_cast<Py_ssize_t>(key.size())));
        if (!name.is_valid()) throw nb::python_error();
        found = windows_.emplace(key, Window{{}, PyRef(name)}).first;
    }
    Window& cache = found->second;
    follow(cache.entries, window);

    nb::object list = nb::steal(PyList_New(static_cast<Py_ssize_t>(cache.entries.size())));
    if (!list.is_valid()) throw nb::python_error();
    Py_ssize_t index = 0;
    for (Entry& entry : cache.entries) {
        PyList_SET_ITEM(list.ptr(), index++, handed_copy(entry.dict, entry.handed, entry.handed_version));
    }
    nb::object out = nb::steal(PyDict_New());
    if (!out.is_valid() || PyDict_SetItem(out.ptr(), cache.key.ptr(), list.ptr()) != 0) throw nb::python_error();
    return out;
}

std::size_t RowCache::cached_rows(const std::string& key) const {
    auto found = windows_.find(key);
    return found == windows_.end() ? 0 : found->second.entries.size();
}

}  // namespace bindings::python::bridge
