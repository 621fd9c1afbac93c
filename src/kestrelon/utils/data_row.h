#pragma once

// One row of a data series as the market-data service delivers it: text keys to text values. Candle rows
// carry "start" (milliseconds since the Unix epoch), "open", "high", "low", "close" and "volume".
// Kept ordered so that log lines showing a row read the same every time.

#include <map>
#include <string>

namespace kestrelon::utils {

using DataRow = std::map<std::string, std::string>;

}  // namespace kestrelon::utils
