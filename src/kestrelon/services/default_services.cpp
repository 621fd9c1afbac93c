#include "kestrelon/services/default_services.h"

#include <mutex>

#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/history.h"
#include "kestrelon/datasource/log_target.h"
#include "kestrelon/server/management_secret.h"
#include "kestrelon/server/server.h"
#include "kestrelon/server/trading_follower.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "kestrelon/trader/exchange/management.h"
#include "ri_vevizidav/client/rest_client_factory.h"
#include "platform/async/stop.h"
#include "platform/async/time.h"
#include "platform/log/log.h"
#include "zq_core/domain/cache.h"

namespace kestrelon::services {

using platform::async::Awaitable;
using platform::async::BroadcastReceiver;
using runtime::CopyTradeServer;
using runtime::ExchangeTraderService;
using runtime::HistoricalData;
using runtime::MarketDataError;
using runtime::MarketDataItem;
using runtime::MarketDataSource;
using runtime::MarketDataStream;
using runtime::RuntimeResult;
using runtime::StrategyRequest;
using runtime::TraderHandle;

namespace {

// Entries of the cache a live run's exchange trader shares with its clients.
constexpr std::size_t kRunCacheCapacity = 1000;

// Entries of a symbol-information source's cache: one instrument list per market it is asked about.
constexpr std::size_t kSymbolInfoCacheCapacity = 16;

// How long a run's end waits for one of its market-data streams to close.
constexpr std::chrono::seconds kStreamCloseLimit{10};

class ServiceStream final : public MarketDataStream {
public:
    explicit ServiceStream(datasource::DataStream stream) : stream_(std::move(stream)) {}
    Awaitable<MarketDataItem> next() override { co_return co_await stream_.next(); }

private:
    datasource::DataStream stream_;
};

// One history client for a run: every history request of the run shares its connection, and the client goes when
// the run ends (`release`), with the run's live streams, so that a finished run holds no connection or thread.
class MarketDataService final : public MarketDataSource {
public:
    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t count, std::optional<platform::text::UtcTime> start,
        std::string api_key, std::string api_secret, std::shared_ptr<datasource::HistoryRowCheck> check) override {
        const std::shared_ptr<const datasource::HistoryClient> history = client();
        auto fetching = history->fetch_historical_candles(std::move(topics), count, start, std::move(api_key),
                                                          std::move(api_secret), std::move(check));
        co_return co_await std::move(fetching);
    }

    Awaitable<std::expected<HistoricalData, MarketDataError>> fetch_historical_data(
        std::vector<std::string> topics, std::string api_key, std::string api_secret,
        std::shared_ptr<datasource::HistoryRowCheck> check) override {
        const std::shared_ptr<const datasource::HistoryClient> history = client();
        auto fetching = history->fetch_historical_data(std::move(topics), std::move(api_key), std::move(api_secret),
                                                       std::move(check));
        co_return co_await std::move(fetching);
    }

    Awaitable<std::expected<std::unique_ptr<MarketDataStream>, MarketDataError>> connect_stream(
        std::string api_key, std::string api_secret, std::vector<std::string> topics) override {
        // The stream and every connection it opens hold a share, so `release` learns when the last socket is gone.
        auto [hold, closed] = platform::async::hold_signal();
        {
            std::lock_guard lock(mutex_);
            streams_.push_back(std::move(closed));
        }
        datasource::DataSourceOptions options;
        options.held_while_open = std::move(hold);
        datasource::DataSourceClient client(std::move(options));
        auto connecting = client.connect_stream(std::move(api_key), std::move(api_secret), std::move(topics));
        auto connected = co_await std::move(connecting);
        if (!connected) {
            const std::string text = connected.error().display();
            co_return std::unexpected(MarketDataError::wrap(std::move(connected.error()), text));
        }
        std::unique_ptr<MarketDataStream> stream = std::make_unique<ServiceStream>(std::move(*connected));
        co_return stream;
    }

