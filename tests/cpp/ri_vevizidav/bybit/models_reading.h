#pragma once

// Reading helpers of the Bybit record tests, which are split by model family so that none takes long to compile.

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"
#include "support/fixtures.h"

#define LOAD_BYBIT(var, relative) KN_LOAD_FIXTURE(var, std::string("bybit/v5/") + (relative))

namespace ri_vevizidav::bybit::models {

template <class T>
T read_ok(const std::string& text) {
    auto read = platform::json::from_str<T>(text);
    EXPECT_TRUE(read.has_value()) << read.error().display();
    return read.value_or(T{});
}

template <class T>
std::string read_error(const std::string& text) {
    auto read = platform::json::from_str<T>(text);
    if (read) return "(read)";
    return read.error().message();
}

}  // namespace ri_vevizidav::bybit::models
