#pragma once

// How GoogleTest prints the domain's values in a failure: an enumeration of the namespaces below as its debug form
// (platform/text/debug.h: "Filled", "BybitLinear", "Sell"), one without a debug form as its number, and an order
// type and a currency pair as their debug forms, where GoogleTest would print their bytes ("1-byte object <01>").
// Every test unit includes this header through the test programs' precompiled header (KN_TEST_PCH,
// cmake/KestrelonTargets.cmake), so that no two units of a program print a value differently. It only names the
// types it prints: their headers, and their debug forms, are the units' own.

#include <concepts>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace platform::text {
template <class T>
struct Debug;
}  // namespace platform::text

namespace zq_core::domain {
struct CurrencyPair;
struct OrderType;
}  // namespace zq_core::domain

namespace support::printers {

template <class T>
concept Printed =
    std::is_enum_v<T> || std::same_as<T, zq_core::domain::OrderType> || std::same_as<T, zq_core::domain::CurrencyPair>;

template <class T>
concept Described = requires(std::string& out, const T& value) {
    platform::text::Debug<T>::write(out, value);
};

// Found by GoogleTest through the using-declarations below (argument-dependent lookup), and preferred to its own
// printer as the more constrained.
template <Printed T>
void PrintTo(const T& value, std::ostream* out) {
    if constexpr (Described<T>) {
        std::string text;
        platform::text::Debug<T>::write(text, value);
        *out << text;
    } else {
        *out << static_cast<long long>(std::to_underlying(value));
    }
}

}  // namespace support::printers

namespace zq_core::domain {
using support::printers::PrintTo;
}
namespace zq_core::client::rest {
using support::printers::PrintTo;
}
namespace zq_core::utils {
using support::printers::PrintTo;
}
namespace kestrelon::records {
using support::printers::PrintTo;
}
namespace kestrelon::trader {
using support::printers::PrintTo;
}
namespace kestrelon::server {
using support::printers::PrintTo;
}
