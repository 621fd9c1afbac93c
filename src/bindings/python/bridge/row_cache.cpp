#include "bindings/python/bridge/row_cache.h"

#include <cstring>

namespace bindings::python::bridge {

namespace nb = nanobind;

namespace {

// The dict's version tag: every change to a dict gives it a new one. Without it (later Pythons) every call
// gets fresh dicts.
#if PY_VERSION_HEX < 0x030C0000
constexpr bool kVersionedDicts = true;
std::uint64_t dict_version(PyObject* dict) { return reinterpret_cast<PyDictObject*>(dict)->ma_version_tag; }
#else
constexpr bool kVersionedDicts = false;
std::uint64_t dict_version(PyObject*) { return 0; }
#endif

// Python text of a value: ASCII (every number is) copied as it is, anything else decoded as UTF-8.
PyObject* text_of(std::string_view value) {
    const auto size = static_cast<Py_ssize_t>(value.size());
    for (const char c : value) {
        if (static_cast<unsigned char>(c) >= 0x80) return PyUnicode_FromStringAndSize(value.data(), size);
    }
    PyObject* text = PyUnicode_New(size, 127);
    if (text != nullptr) std::memcpy(PyUnicode_1BYTE_DATA(text), value.data(), value.size());
    return text;
}

}  // namespace

nb::object RowShape::dict_of(const kestrelon::utils::DataRow& row) {
    if (row.size() != names_.size()) {
        names_.resize(row.size());
        blank_ = PyRef();
    }
    std::size_t position = 0;
    for (const auto& [field, value] : row) {
        Name& name = names_[position++];
        if (name.object && name.text == field) continue;
        PyObject* made = PyUnicode_FromStringAndSize(field.data(), static_cast<Py_ssize_t>(field.size()));
        if (made == nullptr) throw nb::python_error();
        name = Name{std::string(field), PyRef::steal(made)};
        blank_ = PyRef();
    }
    if (!blank_) {
        nb::object blank = nb::steal(PyDict_New());
        if (!blank.is_valid()) throw nb::python_error();
        for (const Name& name : names_) {
            if (PyDict_SetItem(blank.ptr(), name.object.ptr(), Py_None) != 0) throw nb::python_error();
        }
        blank_ = PyRef(blank);
    }
    // A copy of the blank dict has its room and its keys' hashes already: setting the values only replaces.
    nb::object dict = nb::steal(PyDict_Copy(blank_.ptr()));
    if (!dict.is_valid()) throw nb::python_error();
    position = 0;
    for (const auto& [field, value] : row) {
        nb::object text = nb::steal(text_of(value));
        if (!text.is_valid() || PyDict_SetItem(dict.ptr(), names_[position++].object.ptr(), text.ptr()) != 0) {
            throw nb::python_error();
        }
    }
    return dict;
}

PyObject* RowCache::handed_dict(Entry& entry, const kestrelon::utils::DataRow& row) {
    PyObject* last = entry.handed.ptr();
    if (kVersionedDicts && last != nullptr && Py_REFCNT(last) == 1 && dict_version(last) == entry.handed_version) {
        Py_INCREF(last);
        return last;
    }
    nb::object dict = shape_.dict_of(row);
    entry.handed_version = dict_version(dict.ptr());
    entry.handed = PyRef(dict);
    return dict.release().ptr();
}

std::size_t RowCache::follow(std::deque<Entry>& cached, const kestrelon::runtime::RowWindow& window) {
    if (window.empty()) {
        cached.clear();
        return kRebuilt;
    }
    // Rows that left the window are older than its first; rows that entered it are newer than the last cached.
    const std::uint64_t first = window.front().serial;
    std::size_t dropped = 0;
    for (; !cached.empty() && cached.front().serial < first; ++dropped) cached.pop_front();
    const std::uint64_t last = cached.empty() ? 0 : cached.back().serial;
    std::size_t fresh = 0;
    for (auto it = window.rbegin(); it != window.rend() && it->serial > last; ++it) ++fresh;
    for (auto it = window.end() - static_cast<std::ptrdiff_t>(fresh); it != window.end(); ++it) {
        cached.push_back(Entry{it->serial, {}, 0});
    }
    if (cached.size() == window.size() && cached.front().serial == first) return dropped;

    // Anything else (a window that does not only move forward): walk both sequences together, keeping what is
    // cached and adding what is new.
    std::deque<Entry> next;
    auto it = cached.begin();
    for (const auto& item : window) {
        while (it != cached.end() && it->serial < item.serial) ++it;
        if (it != cached.end() && it->serial == item.serial) {
            next.push_back(std::move(*it));
            ++it;
        } else {
            next.push_back(Entry{item.serial, {}, 0});
        }
    }
    cached.swap(next);
    return kRebuilt;
}

nb::object RowCache::data_map(const std::string& key, const kestrelon::runtime::RowWindow& window) {
    auto found = windows_.find(key);
    if (found == windows_.end()) {
        nb::object name = nb::steal(PyUnicode_FromStringAndSize(key.data(), static_cast<Py_ssize_t>(key.size())));
        if (!name.is_valid()) throw nb::python_error();
        found = windows_.emplace(key, Window{{}, PyRef(name), {}, {}, 0}).first;
    }
    Window& cache = found->second;
    const std::size_t dropped = follow(cache.entries, window);
    // The map handed out last, on the same terms as the list: nobody else holds it and it is unchanged (its version
    // is the one it had when made), so it still maps the key to the list alone, which it then holds besides the cache.
    PyObject* map = cache.map.ptr();
    const bool map_again =
        kVersionedDicts && map != nullptr && Py_REFCNT(map) == 1 && dict_version(map) == cache.map_version;
    if (!map_again) cache.map = PyRef();  // (lets go of the list it holds, unless somebody kept that map)
    nb::object list = reused_list(cache, dropped, window, map_again ? 2 : 1);
    if (list.is_valid() && map_again) return nb::borrow(map);
    cache.map = PyRef();
    if (!list.is_valid()) {
        cache.list = PyRef();  // (gives the earlier call's dicts back, unless somebody kept that list)
        list = nb::steal(PyList_New(static_cast<Py_ssize_t>(cache.entries.size())));
        if (!list.is_valid()) throw nb::python_error();
        Py_ssize_t index = 0;
        auto row = window.begin();
        for (Entry& entry : cache.entries) {
            PyList_SET_ITEM(list.ptr(), index++, handed_dict(entry, (row++)->row));
        }
        cache.list = PyRef(list);
    }
    nb::object out = nb::steal(PyDict_New());
    if (!out.is_valid() || PyDict_SetItem(out.ptr(), cache.key.ptr(), list.ptr()) != 0) throw nb::python_error();
    cache.map = PyRef(out);
    cache.map_version = dict_version(out.ptr());
    return out;
}

nb::object RowCache::reused_list(Window& cache, std::size_t dropped, const kestrelon::runtime::RowWindow& window,
                                 Py_ssize_t holders) {
    PyObject* list = cache.list.ptr();
    if (!kVersionedDicts || list == nullptr || dropped == kRebuilt || Py_REFCNT(list) != holders) return {};
    const auto listed = static_cast<std::size_t>(PyList_GET_SIZE(list));
    if (dropped > listed || listed - dropped > cache.entries.size()) return {};
    // The rows still in the window must be the list's, each dict unchanged and held by the list and the cache
    // only.
    auto entry = cache.entries.begin();
    for (std::size_t i = dropped; i < listed; ++i, ++entry) {
        PyObject* item = PyList_GET_ITEM(list, static_cast<Py_ssize_t>(i));
        if (item != entry->handed.ptr() || Py_REFCNT(item) != 2 || dict_version(item) != entry->handed_version) {
            return {};
        }
    }
    nb::object reused = nb::borrow(list);
    if (dropped > 0 && PyList_SetSlice(list, 0, static_cast<Py_ssize_t>(dropped), nullptr) != 0) {
        throw nb::python_error();
    }
    auto row = window.begin() + static_cast<std::ptrdiff_t>(listed - dropped);
    for (; entry != cache.entries.end(); ++entry, ++row) {
        nb::object dict = nb::steal(handed_dict(*entry, row->row));
        if (PyList_Append(list, dict.ptr()) != 0) throw nb::python_error();
    }
    return reused;
}

std::size_t RowCache::cached_rows(const std::string& key) const {
    auto found = windows_.find(key);
    return found == windows_.end() ? 0 : found->second.entries.size();
}

}  // namespace bindings::python::bridge
