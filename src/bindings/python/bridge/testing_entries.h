#pragma once

// TEST-ONLY: entry points of `kestrelon._testing` that exercise the asyncio bridge and the log bridge on their
// own (see testing_entries.cpp). Nothing in the system uses them.

#include <nanobind/nanobind.h>

namespace bindings::python::bridge {

void add_bridge_testing_entries(nanobind::handle testing);

}  // namespace bindings::python::bridge
