#pragma once

// The exchange trader's tests' fixture: a trader built over the stand-ins of exchange_trader_fakes.h, the order
// records and pushes of its private stream, and waits for the trader's deliveries.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "exchange_trader_fakes.h"
#include "kestrelon/support/run.h"
#include "kestrelon/trader/exchange/exchange_trader.h"
#include "platform/async/time.h"
#include "platform/log/capture_sink.h"
#include "platform/text/debug.h"
#include "support/eventually.h"
#include "support/run_on_pool.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace kestrelon::trader::exchange_trader_test {

using namespace std::chrono_literals;
using kestrelon::testing::AccountFakes;
using kestrelon::testing::run;
using platform::log::Level;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeCredentials;
using zq_core::domain::GeneralError;
using zq_core::domain::OrderStatus;
using zq_core::domain::OrderType;
using zq_core::domain::UnifiedOrderUpdate;

inline constexpr std::string_view kSecret = "planted-exchange-secret-4e1b";

inline zq_core::domain::UnifiedSymbolInfo info(std::string base, std::string quote, std::uint8_t qty_precision,
                                               std::uint8_t price_precision) {
    zq_core::domain::UnifiedSymbolInfo out;
    out.symbol = CurrencyPair(std::move(base), std::move(quote));
    out.quantity_precision = qty_precision;
    out.price_precision = price_precision;
    return out;
}

inline records::LiveStrategyParams params_with(std::vector<std::string> topics, bool hedge = false) {
    records::LiveStrategyParams params;
    params.candle_topics = std::move(topics);
    params.hedge_mode = hedge;
    params.active_order_interval = 1;
    return params;
}

// The parameters of the BTC/USDT trader of the copy-trading follower `user_id`.
inline records::LiveStrategyParams follower_params(std::string user_id) {
    auto params = params_with({"candles-1m-BTC/USDT-bybit_linear"});
    params.follower_user_id = std::move(user_id);
    return params;
}

// The error text of a result, none for a success.
template <class T>
std::optional<std::string> error_of(const TraderResult<T>& result) {
    if (result) return std::nullopt;
    return result.error().message();
}

// The next item of `rx` (or its channel's end), awaited for at most 10 s; nothing in time fails the test: "<what> did
// not come within 10 s", and reads as the channel's end.
template <class T>
auto next_of(EventReceiver<T>& rx, std::string_view what = "the next item") {
    auto got = support::receive_in_time(platform::async::runtime(), rx, 10s);
    EXPECT_TRUE(got.has_value()) << what << " did not come within 10 s";
    return got.value_or(
        std::expected<T, platform::async::RecvError>(std::unexpected(platform::async::RecvError::closed())));
}

class ExchangeTraderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("BYBIT_BROKER_CODE");
        fakes->symbols.emplace("BTCUSDT", info("BTC", "USDT", 3, 1));
        fakes->symbols.emplace("ETHUSDT", info("ETH", "USDT", 2, 2));
        fakes->position_indexes["BTCUSDT"] = {0};
        fakes->position_indexes["ETHUSDT"] = {0};
    }

    ExchangeCredentials credentials(Exchange exchange = exchanges::BybitLinear,
                                    Environment environment = Environment::Testnet) const {
        return ExchangeCredentials::make(exchange, environment, "the-key", std::string(kSecret));
    }

    TraderResult<std::shared_ptr<ExchangeTrader>> build(records::LiveStrategyParams params,
                                                        Exchange exchange = exchanges::BybitLinear,
                                                        ExchangeTraderOptions options = {}) {
        fakes->exchange = exchange;
        return run(ExchangeTrader::create(credentials(exchange), std::nullopt, std::move(params),
                                          kestrelon::testing::fake_access(fakes), options));
    }

    std::shared_ptr<ExchangeTrader> built(
        records::LiveStrategyParams params = params_with({"candles-1m-BTC/USDT-bybit_linear"}),
        Exchange exchange = exchanges::BybitLinear, ExchangeTraderOptions options = {}) {
        auto trader = build(std::move(params), exchange, options);
        EXPECT_TRUE(trader.has_value()) << (trader ? "" : trader.error().message());
        return trader ? *trader : nullptr;
    }

    // An update of order "ex-1" ("client-1") of the private stream.
    static UnifiedOrderUpdate order_record(CurrencyPair symbol = CurrencyPair("BTC", "USDT")) {
        UnifiedOrderUpdate order;
        order.symbol = std::move(symbol);
        order.exchange = exchanges::BybitLinear;
        order.exchange_order_id = "ex-1";
        order.client_order_id = "client-1";
        order.price = 27000;
        order.size = 0.5;
        order.remain_size = 0.5;
        order.order_type = OrderType::limit();
        order.status = OrderStatus::Created;
        return order;
    }

    void push(std::vector<UnifiedOrderUpdate> orders) {
        ASSERT_TRUE(fakes->push.has_value());
        ASSERT_TRUE(fakes->push->send(OrderBatch{std::move(orders), false}).has_value());
    }

    // The stream was down and is subscribed again.
    void resume() {
        ASSERT_TRUE(fakes->push.has_value());
        ASSERT_TRUE(fakes->push->send(OrderBatch{{}, true}).has_value());
    }

    // An update of order `id` (client order id "client-<id>") in `status` with `filled` of 0.5 filled.
    static UnifiedOrderUpdate order_in(std::string id, OrderStatus status, double filled = 0) {
        UnifiedOrderUpdate order = order_record();
        order.exchange_order_id = id;
        order.client_order_id = "client-" + id;
        order.status = status;
        order.filled_size = filled;
        order.remain_size = 0.5 - filled;
        return order;
    }

    std::shared_ptr<AccountFakes> fakes = std::make_shared<AccountFakes>();
    platform::log::ScopedCapture capture;
};

}  // namespace kestrelon::trader::exchange_trader_test
