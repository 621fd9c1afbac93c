// The futures account-update event of the user-data streams, and which stream messages the position listeners
// take from it.

#include <gtest/gtest.h>

#include <variant>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/account_update.h"
#include "ri_vevizidav/binance/ws/private/market.h"

namespace {

namespace json = platform::json;
using namespace ri_vevizidav::binance::models;
using ri_vevizidav::binance::ws::private_::linear_private;

// An event as the stream sends it (short keys), with the given position objects.
std::string short_event(const std::string& positions, std::string_view type = "ACCOUNT_UPDATE") {
    return R"({"e":")" + std::string(type) +
           R"(","E":1564745798939,"T":1564745798938,"a":{"m":"ORDER",)"
           R"("B":[{"a":"USDT","wb":"122624.12345678","cw":"100.12345678","bc":"-50.12345678"}],"P":[)" +
           positions + "]}}";
}

std::string short_position(std::string_view symbol, std::string_view amount, std::string_view side = "BOTH") {
    return R"({"s":")" + std::string(symbol) + R"(","pa":")" + std::string(amount) +
           R"(","ep":"9000","cr":"200","up":"-1.5","mt":"isolated","iw":"0.5","ps":")" + std::string(side) + "\"}";
}

TEST(BinanceAccountUpdate, ShortAndLongKeysReadTheSameEvent) {
    const auto from_short = json::from_str<AccountUpdateEvent>(short_event(short_position("BTCUSDT", "20", "LONG")));
    const auto from_long = json::from_str<AccountUpdateEvent>(
        R"({"eventType":"ACCOUNT_UPDATE","eventTime":1564745798939,"data":{"reason":"ORDER",)"
        R"("balances":[{"asset":"USDT","walletBalance":"122624.12345678","crossWalletBalance":"100.12345678",)"
        R"("balanceChange":"-50.12345678"}],"positions":[{"symbol":"BTCUSDT","positionAmount":"20",)"
        R"("entryPrice":"9000","accumulatedRealized":"200","unrealizedPnl":"-1.5","marginType":"isolated",)"
        R"("isolatedWallet":"0.5","positionSide":"LONG"}]}})");
    ASSERT_TRUE(from_short) << from_short.error().display();
    ASSERT_TRUE(from_long) << from_long.error().display();
    for (const auto* event : {&*from_short, &*from_long}) {
        EXPECT_EQ(event->event_type, "ACCOUNT_UPDATE");
        EXPECT_EQ(event->event_time, 1564745798939u);
        EXPECT_EQ(event->data.reason, "ORDER");
        ASSERT_EQ(event->data.balances.size(), 1u);
        EXPECT_EQ(event->data.balances[0].asset, "USDT");
        EXPECT_EQ(event->data.balances[0].balance_change, -50.12345678);
        ASSERT_EQ(event->data.positions.size(), 1u);
        const auto& p = event->data.positions[0];
        EXPECT_EQ(p.symbol, "BTCUSDT");
        EXPECT_EQ(p.position_amount, 20.0);
        EXPECT_EQ(p.unrealized_pnl, -1.5);
        EXPECT_EQ(p.isolated_wallet, 0.5);
        EXPECT_EQ(p.position_side, EventPositionSide::Long);
    }
    EXPECT_EQ(platform::text::debug(from_short->data.positions),
              R"([EventPosition { symbol: "BTCUSDT", position_amount: 20.0, entry_price: 9000.0, )"
              R"(accumulated_realized: 200.0, unrealized_pnl: -1.5, margin_type: "isolated", isolated_wallet: 0.5, )"
              R"(position_side: Long }])");
}

TEST(BinanceAccountUpdate, WhatFailsTheWholeEvent) {
    struct Case {
        std::string name;
        std::string text;
        bool reads;
    };
    const std::string position = short_position("BTCUSDT", "1");
    const std::vector<Case> cases = {
        {"both e and eventType", R"({"e":"A","eventType":"A","E":1,"a":{"m":"x","B":[],"P":[]}})", false},
        {"E as a string", R"({"e":"A","E":"1","a":{"m":"x","B":[],"P":[]}})", false},
        {"E of 0", R"({"e":"A","E":0,"a":{"m":"x","B":[],"P":[]}})", true},
        {"wb as a number", R"({"e":"A","E":1,"a":{"m":"x","B":[{"a":"U","wb":12.5,"cw":"1","bc":"1"}],"P":[]}})",
         false},
        {"ps in lower case", short_event(short_position("BTCUSDT", "1", "long")), false},
        {"a position without iw",
         short_event(R"({"s":"BTCUSDT","pa":"1","ep":"1","cr":"1","up":"1","mt":"cross","ps":"BOTH"})"), false},
        {"an empty position list", short_event(""), true},
        {"unknown keys, nested ones too",
         R"({"e":"A","E":1,"x":{"y":[1]},"a":{"m":"x","z":null,"B":[],"P":[)" +
             position.substr(0, position.size() - 1) + R"(,"q":{"r":1}}]}})",
         true},
        {"an array of the three values", R"(["A",1,{"m":"x","B":[],"P":[]}])", true},
        {"an array too short", R"(["A",1])", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::from_str<AccountUpdateEvent>(c.text).has_value(), c.reads) << c.name;
    }
}

TEST(BinanceAccountUpdate, TheListenerTakesUpdatesWithPositionsOnly) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> forwarded;  // symbols of the forwarded list; empty: dropped
    };
    const std::vector<Case> cases = {
        {"two positions in message order",
         short_event(short_position("ETHUSDT", "1") + "," + short_position("BTCUSDT", "0")),
         {"ETHUSDT", "BTCUSDT"}},
        {"no positions", short_event(""), {}},
        {"another event name with every key", short_event(short_position("BTCUSDT", "2"), "OTHER"), {"BTCUSDT"}},
        {"another event", R"({"e":"ORDER_TRADE_UPDATE","E":1,"o":{"s":"BTCUSDT"}})", {}},
        {"the key expiry", R"({"e":"listenKeyExpired","E":1576653824250})", {}},
        {"text that is not JSON", "not json", {}},
    };
    for (const auto& c : cases) {
        auto update = linear_private.read_update(c.text);
        ASSERT_EQ(update.has_value(), !c.forwarded.empty()) << c.name;
        if (!update) continue;
        const auto& positions = std::get<std::vector<EventPosition>>(update->positions);
        std::vector<std::string> symbols;
        for (const auto& p : positions) symbols.push_back(p.symbol);
        EXPECT_EQ(symbols, c.forwarded) << c.name;
        EXPECT_EQ(update->shown, platform::text::debug(positions)) << c.name;
    }
}

}  // namespace
