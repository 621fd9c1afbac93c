#pragma once

// What tests read from the source tree: recorded exchange bodies below tests/fixtures/ (a test whose fixture cannot
// be read fails) and the Python stand-ins below tests/fakes/, run with the Python the build found.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace support {

// The fixture tree's root (tests/fixtures of the source tree).
std::filesystem::path fixtures_root();

// The bytes of the fixture at `relative` (below the root, e.g. "bybit/v5/order/create.response.json"), or
// nothing when it cannot be read.
std::optional<std::string> read_fixture(std::string_view relative);

// The root of the source tree.
std::filesystem::path source_root();

// The Python interpreter the build was configured with.
std::string python_executable();

}  // namespace support

// Declares `var` holding the fixture's text; fails the test (and leaves it) when the fixture cannot be read.
#define KN_LOAD_FIXTURE(var, relative)                                        \
    const std::optional<std::string> var = ::support::read_fixture(relative); \
    ASSERT_TRUE(var.has_value()) << "fixture missing: " << (::support::fixtures_root() / std::string_view(relative))
