// The price each part of an order's fill is booked at, from the order stream's updates to `on_trade`, `position()`
// and a copy-trading follower's trades: what an update adds, priced by what it adds to the order's filled value.

#include "exchange_trader_fixture.h"

#include "kestrelon/server/hub.h"
#include "kestrelon/server/join_hub.h"
#include "kestrelon/server/trading_follower.h"
#include "kestrelon/strategy/live_strategy.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "ri_vevizidav/bybit/models/stream_message.h"
#include "ri_vevizidav/bybit/models/stream_order_conversion.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/utils/time.h"

namespace kestrelon::trader::exchange_trader_test {

namespace exchanges = zq_core::domain::exchanges;
namespace trader_exchange_trader_fill_price_test {
namespace {

// One state of limit buy "ex-9": its status and, as the exchange writes them, its filled quantity, average price
// and filled value.
struct OrderState {
    std::string status;
    std::string filled;
    std::string average;
    std::string value;
};

// Bybit's order push (the recorded one) of limit buy ex-9 of `qty` in `state`, changed a minute after the test began
// (after the trader subscribed its stream, not at the documentation's time), read and converted as the trader's order
// stream reads it.
UnifiedOrderUpdate bybit_update(const ri_vevizidav::client::SymbolInfoMap& symbols, const std::string& category,
                                const std::string& symbol, const std::string& qty, const OrderState& state) {
    auto text = support::read_fixture("bybit/v5/ws/private/order.push.json");
    EXPECT_TRUE(text.has_value()) << "fixture missing: bybit/v5/ws/private/order.push.json";
    std::string push = text.value_or("");
    const auto quoted = [](const std::string& value) { return "\"" + value + "\""; };
    const std::pair<std::string_view, std::string> members[] = {
        {"category", quoted(category)},
        {"symbol", quoted(symbol)},
        {"orderId", quoted("ex-9")},
        {"orderLinkId", quoted("client-9")},
        {"side", quoted("Buy")},
        {"orderType", quoted("Limit")},
        {"timeInForce", quoted("GTC")},
        {"price", quoted("26000")},
        {"qty", quoted(qty)},
        {"orderStatus", quoted(state.status)},
        {"cumExecQty", quoted(state.filled)},
        {"avgPrice", quoted(state.average)},
        {"cumExecValue", quoted(state.value)},
        {"updatedTime", quoted(std::to_string(zq_core::utils::now_millis() + 60'000))},
    };
    for (const auto& [key, value] : members) push = support::with_member(push, {"data", "0", key}, value);
    auto message = ri_vevizidav::bybit::models::parse_stream_message(push);
    EXPECT_TRUE(message.has_value());
    if (!message) return {};
    const auto& order =
        std::get<ri_vevizidav::bybit::models::OrderPush>(std::get<ri_vevizidav::bybit::models::StreamPush>(*message))
            .data.at(0);
    // Read on the stream of the record's own market.
    const auto market = ri_vevizidav::bybit::models::exchange_of_category(category);
    EXPECT_TRUE(market.has_value());
    if (!market) return {};
    auto update = ri_vevizidav::bybit::models::to_order_update(order, *market, symbols);
    EXPECT_TRUE(update.has_value()) << update.error().message();
    return update.value_or(UnifiedOrderUpdate{});
}

// The same limit buy as an update that gives the average price and the filled quantity only.
UnifiedOrderUpdate average_only(OrderStatus status, double filled, double average) {
    UnifiedOrderUpdate update;
    update.symbol = CurrencyPair("BTC", "USDT");
    update.exchange = exchanges::BybitLinear;
    update.order_type = OrderType::limit();
    update.exchange_order_id = "ex-9";
    update.client_order_id = "client-9";
    update.size = 0.01;
    update.filled_size = filled;
    update.remain_size = 0.01 - filled;
    update.price = average;
    update.status = status;
    return update;
}

// Takes the trader's next `count` order updates and hands each to it, as a live run's order loop does.
void handle_next(ExchangeTrader& trader, EventReceiver<UnifiedOrderUpdate>& updates, int count) {
    for (int i = 0; i < count; ++i) {
        auto update = next_of(updates);
        ASSERT_TRUE(update.has_value());
        ASSERT_TRUE(run(trader.handle_order_update(*update)).has_value());
    }
}

TEST_F(ExchangeTraderTest, EachPartOfAFillIsBookedAtThePriceItTraded) {
    // A limit buy of 0.01 filled as 0.004 at 26000, then 0.006 at 25950 (inverse: 100 contracts at 25000, then 100
    // at 20000, the value in BTC).
    fakes->symbols.emplace("BTCUSD", info("BTC", "USD", 0, 1));
    const auto& symbols = fakes->symbols;
    const CurrencyPair btc("BTC", "USDT");
    struct Case {
        std::string name;
        Exchange exchange;
        std::string topic;
        CurrencyPair symbol;
        std::vector<UnifiedOrderUpdate> updates;
        std::vector<double> prices;
        std::optional<double> average;  // of position(); none where it is not the trades' quantity-weighted mean
    };
    const std::vector<Case> cases = {
        {"Bybit, with the filled value",
         exchanges::BybitLinear,
         "candles-1m-BTC/USDT-bybit_linear",
         btc,
         {bybit_update(symbols, "linear", "BTCUSDT", "0.01", {"PartiallyFilled", "0.004", "26000", "104"}),
          bybit_update(symbols, "linear", "BTCUSDT", "0.01", {"Filled", "0.01", "25970", "259.7"})},
         {26000, 25950},
         25970},
        {"the average price only",
         exchanges::BybitLinear,
         "candles-1m-BTC/USDT-bybit_linear",
         btc,
         {average_only(OrderStatus::PartiallyFilled, 0.004, 26000), average_only(OrderStatus::Filled, 0.01, 25970)},
         {26000, 25950},
         25970},
        {"Bybit inverse, the value in the base coin",
         exchanges::BybitInverse,
         "candles-1m-BTC/USD-bybit_inverse",
         CurrencyPair("BTC", "USD"),
         {bybit_update(symbols, "inverse", "BTCUSD", "200", {"PartiallyFilled", "100", "25000", "0.004"}),
          bybit_update(symbols, "inverse", "BTCUSD", "200", {"Filled", "200", "22222.22", "0.009"})},
         {25000, 20000},
         std::nullopt},
        // 1,000 at 18,500 is 0.054054054... BTC, which Bybit writes to 8 decimals: 1,000 over 0.05405405 is
        // 18,500.0014, and the 2,000 after it 18,499.9991; a traded price is on the tick.
        {"Bybit inverse, the value rounded to 8 decimals",
         exchanges::BybitInverse,
         "candles-1m-BTC/USD-bybit_inverse",
         CurrencyPair("BTC", "USD"),
         {bybit_update(symbols, "inverse", "BTCUSD", "3000", {"PartiallyFilled", "1000", "18500", "0.05405405"}),
          bybit_update(symbols, "inverse", "BTCUSD", "3000", {"Filled", "3000", "18500", "0.16216216"})},
         {18500, 18500},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto trader = built(params_with({c.topic}), c.exchange);
        ASSERT_TRUE(trader);
        auto updates = run(trader->subscribe_order_update());
        auto trades = run(trader->subscribe_trade());
        ASSERT_TRUE(updates && trades);
        for (const auto& update : c.updates) push({update});
        handle_next(*trader, *updates, static_cast<int>(c.updates.size()));

        std::vector<double> prices;
        for (std::size_t i = 0; i < c.prices.size(); ++i) {
            auto trade = next_of(*trades);
            ASSERT_TRUE(trade.has_value());
            prices.push_back(trade->entry_price);
        }
        EXPECT_EQ(prices, c.prices);
        auto position = trader->position(c.symbol);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(position->long_.quantity, c.updates.back().filled_size);
        if (c.average) {
            EXPECT_EQ(position->long_.avg_price, *c.average);
        }
    }
}

TEST_F(ExchangeTraderTest, WhatAnOpenOrderFilledBeforeTheStreamOpenedIsNotCounted) {
    // An earlier run's limit buy of 0.01 filled 0.004 at 26000 and is still open; the rest, 0.006 at 25950, fills
    // once this trader's stream is open. The account lists the order with its filled value, or its average price only.
    struct Case {
        std::string name;
        std::optional<double> listed_value;
        std::optional<double> listed_average;
        UnifiedOrderUpdate rest;
    };
    const std::vector<Case> cases = {
        {"with the filled value", 104.0, 26000.0,
         bybit_update(fakes->symbols, "linear", "BTCUSDT", "0.01", {"Filled", "0.01", "25970", "259.7"})},
        {"the average price only", std::nullopt, 26000.0, average_only(OrderStatus::Filled, 0.01, 25970)},
    };
    const CurrencyPair btc("BTC", "USDT");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes->open_orders.assign(2, {});
        fakes->open_orders[1].exchange_order_id = zq_core::domain::ExchangeOrderId("ex-9");
        fakes->open_orders[1].client_order_id = zq_core::domain::ClientOrderId("client-9");
        fakes->open_orders[1].quantity = 0.01;
        fakes->open_orders[1].price = 26000;
        fakes->open_orders[1].filled_quantity = 0.004;
        fakes->open_orders[1].filled_value = c.listed_value;
        fakes->open_orders[1].average_price = c.listed_average;
        fakes->open_order_asks.clear();
        auto trader = built();
        ASSERT_TRUE(trader);
        auto updates = run(trader->subscribe_order_update());
        auto trades = run(trader->subscribe_trade());
        ASSERT_TRUE(updates && trades);
        EXPECT_EQ(fakes->open_order_asks, (std::vector<std::optional<CurrencyPair>>{btc}));
        EXPECT_TRUE(capture->logged({.level = Level::Info,
                                     .message = "The order ex-9 (client order id client-9) of BTC/USDT had filled "
                                                "0.004 when the order stream opened: only what it fills after the "
                                                "stream's subscription is counted"}))
            << capture->report();
        push({c.rest});
        handle_next(*trader, *updates, 1);
        auto trade = next_of(*trades);
        ASSERT_TRUE(trade.has_value());
        EXPECT_EQ(trade->quantity, 0.006);
        EXPECT_EQ(trade->entry_price, 25950);
        auto position = trader->position(btc);
        ASSERT_TRUE(position.has_value());
        EXPECT_EQ(position->long_.quantity, 0.006);
        EXPECT_EQ(position->long_.avg_price, 25950);
        run(trader->close());
    }

    // Open orders that cannot be read (they are read once the stream is subscribed), or a list with a record that
    // did not read (what its order had filled is not known, and counted as filled after the subscription it would be
    // booked twice): the subscription fails saying so, and the stream it opened is closed again.
    struct Unread {
        const char* list;
        std::function<void()> answers;  // the open orders' next answer, made so
        std::string message;
    };
    const std::vector<Unread> rows = {
        {"not read", [&] { fakes->refuse_next_request = GeneralError("open orders unavailable"); },
         "Failed to read the open orders of BTC/USDT as the order stream opened: An error occurred while calling the "
         "exchange's rest API: open orders unavailable"},
        {"a record not read",
         [&] {
             fakes->unread_open_orders = {{"ex-7", "`cumExecQty`: invalid type: integer `5`, expected a string"}};
         },
         "Failed to read the open orders of BTC/USDT as the order stream opened: the list was not read whole: the "
         "record of order ex-7 (`cumExecQty`: invalid type: integer `5`, expected a string) did not read"},
    };
    for (const Unread& row : rows) {
        SCOPED_TRACE(row.list);
        auto trader = built();
        ASSERT_TRUE(trader);
        row.answers();
        auto refused = run(trader->subscribe_order_update());
        fakes->unread_open_orders.clear();
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), row.message);
        support::eventually(
            "the count of the trader's streams alive", [&] { return fakes->streams_alive.load(); }, 0);
    }
}

TEST_F(ExchangeTraderTest, AFollowersCopyTradeUpdatesCarryThePriceEachPartTraded) {
    // A follower as the copy-trading server builds it: a live strategy over its exchange trader, in the hub.
    auto trader = built();
    ASSERT_TRUE(trader);
    auto strategy = run(strategy::LiveStrategy::create(trader, params_with({"candles-1m-BTC/USDT-bybit_linear"})));
    ASSERT_TRUE(strategy.has_value());
    auto follower =
        std::make_shared<server::TradingFollower>(std::move(*strategy), trader, nullptr, "USDT", std::nullopt, "");
    auto [leader, requests] = platform::async::broadcast<runtime::LeaderEvent>(16);
    auto hub = std::make_shared<server::Hub>(platform::async::runtime().executor(), std::move(requests));
    auto copy_trades = hub->subscribe_copy_trade_updates();
    auto joined =
        run(test_hub::join_hub(hub, server::User{"f", "f@example.com", "token-f"}, follower, server::Params{}, "ct-f"));
    ASSERT_TRUE(joined.has_value()) << joined.error();

    push({bybit_update(fakes->symbols, "linear", "BTCUSDT", "0.01", {"PartiallyFilled", "0.004", "26000", "104"})});
    push({bybit_update(fakes->symbols, "linear", "BTCUSDT", "0.01", {"Filled", "0.01", "25970", "259.7"})});
    std::vector<std::pair<double, double>> copied;
    while (copied.size() < 2) {
        auto event = support::receive_in_time(platform::async::runtime(), copy_trades.updates, 10s);
        ASSERT_TRUE(event.has_value() && event->has_value()) << "no copy-trade update within 10 s";
        if (const auto* trade = std::get_if<runtime::copy_trade::Trade>(&**event)) {
            EXPECT_EQ(trade->copy_trade_id, "ct-f");
            copied.emplace_back(trade->data.quantity, trade->data.entry_price);
        }
    }
    EXPECT_EQ(copied, (std::vector<std::pair<double, double>>{{0.004, 26000}, {0.006, 25950}}));
    EXPECT_EQ(run(hub->remove(server::User{"f", "f@example.com", "token-f"})), server::Hub::Removal::Removed);
}

}  // namespace
}  // namespace trader_exchange_trader_fill_price_test
}  // namespace kestrelon::trader::exchange_trader_test
