#pragma once

// The fast read of a history answer: the body's JSON read straight into rows, without the value tree.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kestrelon/utils/data_row.h"

namespace kestrelon::datasource {

// Reads `{"<topic>": [{"<key>": "<text>", ...}, ...], ...}` into `out` (a repeated topic or key keeps its
// last value). False for anything else: a syntax fault, a value that is not text, another shape, or an
// object with an "_error" member; the caller then reads the body the general way, which names the fault.
bool read_history_rows(std::string_view body, std::map<std::string, std::vector<utils::DataRow>>& out);

}  // namespace kestrelon::datasource
