#pragma once

// How a market client gets its instrument list when it is built, for every exchange: from the shared cache when
// it holds text that reads (zq_core/utils/cached_record.h: text that does not read is logged and fetched again),
// else from the exchange; the fetched list is stored, under the key the construction path made
// (market_opening.h), only once its conversion to the unified table passed, so a list that does not convert never
// reaches the cache. A cached list that reads but does not convert fails the construction, or, where the
// exchange decided so (`UnconvertibleCache::FetchedAgain`, Binance), is logged, fetched again and replaced.
//
//     auto loaded = co_await load_instruments<models::InstrumentList>(
//         *cache, opened->cache_key, &models::to_unified_symbol_info,
//         [&] { return fetch_list(connection); }, log_target, UnconvertibleCache::Fails);
//     // loaded->information, loaded->unified
//
// `Info` is what the cache holds: Bybit's and Binance's list records, OKX's answer envelope (models::Response of
// the market's record), whose `fetch` walks the instrument families one after the other and whose `convert` reads
// its entries. The exchange instantiates it once per list type, in the unit that fetches the list.
//
// An exchange that asks for its list on every construction takes `converted_and_stored` instead; a table that a
// long-lived reader keeps after the construction, and asks again for an instrument it lacks, is a `RefetchedTable`
// (`RefetchedInstruments` of a map): a market client's list readers have theirs in market_client_base.h.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "platform/async/mutex.h"
#include "platform/json/write.h"
#include "platform/log/log.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/cached_record.h"

namespace zq_core::client::rest {

enum class UnconvertibleCache : std::uint8_t {
    Fails,         // the conversion's error fails the construction
    FetchedAgain,  // "Cached symbol info under <key> does not convert (<error>); fetching it again" (WARN)
};

template <class Info>
struct LoadedInstruments {
    Info information;
    UnifiedSymbolTable unified;
};

// A list just fetched from the exchange with its unified table converted from it, stored under `key` once the
// conversion passed. An exchange that asks for its list every time a client is built (Gate.io) takes this instead
// of `load_instruments`, so that the list its orders are checked against and the table their answers convert with
// are one: a cached table older than the list would refuse to convert an order placed on an instrument listed since.
template <class Info, class Convert>
std::expected<LoadedInstruments<Info>, domain::GeneralError> converted_and_stored(domain::Cache& cache,
                                                                                  const std::string& key, Info fetched,
                                                                                  Convert convert) {
    auto converted = convert(fetched);
    if (!converted) return std::unexpected(std::move(converted.error()));
    auto stored = cache.set(key, platform::json::to_string(fetched));
    if (!stored) return std::unexpected(std::move(stored.error()));
    return LoadedInstruments<Info>{std::move(fetched), std::move(*converted)};
}

// `convert(const Info&)` gives the unified table or an error; `fetch()` is awaited for the exchange's list.
template <class Info, class Convert, class Fetch>
boost::asio::awaitable<std::expected<LoadedInstruments<Info>, domain::GeneralError>> load_instruments(
    domain::Cache& cache, const std::string& key, Convert convert, Fetch fetch, std::string_view log_target,
    UnconvertibleCache unconvertible) {
    auto cached = utils::cached_record<Info>(cache, key, log_target);
    if (!cached) co_return std::unexpected(std::move(cached.error()));
    if (*cached) {
        auto converted = convert(**cached);
        if (converted) co_return LoadedInstruments<Info>{std::move(**cached), std::move(*converted)};
        if (unconvertible == UnconvertibleCache::Fails) co_return std::unexpected(std::move(converted.error()));
        KN_LOG_WARN(log_target, "Cached symbol info under {} does not convert ({}); fetching it again", key,
                    converted.error().message());
    }
    auto fetched = co_await fetch();
    if (!fetched) co_return std::unexpected(std::move(fetched.error()));
    co_return converted_and_stored(cache, key, std::move(*fetched), convert);
}

// A table of instruments that outlives its client's construction, as a private stream's listeners or a market
// client's list readers read it for as long as they run: asked again from the exchange when a name it lacks shows up
// (an instrument listed since, such as an option of a new expiry), at most once per `min_interval` whatever the
// number of readers and names, so that a name the exchange never lists cannot turn every message into a request. A
// reader that lacks a name while a fetch runs waits for that fetch and reads the table it brought (one given the
// table as it was would leave out what the fetch is about to list). A failed fetch is logged at WARN under
// `log_target` and leaves the table as it was. Shared between tasks; the fetch runs on the task that asked, never
// under the table's lock. `Table` has `contains(name)`; the fetch is the table's own, or the one a reader hands to
// `holding` (a market client's, which asks on its own connection).
//
//     auto contracts = std::make_shared<RefetchedInstruments<double>>(std::move(loaded), fetch_again, log_target);
//     auto table = co_await contracts->holding(name);   // asked again first when it lacks `name`
template <class TableType>
class RefetchedTable {
public:
    using Table = TableType;
    using Fetch = std::function<boost::asio::awaitable<std::expected<Table, domain::GeneralError>>()>;
    using Clock = std::chrono::steady_clock;

    RefetchedTable(Table table, Fetch fetch, std::string log_target,
                   Clock::duration min_interval = std::chrono::minutes(1))
        : table_(std::make_shared<const Table>(std::move(table))),
          fetch_(std::move(fetch)),
          log_target_(std::move(log_target)),
          min_interval_(min_interval) {}

    std::shared_ptr<const Table> table() const {
        std::lock_guard lock(mutex_);
        return table_;
    }

    // The table, asked again first when it lacks `name` and no fetch began within the interval (the first one may
    // begin at once); after the fetch running, when one runs.
    boost::asio::awaitable<std::shared_ptr<const Table>> holding(std::string name) {
        return holding(std::move(name), fetch_);
    }

    // The same, asked again by `fetch()` (awaited before `holding` completes).
    template <class FetchAgain>
    boost::asio::awaitable<std::shared_ptr<const Table>> holding(std::string name, FetchAgain fetch) {
        if (auto table = this->table(); table->contains(name)) co_return table;
        const auto fetching = co_await fetching_.lock();  // one fetch at a time; the others wait for its table
        {
            std::lock_guard lock(mutex_);
            if (table_->contains(name)) co_return table_;
            const auto now = Clock::now();
            if (last_fetch_ && now - *last_fetch_ < min_interval_) co_return table_;
            last_fetch_ = now;
        }
        auto fetched = co_await fetch();
        std::lock_guard lock(mutex_);
        if (!fetched) {
            KN_LOG_WARN(log_target_, "Failed to fetch the instrument list again for {}: {}", name,
                        fetched.error().message());
            co_return table_;
        }
        table_ = std::make_shared<const Table>(std::move(*fetched));
        co_return table_;
    }

private:
    mutable std::mutex mutex_;
    platform::async::AsyncMutex fetching_;
    std::shared_ptr<const Table> table_;
    std::optional<Clock::time_point> last_fetch_;
    Fetch fetch_;
    std::string log_target_;
    Clock::duration min_interval_;
};

// A table of what readers need of each instrument, by name.
template <class Value>
using RefetchedInstruments = RefetchedTable<std::unordered_map<std::string, Value>>;

}  // namespace zq_core::client::rest
