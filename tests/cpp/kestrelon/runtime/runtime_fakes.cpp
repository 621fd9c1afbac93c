/*
 * Builds the set of services a run is created from, each answering with a fake the test already
 * holds or, for the strategy, with a new fake that writes to the shared journal. A test can
 * replace single members of the returned services before it creates the run.
 */
#include "runtime_fakes.h"

#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::runtime::testing {

// These destructors are the fakes' only virtual members not defined in the header, which on the
// common ABIs puts each class's virtual table in this file.
FakeTrader::~FakeTrader() = default;
FakeStrategy::~FakeStrategy() = default;
FakeHandler::~FakeHandler() = default;
FakeStream::~FakeStream() = default;
FakeMarketData::~FakeMarketData() = default;

RuntimeServices fake_services(std::shared_ptr<FakeTrader> trader, std::shared_ptr<Journal> journal,
                              std::shared_ptr<FakeMarketData> market_data,
                              std::function<void(FakeStrategy&)> configure) {
    RuntimeServices services;
    // The captured pointer is shared, so the run works on the very trader the test publishes from
    // and inspects.
    services.backtest_trader = [trader](records::BacktestStrategyParams) -> Awaitable<RuntimeResult<TraderHandle>> {
        co_return TraderHandle(trader);
    };
    services.paper_trader = [trader](records::LiveStrategyParams) -> Awaitable<RuntimeResult<TraderHandle>> {
        co_return TraderHandle(trader);
    };
    services.exchange_trader = [trader](zq_core::domain::ExchangeCredentials,
                                        records::LiveStrategyParams) -> Awaitable<RuntimeResult<TraderHandle>> {
        co_return TraderHandle(trader);
    };
    services.strategy = [journal, configure](
                            const RuntimeParams&,
                            TraderHandle handle) -> Awaitable<RuntimeResult<std::unique_ptr<strategy::Strategy>>> {
        auto made = std::make_unique<FakeStrategy>(std::move(handle), journal);
        // The test's hook runs while the concrete type is still known, before the strategy is
        // handed over as its base class.
        if (configure) configure(*made);
        co_return std::unique_ptr<strategy::Strategy>(std::move(made));
    };
    services.market_data = std::move(market_data);
    services.timings.strategy_response_timeout = 300ms;
    services.timings.handler_timeout = 100ms;
    services.timings.heartbeat_period = std::chrono::hours(1);
    return services;
}

zq_core::domain::ExchangeCredentials serve_leader_secret(RuntimeServices& services) {
    const auto keys = zq_core::domain::ExchangeCredentials::make(
        zq_core::domain::exchanges::BybitLinear, zq_core::domain::Environment::Mainnet, "leader-key", "leader-secret");
    // The arguments are ignored: whatever id, token, exchange or environment is asked for, the
    // same keys come back.
    services.exchange_secret = [keys](std::string, std::string, zq_core::domain::Exchange, zq_core::domain::Environment)
        -> Awaitable<RuntimeResult<zq_core::domain::ExchangeCredentials>> { co_return keys; };
    return keys;
}

}  // namespace kestrelon::runtime::testing
