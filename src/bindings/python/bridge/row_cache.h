#pragma once

// The Python form of the backtest's row windows. Each handler call gets a new data map, a new list and its own
// dict per row, so whatever a strategy does to what it received never reaches a later call. The dict handed
// out for a row last time is handed out again only when nobody else holds it any more and it is unchanged (its
// dict version is the one it had when made); otherwise the row is converted anew. A strategy that keeps
// nothing and changes nothing thus costs one conversion per row, when the row enters the window. The field
// names are made once and shared by every row's dict.
//
// The cache follows its window as the window moves: rows that left it are dropped from the front, rows that
// entered it are added at the back. The list handed out last is handed out again, moved on, on the same
// terms as the dicts (nobody else holds it and it still shows the rows' unchanged dicts), so a call costs a
// check per row and the rows that entered the window; and so is the data map, when it still maps the key to that
// list alone.
//
//     RowCache cache;                                 // one per handler table
//     nb::object data = cache.data_map(key, window);  // {key: [{"start": ...}, ...]}, oldest first
//
// Used on the loop's thread with the interpreter lock held.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/py_ref.h"
#include "kestrelon/runtime/row_window.h"

namespace bindings::python::bridge {

// The fields of a series' rows as Python text, made once, with a dict of them that a row's dict is copied
// from (rows of one series share their fields and order; a row with other fields replaces them).
class RowShape {
public:
    // A new dict of str -> str from one row, in the row's order; raises on failure.
    nanobind::object dict_of(const kestrelon::utils::DataRow& row);

private:
    struct Name {
        std::string text;
        PyRef object;
    };
    std::vector<Name> names_;
    PyRef blank_;  // names_ -> None; none until the next row is converted
};

class RowCache {
public:
    // Raises a Python error (as nb::python_error) when an object cannot be built.
    nanobind::object data_map(const std::string& key, const kestrelon::runtime::RowWindow& window);

    // Rows held for `key` (for tests of the cache itself).
    std::size_t cached_rows(const std::string& key) const;

private:
    struct Entry {
        std::uint64_t serial = 0;
        PyRef handed;  // the dict handed out last; none before the first call that shows the row
        std::uint64_t handed_version = 0;
    };
    struct Window {
        std::deque<Entry> entries;  // in the window's order (increasing serials)
        PyRef key;                  // the key as Python text
        PyRef list;                 // the list handed out last
        PyRef map;                  // the data map handed out last
        std::uint64_t map_version = 0;
    };
    static constexpr std::size_t kRebuilt = static_cast<std::size_t>(-1);
    // Brings `cached` to the rows of `window`: the number of rows dropped from its front, or kRebuilt when
    // the window did not just move forward.
    static std::size_t follow(std::deque<Entry>& cached, const kestrelon::runtime::RowWindow& window);
    // The list handed out last, moved on with the window, when nobody else holds it (but the cache and the map
    // handed out again: `holders` in all) and every row it still shows is unchanged (so that handing it out again is
    // handing out a new list); none otherwise.
    nanobind::object reused_list(Window& cache, std::size_t dropped, const kestrelon::runtime::RowWindow& window,
                                 Py_ssize_t holders);
    // A new reference to a dict of the row that only this call holds.
    PyObject* handed_dict(Entry& entry, const kestrelon::utils::DataRow& row);

    std::map<std::string, Window, std::less<>> windows_;
    RowShape shape_;
};

}  // namespace bindings::python::bridge
