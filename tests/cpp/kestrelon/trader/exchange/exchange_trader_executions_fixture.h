#pragma once

// The fixture of the exchange trader's tests of what it learns of its account's fills: the exchange's records of an
// order and its executions (timed from a minute after the test began: after the trader began to watch the account),
// a trader whose orders are placed and reported, the stream's pushes, and what is delivered and booked.

#include <string>
#include <vector>

#include "exchange_trader_fixture.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader::exchange_trader_test {

using zq_core::domain::ClientOrderId;
using zq_core::domain::ExchangeOrderId;
using zq_core::domain::UnifiedFill;
using zq_core::domain::UnifiedOrderActivity;
using zq_core::domain::UnifiedOrderState;
using zq_core::domain::UtcTime;

// The exchange's records are timed from a minute after the test began: after the trader began to watch the account.
inline const UtcTime base =
    std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) + std::chrono::minutes(1);

// A time of the exchange's records: `seconds` after `base`.
inline UtcTime at(int seconds) { return base + std::chrono::seconds(seconds); }

// What the exchange tells of order `id` (client order id "client-<id>") of 0.01 at 26000: `status` with `filled`
// filled for `value`, created and last changed at the times given.
inline UnifiedOrderState state_of(const std::string& id, OrderStatus status, double filled, double value, int created,
                                  int updated) {
    UnifiedOrderState state;
    state.order.exchange_order_id = ExchangeOrderId(id);
    state.order.client_order_id = ClientOrderId("client-" + id);
    state.order.order_type = OrderType::limit();
    state.order.side = zq_core::domain::OrderSide::Buy;
    state.order.exchange = exchanges::BybitLinear;
    state.order.price = 26000;
    state.order.quantity = 0.01;
    state.order.filled_quantity = filled;
    state.order.filled_value = value;
    state.status = status;
    state.created_time = at(created);
    state.updated_time = at(updated);
    return state;
}

inline UnifiedFill fill_of(const std::string& id, double quantity, double price, int time) {
    return UnifiedFill{ExchangeOrderId(id),
                       ClientOrderId("client-" + id),
                       "fill-" + id + "-" + std::to_string(time),
                       price,
                       quantity,
                       quantity * price,
                       at(time)};
}

class OutageTest : public ExchangeTraderTest {
protected:
    // Orders `ids` of 0.01 at 26000 placed and reported open on the stream.
    void place_and_report(ExchangeTrader& trader, EventReceiver<UnifiedOrderUpdate>& updates,
                          const std::vector<std::string>& ids) {
        std::vector<UnifiedOrderUpdate> pushed;
        for (const std::string& id : ids) {
            OrderRequest request;
            request.currency_pair = CurrencyPair("BTC", "USDT");
            request.order_type = OrderType::limit();
            request.quantity = 0.01;
            request.price = 26000;
            request.client_order_id = ClientOrderId("client-" + id);
            ASSERT_TRUE(run(trader.place_order(request)).has_value());
            UnifiedOrderUpdate created = order_in(id, OrderStatus::Created);
            created.size = 0.01;
            created.remain_size = 0.01;
            created.price = 26000;
            pushed.push_back(created);
        }
        push(pushed);
        ASSERT_EQ(support::receive_count(platform::async::runtime(), updates, ids.size(), "the placed orders' updates",
                                         10s, step_of, [](const UnifiedOrderUpdate&) {})
                      .size(),
                  ids.size());
    }

    // The stream was down from `since` (by this machine's clock) and is subscribed again.
    void resume_after(UtcTime since) {
        ASSERT_TRUE(fakes->push.has_value());
        ASSERT_TRUE(fakes->push->send(OrderBatch{{}, true, since}).has_value());
    }

    // The next `count` updates, each handed back to the trader to book (as a run does) before the next is awaited;
    // fewer fail the test naming those that came.
    std::vector<UnifiedOrderUpdate> deliveries(ExchangeTrader& trader, EventReceiver<UnifiedOrderUpdate>& updates,
                                               std::size_t count) {
        return support::receive_count(platform::async::runtime(), updates, count, "order updates", 10s, step_of,
                                      [&](const UnifiedOrderUpdate& update) {
                                          EXPECT_TRUE(run(trader.handle_order_update(update)).has_value());
                                      });
    }

    // "ex-1 PartiallyFilled 0.004": the order, its status and what it has filled.
    static std::string step_of(const UnifiedOrderUpdate& update) {
        return update.exchange_order_id + " " + std::string(zq_core::domain::name(update.status)) + " " +
               platform::text::float_display(update.filled_size);
    }
    static std::vector<std::string> steps_of(const std::vector<UnifiedOrderUpdate>& updates) {
        std::vector<std::string> out;
        for (const auto& update : updates) out.push_back(step_of(update));
        return out;
    }

    // The next `count` trades, as their quantity and price.
    std::vector<std::pair<double, double>> trades_of(EventReceiver<Trade>& trades, std::size_t count) {
        const auto told = support::receive_count(
            platform::async::runtime(), trades, count, "trades", 10s,
            [](const Trade& trade) {
                return platform::text::float_display(trade.quantity) + " at " +
                       platform::text::float_display(trade.entry_price);
            },
            [](const Trade&) {});
        std::vector<std::pair<double, double>> out;
        for (const Trade& trade : told) out.emplace_back(trade.quantity, trade.entry_price);
        return out;
    }
};

