/*
 * Supplies the default services of a run: market data, local traders and the exchange-side
 * callbacks. Market data requests are forwarded to the datasource functions, and a connected
 * stream is wrapped so that callers work through the MarketDataStream interface. Both local_trader
 * overloads go through one template, which creates the trader and turns it into a TraderHandle.
 * Failures travel as unexpected values in the awaited result, and the symbol, exchange trader and
 * secret callbacks answer with nothing else.
 */
#include "kestrelon/datasource/client.h"
#include "kestrelon/datasource/history.h"
#include "kestrelon/runtime/runtime_services.h"
#include "kestrelon/strategy/backtest_strategy.h"
#include "kestrelon/strategy/live_strategy.h"
#include "kestrelon/trader/local_trader.h"

namespace kestrelon::runtime {

namespace {

RuntimeError not_in_build(std::string what) { return RuntimeError(what + " is not part of this build yet"); }

class ServiceStream final : public MarketDataStream {
public:
    explicit ServiceStream(datasource::DataStream stream) : stream_(std::move(stream)) {}
    // The awaited call works on stream_, so this object must stay alive until the returned
    // awaitable has finished.
    Awaitable<MarketDataItem> next() override { co_return co_await stream_.next(); }

private:
    datasource::DataStream stream_;
};

class MarketDataService final : public MarketDataSource {
public:
    Awaitable<std::expected<TopicRows, MarketDataError>> fetch_historical_candles(
        std::vector<std::string> topics, std::uint64_t count, std::optional<platform::text::UtcTime> start,
        std::string api_key, std::string api_secret) override {
        auto fetching = datasource::fetch_historical_candles(std::move(topics), count, start, std::move(api_key),
                                                             std::move(api_secret));
        co_return co_await std::move(fetching);
    }

    Awaitable<std::expected<TopicRows, MarketDataError>> fetch_historical_data(std::vector<std::string> topics,
                                                                               std::string api_key,
                                                                               std::string api_secret) override {
        auto fetching = datasource::fetch_historical_data(std::move(topics), std::move(api_key), std::move(api_secret));
        co_return co_await std::move(fetching);
    }

    Awaitable<std::expected<std::unique_ptr<MarketDataStream>, MarketDataError>> connect_stream(
        std::string api_key, std::string api_secret, std::vector<std::string> topics) override {
        // The client lives in this coroutine's frame, so it outlasts the wait on its own member
        // call below.
        datasource::DataSourceClient client;
        auto connecting = client.connect_stream(std::move(api_key), std::move(api_secret), std::move(topics));
        auto connected = co_await std::move(connecting);
        if (!connected) {
            // The text is taken before the error is moved: the order in which a call's arguments
            // are evaluated is unspecified, so display() inside the wrap call could run on a
            // moved-from error.
            const std::string text = connected.error().display();
            co_return std::unexpected(MarketDataError::wrap(std::move(connected.error()), text));
        }
        // Held as a base pointer, the type the expected carries, so co_return can move it straight
        // in.
        std::unique_ptr<MarketDataStream> stream = std::make_unique<ServiceStream>(std::move(*connected));
        co_return stream;
    }
};

// Params and symbols are taken by value, so the coroutine frame owns what it works on across each
// suspension, whatever the caller does meanwhile.
template <class Params>
Awaitable<RuntimeResult<TraderHandle>> make_local_trader(Params params, trader::SymbolInfoSource symbols) {
    auto creating = trader::LocalTrader::create(std::move(params), std::move(symbols));
    auto created = co_await std::move(creating);
    if (!created) co_return std::unexpected(std::move(created.error()));
    co_return TraderHandle(std::move(*created));
}

}  // namespace

std::shared_ptr<MarketDataSource> market_data_service() { return std::make_shared<MarketDataService>(); }

Awaitable<RuntimeResult<TraderHandle>> local_trader(strategy::BacktestStrategyParams params,
                                                    trader::SymbolInfoSource symbols) {
    // This is no coroutine itself: it hands on the template's awaitable, whose parameters were
    // moved in, so nothing refers to this function's own parameters once it has returned.
    return make_local_trader(std::move(params), std::move(symbols));
}

Awaitable<RuntimeResult<TraderHandle>> local_trader(strategy::LiveStrategyParams params,
                                                    trader::SymbolInfoSource symbols) {
    return make_local_trader(std::move(params), std::move(symbols));
}

RuntimeServices default_services() {
    RuntimeServices services;
    // The three lambdas are coroutines without captures, so a pending awaitable does not depend on
    // the lambda object still existing.
    services.symbol_info = [](zq_core::domain::CurrencyPair) -> Awaitable<
                               std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError>> {
        co_return std::unexpected(not_in_build("The exchange client answering symbol information"));
    };
    services.exchange_trader = [](zq_core::domain::ExchangeCredentials,
                                  strategy::LiveStrategyParams) -> Awaitable<RuntimeResult<TraderHandle>> {
        co_return std::unexpected(not_in_build("The exchange trader of Live and LiveTestnet runs"));
    };
    services.exchange_secret = [](std::string, std::string, zq_core::domain::Exchange,
                                  zq_core::domain::Environment)
        -> Awaitable<RuntimeResult<zq_core::domain::ExchangeCredentials>> {
        co_return std::unexpected(not_in_build("The management service client"));
    };
    services.market_data = market_data_service();
    return services;
}

}  // namespace kestrelon::runtime
