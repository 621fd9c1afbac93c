#pragma once

// How a Binance market client gets its exchange information when it is built: from the shared cache when it holds
// text that reads and converts, else from the exchange, storing the text only once its conversion passed.
// Unreadable or unconvertible cached text is fetched again and overwritten.

#include <expected>
#include <optional>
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

namespace ri_vevizidav::binance {

template <class Info>
struct LoadedSymbolInfo {
    Info information;
    models::SymbolInfoMap unified;
};

// `convert(const Info&)` gives the unified table or an error; `fetch()` is awaited for the exchange's answer.
template <class Info, class Convert, class Fetch>
boost::asio::awaitable<std::expected<LoadedSymbolInfo<Info>, zq_core::domain::GeneralError>> load_symbol_info(
    zq_core::domain::Cache& cache, const std::string& key, Convert convert, Fetch fetch, std::string_view log_target) {
    auto cached = zq_core::utils::cached_record<Info>(cache, key, log_target);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    if (*cached) {
        auto converted = convert(**cached);
        if (converted) co_return LoadedSymbolInfo<Info>{std::move(**cached), std::move(*converted)};
        KN_LOG_WARN(log_target, "Cached symbol info under {} does not convert ({}); fetching it again", key,
                    converted.error().message());
    }
    auto fetched = co_await fetch();
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    auto converted = convert(*fetched);
    if (!converted) co_return std::unexpected(std::move(converted.error()));
    auto stored = cache.set(key, platform::json::to_string(*fetched));
    if (!stored) co_return std::unexpected(std::move(stored.error()));
    co_return LoadedSymbolInfo<Info>{std::move(*fetched), std::move(*converted)};
}

}  // namespace ri_vevizidav::binance
