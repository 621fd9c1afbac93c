#pragma once

// The log target every event of the runtime is logged under.

#include <string_view>

namespace kestrelon::runtime {

inline constexpr std::string_view log_target = "kestrelon::runtime";

}  // namespace kestrelon::runtime
