/*
 * Builds a simulated trader on one symbol and drives it step by step, so that a test can state
 * exact balances. A test calls make() first, then alternates feed(), which replays one candle,
 * with place(), which sends a request built by the order helpers. The accessors read the trader's
 * own state and so show the effect of the last call. A candle has to be fed before an order is
 * placed, because orders are refused until the symbol has a price.
 */
#pragma once

// A local trader over one symbol (BTC/USDT, quantity precision 3, price precision 2) with an initial capital of
// 1000, and helpers to feed it candles and place orders.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "kestrelon/support/run.h"
#include "kestrelon/trader/simulator/local_trader.h"
#include "platform/text/float.h"

namespace kestrelon::trader::testing {

using namespace std::chrono_literals;
using kestrelon::testing::run;
using zq_core::domain::ClientOrderId;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Direction;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;

inline const CurrencyPair btc{"BTC", "USDT"};
// Whole milliseconds, the unit in which candle() writes its start, so trade times compare exactly,
// such as start + 1min for minute 1.
inline const platform::text::UtcTime start{std::chrono::milliseconds(1'700'000'000'000)};

// Quantities are cut to 0.001 and prices to 0.01 under these rules: 1.23456 becomes 1.234. A test
// that needs another tick changes the result and hands it to make().
inline zq_core::domain::UnifiedSymbolInfo btc_info() {
    zq_core::domain::UnifiedSymbolInfo info;
    info.symbol = btc;
    info.quantity_precision = 3;
    info.price_precision = 2;
    return info;
}

inline records::BacktestStrategyParams backtest_params(double capital = 1000.0) {
    records::BacktestStrategyParams params;
    params.candle_topics = {"candles-1m-BTC/USDT-bybit_linear"};
    params.start_date = start;
    params.end_date = start + 24h;
    params.initial_capital = capital;
    // In minutes of candle time, so by default every one-minute candle brings an active-order
    // list.
    params.active_order_interval = 1;
    params.permutation_id = "first";
    return params;
}

// A candle `minute` minutes after the start.
inline utils::DataRow candle(int minute, double low, double high, double close, double volume) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch() + minute * 1min);
    // The open is set to the close, since no open is passed in. An order that fills at a candle's
    // open therefore fills at `close`: 105 for candle(1, 104, 106, 105, 3).
    return utils::DataRow{
        {"start", std::to_string(millis.count())},       {"open", platform::text::float_display(close)},
        {"low", platform::text::float_display(low)},     {"high", platform::text::float_display(high)},
        {"close", platform::text::float_display(close)}, {"volume", platform::text::float_display(volume)}};
}

inline OrderRequest order(std::string id, OrderSide side, OrderType type, double quantity, double price,
                          bool reduce_only = false, std::optional<double> stop_price = std::nullopt) {
    OrderRequest request;
    request.currency_pair = btc;
    request.side = side;
    request.order_type = type;
    request.quantity = quantity;
    request.price = price;
    request.reduce_only = reduce_only;
    request.client_order_id = ClientOrderId(std::move(id));
    // Present even when empty: place_order refuses a request without it, and with_exits()
    // dereferences it.
    request.extra_params = zq_core::domain::ExtraParams{};
    if (stop_price) request.extra_params->emplace("stop_price", platform::text::float_display(*stop_price));
    return request;
}

// The price does not decide the fill: given 100.129 with the last price at 100, the order fills at
// 100.
inline OrderRequest market(std::string id, OrderSide side, double quantity, double price, bool reduce_only = false) {
    return order(std::move(id), side, OrderType::market(), quantity, price, reduce_only);
}

inline OrderRequest limit(std::string id, OrderSide side, double quantity, double price, bool reduce_only = false) {
    return order(std::move(id), side, OrderType::limit(), quantity, price, reduce_only);
}

// The order as an entry whose fills bring a take-profit and a stop-loss (as the backtest's `open` sends them).
inline OrderRequest with_exits(OrderRequest request, std::optional<double> take_profit,
                               std::optional<double> stop_loss) {
    // An exit left out adds no key. emplace keeps a value already stored under the key, so a
    // second call would not replace it.
    if (take_profit) request.extra_params->emplace("takeProfit", platform::text::float_display(*take_profit));
    if (stop_loss) request.extra_params->emplace("stopLoss", platform::text::float_display(*stop_loss));
    return request;
}

// Always a Down stop, and reduce-only by default, unlike the other helpers. The trigger goes into
// both the order type and "stop_price"; `price` is separate, as in a trigger of 95 with a price of
// 100.
inline OrderRequest stop_market(std::string id, OrderSide side, double quantity, double trigger, double price,
                                bool reduce_only = true) {
    return order(std::move(id), side, OrderType::stop_market(Direction::Down, trigger), quantity, price, reduce_only,
                 trigger);
}

// The trader is null until make() has run, and the other helpers dereference it unchecked. Calling
// make() again in one test starts over with a new trader.
class LocalTraderTest : public ::testing::Test {
protected:
    // The trader's run is in hedge mode; one-way otherwise.
    // `info`: BTC/USDT's rules (btc_info() by default).
    void make(double capital = 1000.0, LocalTraderOptions options = {}, bool hedge = false,
              zq_core::domain::UnifiedSymbolInfo info = btc_info()) {
        auto params = backtest_params(capital);
        // Has to be set before create() takes the parameters; place() later reads the mode back
        // from the trader's state.
        params.hedge_mode = hedge;
        auto made = run(LocalTrader::create(std::move(params), symbol_info_from_table({{btc, info}}), options));
        ASSERT_TRUE(made.has_value()) << made.error().message();
        trader = *made;
    }

    // For candles that must be accepted. A test of a refused candle calls update() on the trader
    // itself.
    void feed(utils::DataRow row) {
        auto updated = run(trader->update(std::move(row), btc));
        ASSERT_TRUE(updated.has_value()) << updated.error().message();
    }

    // Requests carry the run's position mode, as the strategy's do.
    void place(OrderRequest request) {
        request.hedge_mode = trader->state().hedge_mode;
        auto placed = run(trader->place_order(std::move(request)));
        ASSERT_TRUE(placed.has_value()) << placed.error().message();
    }

    // An accepted order returns "(placed)" and stays in effect, so a comparison with an expected
    // refusal fails readably.
    std::string place_error(OrderRequest request) {
        request.hedge_mode = trader->state().hedge_mode;
        auto placed = run(trader->place_order(std::move(request)));
        return placed ? std::string("(placed)") : placed.error().message();
    }

    // Balances are kept as a series that begins with the initial capital, and the last one is
    // current. Reservations of booked orders are already taken off: a bid for 1 at 95 leaves 905.
    double balance() const { return trader->state().available_balances.back().value; }
    Position position() const { return *trader->position(btc); }
    const OrderPool& pool() const { return trader->order_pools().at(btc); }
    // The stop orders waiting for their trigger.
    std::size_t waiting_stops() const {
        std::size_t count = 0;
        // An order counts while its stop part is set. A triggered stop-limit stays in the pool as
        // a plain limit order and drops out of this count.
        for (const auto& [sequence, slot] : pool()) count += slot.state.stop ? 1 : 0;
        return count;
    }
    // In order of execution: after an entry and its exit, index 0 is the entry and index 1 the
    // exit.
    const std::vector<Trade>& history() const { return trader->state().trades.at(btc); }

    std::shared_ptr<LocalTrader> trader;
};

}  // namespace kestrelon::trader::testing
