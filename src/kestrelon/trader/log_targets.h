#pragma once

// The log targets the traders' events share, each with the files of its trader.

#include <string_view>

namespace kestrelon::trader {

inline constexpr std::string_view local_trader_log_target = "kestrelon::trader::local_trader";
inline constexpr std::string_view exchange_trader_log_target = "kestrelon::trader::exchange_trader";

}  // namespace kestrelon::trader
