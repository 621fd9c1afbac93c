#pragma once

// Every event of the market-data client shares one target, so the Python log bridge can pass them together.

#include <string_view>

namespace kestrelon::datasource {

inline constexpr std::string_view log_target = "kestrelon::datasource::client";

}  // namespace kestrelon::datasource
