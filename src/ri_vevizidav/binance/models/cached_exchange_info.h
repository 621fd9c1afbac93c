#pragma once

// How every Binance client gets its exchange information when it is built: from the shared cache when that holds
// a copy that reads and converts, else from the exchange (one request), stored in the cache (as the records'
// written text) only once it has converted. Unreadable or unconvertible cached text is fetched again and
// overwritten.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/cached_record.h"

namespace ri_vevizidav::binance::models {

template <class Info>
struct LoadedExchangeInfo {
    Info information;
    SymbolInfoMap unified;
};

// `convert(const Info&)` gives the unified table or an error; `fetch()` is awaited for the exchange's answer.
template <class Info, class Convert, class Fetch>
boost::asio::awaitable<std::expected<LoadedExchangeInfo<Info>, zq_core::domain::GeneralError>> load_exchange_info(
    zq_core::domain::Cache& cache, const std::string& key, std::string_view log_target, Convert convert, Fetch fetch) {
    auto cached = zq_core::utils::cached_record<Info>(cache, key, log_target);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    if (*cached) {
        auto converted = convert(**cached);
        if (converted) co_return LoadedExchangeInfo<Info>{std::move(**cached), std::move(*converted)};
        KN_LOG_WARN(log_target, "Cached symbol info under {} does not convert ({}); fetching it again", key,
                    converted.error().message());
    }
    auto fetched = co_await fetch();
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    auto converted = convert(*fetched);
    if (!converted) co_return std::unexpected(std::move(converted.error()));
    auto stored = cache.set(key, platform::json::to_string(*fetched));
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return LoadedExchangeInfo<Info>{std::move(*fetched), std::move(*converted)};
}

}  // namespace ri_vevizidav::binance::models
