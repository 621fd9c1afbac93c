#pragma once

// Recorded exchange bodies shared with the team (documentation examples), found at $KN_FIXTURES_DIR or else
// beside the repository (../shared/fixtures). A test whose fixture is missing is skipped, not failed.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace support {

// The fixture tree's root.
std::filesystem::path fixtures_root();

// The bytes of the fixture at `relative` (below the root, e.g. "bybit/v5/order/create.response.json"), or
// nothing when it cannot be read.
std::optional<std::string> read_fixture(std::string_view relative);

}  // namespace support

// Declares `var` holding the fixture's text; skips the test when the fixture is not available.
#define KN_LOAD_FIXTURE(var, relative)                                        \
    const std::optional<std::string> var = ::support::read_fixture(relative); \
    if (!var) GTEST_SKIP() << "fixture not available: " << std::string_view(relative)
