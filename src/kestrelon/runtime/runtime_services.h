#pragma once

// What a runtime is built from besides its parameters and handlers: the constructors of its traders and
// strategy, the credential lookup, the market-data service, the copy-trading server and the durations of its
// waits. `kestrelon::services::default_services()` gives the production ones; tests replace any of them.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/runtime/copy_trade_feed.h"
#include "kestrelon/runtime/market_data.h"
#include "kestrelon/runtime/runtime_params.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "kestrelon/strategy/strategy.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/simulator/symbol_info_source.h"
#include "platform/async/broadcast.h"
#include "platform/async/executor.h"
#include "platform/async/time.h"
#include "zq_core/domain/credentials.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"

namespace kestrelon::runtime {

// A failure of building or running a runtime; its display text is the failed step's own.
using RuntimeError = zq_core::domain::GeneralError;

template <class T>
using RuntimeResult = std::expected<T, RuntimeError>;

using TraderHandle = std::shared_ptr<trader::StatefulTrader>;

// The copy-trading HTTP server of a Live run and its followers.
class CopyTradeServer {
public:
    virtual ~CopyTradeServer() = default;
    // A new receiver of the followers' updates, with the count of those it dropped unread.
    virtual Awaitable<CopyTradeFeed> subscribe_copy_trade_updates() = 0;
    // Takes the server's address (its settings read, its port bound), or says why it cannot: a Live run that
    // cannot serve its followers does not start.
    virtual Awaitable<RuntimeResult<void>> listen() = 0;
    // Serves (on the address `listen` took) until it stops; dropping the operation stops it.
    virtual Awaitable<RuntimeResult<void>> start_server() = 0;
    // Mirrors the run's strategy requests to every follower; dropping the operation stops it.
    virtual Awaitable<RuntimeResult<void>> following_thread() = 0;
    // Once the server has stopped serving: ends every follower it had (each one's trader closed with its
    // connections) and completes once they are gone.
    virtual Awaitable<void> close() = 0;
};

// The clock a live run judges the market-data service's rows by, in milliseconds since the Unix epoch (what has
// closed, what lies ahead); empty for a backtest's history, which its own span cuts.
using PresentClock = std::function<std::uint64_t()>;

// Durations of the runtime's waits; the defaults are the production values.
struct RuntimeTimings {
    platform::async::Duration strategy_response_timeout = kStrategyResponseTimeout;
    platform::async::Duration handler_timeout = std::chrono::seconds(60);  // every handler call
    platform::async::Duration heartbeat_period = std::chrono::seconds(3600);
    // A live run's ask of the history for what its stream missed (live_reask.h).
    platform::async::Duration history_reask_timeout = std::chrono::seconds(15);
};

// Makes the exchange trader of an account from its credentials and the run's parameters.
using ExchangeTraderService = std::function<Awaitable<RuntimeResult<TraderHandle>>(zq_core::domain::ExchangeCredentials,
                                                                                   records::LiveStrategyParams)>;

struct RuntimeServices {
    // The local trader of a backtest. Empty: the LocalTrader over `symbol_info`.
    std::function<Awaitable<RuntimeResult<TraderHandle>>(records::BacktestStrategyParams)> backtest_trader;
    // The local trader of a paper run, from the live parameters. Empty: the LocalTrader over `symbol_info`.
    std::function<Awaitable<RuntimeResult<TraderHandle>>(records::LiveStrategyParams)> paper_trader;
    // The exchange trader of a live or testnet run.
    ExchangeTraderService exchange_trader;
    // The account's credentials from the management service: (secret id, access token, exchange, environment).
    std::function<Awaitable<RuntimeResult<zq_core::domain::ExchangeCredentials>>(
        std::string, std::string, zq_core::domain::Exchange, zq_core::domain::Environment)>
        exchange_secret;
    // The run's strategy over its trader. Empty: BacktestStrategy or LiveStrategy after the mode.
    std::function<Awaitable<RuntimeResult<std::unique_ptr<strategy::Strategy>>>(const RuntimeParams&, TraderHandle)>
        strategy;
    // The copy-trading server of a Live run, given the run's executor, its receiver of what the run's strategy
    // serves, the leader's parameters, the account the run trades on (`zq_core::domain::account_of` of its
    // credentials; none when its trader was not built from credentials) and the run's `exchange_trader` (the
    // followers' traders come from it).
    std::function<std::shared_ptr<CopyTradeServer>(platform::async::Executor, BroadcastReceiver<LeaderEvent>,
                                                   records::LiveStrategyParams, std::optional<std::string>,
                                                   ExchangeTraderService)>
        copy_trade_server;
    std::shared_ptr<MarketDataSource> market_data;
    // The trading rules of the symbols the default local trader simulates. Empty: `exchange_symbol_info` of the
    // run's exchange.
    trader::SymbolInfoSource symbol_info;
    // The trading rules of an exchange's symbols as the exchange itself gives them (production: its public
    // instrument list, asked once per source).
    std::function<trader::SymbolInfoSource(zq_core::domain::Exchange)> exchange_symbol_info;
    RuntimeTimings timings;
    // The present a live run judges the service's rows by. Empty: the machine's clock.
    PresentClock present;
};

// The strategy a run makes when its services name none: BacktestStrategy or LiveStrategy after the mode.
Awaitable<RuntimeResult<std::unique_ptr<strategy::Strategy>>> default_strategy(const RuntimeParams& params,
                                                                               TraderHandle trader);

}  // namespace kestrelon::runtime
