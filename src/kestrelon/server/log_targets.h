#pragma once

// The log targets the server's events share: the server's own, and that of creating a follower.

#include <string_view>

namespace kestrelon::server {

inline constexpr std::string_view log_target = "kestrelon::server";
inline constexpr std::string_view create_log_target = "kestrelon::server::routes::follower::create";

}  // namespace kestrelon::server
