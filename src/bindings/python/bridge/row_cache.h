#pragma once

// The Python form of the backtest's row windows. A row becomes a Python dict once, when it first appears in
// a window, and stays cached while it remains there; each handler call gets a new data map, a new list and its
// own dict per row, so whatever a strategy does to what it received never reaches a later call. A row's dict
// is a copy of the cached one, and the copy handed out last time is handed out again only when nobody else
// holds it any more and it is unchanged (its dict version is the one it had when made): a strategy that keeps
// nothing and changes nothing costs no copies.
//
// The cache follows its window as the window moves: rows that left it are dropped from the front, rows that
// entered it are converted at the back, so a call costs the list of references and a check per row, whatever
// the window's length.
//
//     RowCache cache;                                 // one per handler table
//     nb::object data = cache.data_map(key, window);  // {key: [{"start": ...}, ...]}, oldest first
//
// Used on the loop's thread with the interpreter lock held.

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/py_ref.h"
#include "kestrelon/runtime/row_window.h"

namespace bindings::python::bridge {

class RowCache {
public:
    // Raises a Python error (as nb::python_error) when an object cannot be built.
    nanobind::object data_map(const std::string& key, const kestrelon::runtime::RowWindow& window);

    // Rows held for `key` (for tests of the cache itself).
    std::size_t cached_rows(const std::string& key) const;

private:
    struct Entry {
        std::uint64_t serial = 0;
        PyRef dict;    // as converted; never handed out
        PyRef handed;  // the copy handed out last
        std::uint64_t handed_version = 0;
    };
    struct Window {
        std::deque<Entry> entries;  // in the window's order (increasing serials)
        PyRef key;                  // the key as Python text
    };
    // Brings `cached` to the rows of `window`.
    static void follow(std::deque<Entry>& cached, const kestrelon::runtime::RowWindow& window);
    std::map<std::string, Window, std::less<>> windows_;
};

// A new dict of str -> str from one row.
nanobind::object row_dict(const kestrelon::utils::DataRow& row);

}  // namespace bindings::python::bridge
