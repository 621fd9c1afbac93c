#pragma once

// The exchange system an account lives on: production, test network or demo trading.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/enumeration.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::domain {

enum class Environment : std::uint8_t {
    Mainnet = 0,
    Testnet = 1,
    Demo = 2,
};

// Name ("Mainnet"): the debug form.
std::string_view environment_name(Environment environment);

// Written form ("mainnet"): the display and JSON form.
std::string_view environment_written(Environment environment);

// Exact, case-sensitive match against "MAINNET", "Mainnet", "mainnet" (and likewise for the others).
std::optional<Environment> environment_from_text(std::string_view text);

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::Environment> {
    static void write(std::string& out, zq_core::domain::Environment value) {
        out.append(zq_core::domain::environment_name(value));
    }
};

template <>
struct platform::text::Display<zq_core::domain::Environment> {
    static void write(std::string& out, zq_core::domain::Environment value) {
        out.append(zq_core::domain::environment_written(value));
    }
};

// Read from "MAINNET", "Mainnet" or "mainnet" (and likewise); a rejected text lists the names. Written as
// "mainnet".
template <>
struct platform::json::Describe<zq_core::domain::Environment> {
    using E = zq_core::domain::Environment;
    static constexpr auto description = json::enumeration<E>(
        "Environment", json::variant(E::Mainnet, "Mainnet").reads("MAINNET", "Mainnet", "mainnet").displays("mainnet"),
        json::variant(E::Testnet, "Testnet").reads("TESTNET", "Testnet", "testnet").displays("testnet"),
        json::variant(E::Demo, "Demo").reads("DEMO", "Demo", "demo").displays("demo"));
};

template <>
struct platform::json::Writer<zq_core::domain::Environment> {
    static void write(Output& out, zq_core::domain::Environment value) {
        out.string(zq_core::domain::environment_written(value));
    }
};
