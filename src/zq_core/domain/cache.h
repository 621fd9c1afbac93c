#pragma once

// The shared text cache in which exchange clients keep the instrument lists they load, so each list is
// fetched once per cache and environment. Safe for concurrent use; shared by reference counting.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::domain {

class Cache {
public:
    virtual ~Cache() = default;

    // The text stored under `key`, or nothing.
    virtual std::expected<std::optional<std::string>, GeneralError> get(std::string_view key) = 0;
    // Stores `value` under `key`, replacing an older text.
    virtual std::expected<void, GeneralError> set(std::string key, std::string value) = 0;
};

using SharedCache = std::shared_ptr<Cache>;

// A bounded in-memory cache of at most `capacity` entries; when full, the least recently used entry goes.
// Neither operation fails.
SharedCache new_string_cache(std::size_t capacity);

}  // namespace zq_core::domain

// Only the type is shown, never the contents.
template <>
struct platform::text::Debug<zq_core::domain::Cache> {
    static void write(std::string& out, const zq_core::domain::Cache&) { out.append("Cache"); }
};