// Execution `n` ("e<n>") of order ex-1 of 0.01 at 26000 as Bybit's stream tells it: `quantity` at `price`, leaving
// `leaves` of the order unfilled, executed at `time`.
inline UnifiedFill execution(int n, double quantity, double price, double leaves, int time) {
    UnifiedFill fill = fill_of("ex-1", quantity, price, time);
    fill.fill_id = "e" + std::to_string(n);
    fill.order_quantity = 0.01;
    fill.order_price = 26000;
    fill.leaves_quantity = leaves;
    fill.side = zq_core::domain::OrderSide::Buy;
    fill.symbol = CurrencyPair("BTC", "USDT");
    return fill;
}

// A limit buy of 0.01 at 26000 executes e1 0.004 at 26000 (leaving 0.006), e2 0.003 at 25900 (0.003) and e3 0.003 at
// 25800 (0): its executions.
inline const UnifiedFill e1 = execution(1, 0.004, 26000, 0.006, 5);
inline const UnifiedFill e2 = execution(2, 0.003, 25900, 0.003, 6);
inline const UnifiedFill e3 = execution(3, 0.003, 25800, 0, 7);

// What the stream pushes, one batch at a time: executions or order pushes.
struct Pushed {
    std::vector<UnifiedFill> fills;
    std::vector<UnifiedOrderUpdate> orders;
};

class ExecutionsTest : public OutageTest {
protected:
    // Anew for the next case of a table: fresh stand-ins of the account, nothing captured yet.
    void afresh() {
        fakes = std::make_shared<AccountFakes>();
        SetUp();
        capture->clear();
    }

    // A trader on a stream of executions, its waits shortened.
    void build_trader() {
        fakes->stream_tells_fills = true;
        ExchangeTraderOptions options;
        options.fill_wait = 50ms;
        options.recheck_wait = 10ms;
        trader = built(params_with({"candles-1m-BTC/USDT-" + std::string(exchange_written(market))}), market, options);
        ASSERT_TRUE(trader);
    }

    // Its trades subscribed and `subscribed` as its order updates.
    void take(TraderResult<EventReceiver<UnifiedOrderUpdate>> subscribed) {
        ASSERT_TRUE(subscribed.has_value()) << subscribed.error().message();
        auto subscribed_trades = run(trader->subscribe_trade());
        ASSERT_TRUE(subscribed_trades.has_value());
        updates.emplace(std::move(*subscribed));
        trades.emplace(std::move(*subscribed_trades));
    }

    // Such a trader, its order ex-1 placed and reported open.
    void start(bool place = true) {
        build_trader();
        if (HasFatalFailure()) return;
        take(run(trader->subscribe_order_update()));
        if (place && !HasFatalFailure()) place_and_report(*trader, *updates, {"ex-1"});
    }

    // Order ex-1's push: `status` with `filled` filled for `value`.
    static UnifiedOrderUpdate order_push(OrderStatus status, double filled, double value, int time) {
        UnifiedOrderUpdate update = order_in("ex-1", status, filled);
        update.size = 0.01;
        update.remain_size = zq_core::utils::decimal_difference(0.01, filled);
        update.price = value / filled;
        update.filled_value = value;
        update.updated_time = at(time);
        return update;
    }

    void send(const Pushed& pushed) {
        ASSERT_TRUE(fakes->push->send(OrderBatch{pushed.orders, false, std::nullopt, pushed.fills}).has_value());
    }

    // The updates delivered (each booked) up to the one that ends ex-1 (filled, cancelled, ...), and then none but a
    // marker's.
    std::vector<UnifiedOrderUpdate> until_ended() {
        std::vector<UnifiedOrderUpdate> out;
        while (out.empty() || !is_finished(out.back().status)) {
            auto got = deliveries(*trader, *updates, 1);
            if (got.empty()) {
                ADD_FAILURE() << "ex-1 was not delivered ended; the updates delivered before: "
                              << ::testing::PrintToString(steps_of(out));
                break;
            }
            out.push_back(got[0]);
        }
        push({order_in("ex-9", OrderStatus::Created)});
        auto next = next_of(*updates, "the marker's update");
        EXPECT_TRUE(next && next->exchange_order_id == "ex-9") << "more was delivered after the order's end";
        return out;
    }

    // The updates delivered (each booked) before that of a marker order pushed now (one of its own each time).
    std::vector<UnifiedOrderUpdate> until_marker() {
        const std::string marker = "marker-" + std::to_string(++markers);
        push({order_in(marker, OrderStatus::Created)});
        std::vector<UnifiedOrderUpdate> out;
        for (;;) {
            auto got = deliveries(*trader, *updates, 1);
            if (got.empty() || got[0].exchange_order_id == marker) break;
            out.push_back(got[0]);
        }
        return out;
    }

    // "<quantity>@<price>" of each trade booked so far.
    std::vector<std::string> booked() {
        std::vector<std::string> out;
        while (auto trade = trades->try_recv()) {
            out.push_back(platform::text::float_display(trade->quantity) + "@" +
                          platform::text::float_display(trade->entry_price));
        }
        return out;
    }

    // The trader's market.
    zq_core::domain::Exchange market = exchanges::BybitLinear;
    std::shared_ptr<ExchangeTrader> trader;
    std::optional<EventReceiver<UnifiedOrderUpdate>> updates;
    std::optional<EventReceiver<Trade>> trades;
    int markers = 0;
};

}  // namespace kestrelon::trader::exchange_trader_test
