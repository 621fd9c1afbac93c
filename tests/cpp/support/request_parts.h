#pragma once

// Reading a recorded request the way the exchange stand-ins do: a header by name (letter case ignored) and the
// query of a target as a map (no decoding).

#include <map>
#include <string>
#include <string_view>

#include "support/https_stand_in.h"

namespace support {

// The value of the first header named `name` (any letter case), or "".
std::string header_of(const RecordedRequest& request, std::string_view name);
// "a=1&b=2" after the "?" of `target`, as name -> value; a pair without "=" has an empty value.
std::map<std::string, std::string> query_of(std::string_view target);

}  // namespace support