    // The run has ended: its streams are dropped (each is waited for until its socket is closed, 10 s at most) and
    // the history client is closed.
    Awaitable<void> release() override {
        std::shared_ptr<const datasource::HistoryClient> history;
        std::vector<platform::async::StopToken> streams;
        {
            std::lock_guard lock(mutex_);
            history.swap(history_);
            streams.swap(streams_);
        }
        for (const auto& closed : streams) {
            auto waiting = platform::async::timeout(kStreamCloseLimit, closed.wait());
            if (auto waited = co_await std::move(waiting); !waited) {
                KN_LOG_WARN(datasource::log_target,
                            "A market-data stream has not closed {}s after its run ended; not waited for",
                            kStreamCloseLimit.count());
            }
        }
        if (history) co_await history->close();
    }

private:
    // The run's client, made by its first request.
    std::shared_ptr<const datasource::HistoryClient> client() {
        std::lock_guard lock(mutex_);
        if (!history_) history_ = std::make_shared<const datasource::HistoryClient>();
        return history_;
    }

    std::mutex mutex_;
    std::shared_ptr<const datasource::HistoryClient> history_;  // guarded by mutex_
    std::vector<platform::async::StopToken> streams_;           // guarded by mutex_: each fires once closed
};

// The trading rules of `exchange`'s symbols as its public instrument list gives them (mainnet, no keys needed),
// through a keyless client of the unified factory, found in its answer as a live trader finds them
// (ri_vevizidav::client::get_symbol_info). The source keeps one cache, so the instrument list is fetched once however
// many symbols are asked.
trader::SymbolInfoSource exchange_symbol_info(zq_core::domain::Exchange exchange) {
    auto cache = zq_core::domain::new_string_cache(kSymbolInfoCacheCapacity);
    // Not a coroutine itself: the lookup gets its own copies, whatever becomes of this callable.
    return [exchange, cache](zq_core::domain::CurrencyPair symbol) {
        return ri_vevizidav::client::get_symbol_info(exchange, std::move(symbol), cache);
    };
}

}  // namespace

runtime::RuntimeServices default_services() {
    runtime::RuntimeServices services;
    services.exchange_symbol_info = exchange_symbol_info;
    services.exchange_trader = [](zq_core::domain::ExchangeCredentials credentials,
                                  records::LiveStrategyParams params) -> Awaitable<RuntimeResult<TraderHandle>> {
        // The run's own cache: the account's clients keep the markets' instrument lists in it.
        std::optional<zq_core::domain::SharedCache> cache(zq_core::domain::new_string_cache(kRunCacheCapacity));
        auto creating = trader::ExchangeTrader::create(std::move(credentials), std::move(cache), std::move(params));
        auto created = co_await std::move(creating);
        if (!created) co_return std::unexpected(std::move(created.error()));
        co_return TraderHandle(std::move(*created));
    };
    services.exchange_secret =
        [](std::string secret_id, std::string access_token, zq_core::domain::Exchange exchange,
           zq_core::domain::Environment environment) -> Awaitable<RuntimeResult<zq_core::domain::ExchangeCredentials>> {
        std::optional<std::string> no_address;
        auto asking = trader::get_exchange_secret(std::move(secret_id), std::move(access_token), exchange, environment,
                                                  std::move(no_address));
        co_return co_await std::move(asking);
    };
    services.market_data = std::make_shared<MarketDataService>();
    services.copy_trade_server = [](platform::async::Executor ex, BroadcastReceiver<runtime::LeaderEvent> requests,
                                    records::LiveStrategyParams leader, std::optional<std::string> leader_account,
                                    ExchangeTraderService traders) -> std::shared_ptr<CopyTradeServer> {
        auto environment = server::process_environment();
        server::FollowerServices followers;
        followers.credentials = [environment](const server::User& user, std::string secret_id) {
            return server::management_credentials(environment, zqapi_management::ClientOptions{}, user,
                                                  std::move(secret_id));
        };
        followers.build = [traders](zq_core::domain::ExchangeCredentials credentials,
                                    records::LiveStrategyParams params, server::Params settings) {
            return server::build_trading_follower(traders, std::move(credentials), std::move(params),
                                                  std::move(settings));
        };
        return std::make_shared<server::CopyTradingServer>(ex, std::move(requests), std::move(leader),
                                                           std::move(leader_account), std::move(followers),
                                                           std::move(environment));
    };
    return services;
}

}  // namespace kestrelon::services
