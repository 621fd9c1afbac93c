#pragma once

// A record kept as JSON text in the shared cache (the exchange clients' instrument lists). A text that does not
// read is logged under `log_target` and counts as absent, so the caller fetches the record again and replaces
// the entry instead of failing every construction.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/text/display.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::utils {

template <class T>
std::expected<std::optional<T>, domain::GeneralError> cached_record(domain::Cache& cache, const std::string& key,
                                                                    std::string_view log_target) {
    auto text = cache.get(key);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return std::optional<T>();
    auto read = platform::json::from_str<T>(**text);
    if (!read) {
        KN_LOG_WARN(log_target, "Cached symbol info under {} does not read ({}); fetching it again", key,
                    platform::text::display(read.error()));
        return std::optional<T>();
    }
    return std::optional<T>(std::move(*read));
}

}  // namespace zq_core::utils
