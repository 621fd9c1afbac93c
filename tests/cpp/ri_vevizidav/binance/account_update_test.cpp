// The futures account-update event of the user-data streams, and which stream messages the position listeners
// take from it.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <variant>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/account_update.h"
#include "ri_vevizidav/binance/models/option_account_update.h"
#include "ri_vevizidav/binance/ws/private/market.h"

namespace account_update_test {
namespace {

namespace json = platform::json;
using namespace ri_vevizidav::binance::models;
using ri_vevizidav::binance::ws::private_::linear_private;
using ri_vevizidav::binance::ws::private_::read_option_update;

// An event as the stream sends it (short keys), with the given position objects.
std::string short_event(const std::string& positions, std::string_view type = "ACCOUNT_UPDATE") {
    // positions is pasted in as raw JSON: an empty string gives an empty list, and a caller with
    // several objects supplies the commas between them.
    return R"({"e":")" + std::string(type) +
           R"(","E":1564745798939,"T":1564745798938,"a":{"m":"ORDER",)"
           R"("B":[{"a":"USDT","wb":"122624.12345678","cw":"100.12345678","bc":"-50.12345678"}],"P":[)" +
           positions + "]}}";
}

// Builds one position with short keys. The figures are quoted strings, as the reader expects them;
// symbol, amount and side vary while the rest stays fixed, so that the tests can compare against
// known values such as 9000 and -1.5.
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
    // Both results are dereferenced below, so a failed read has to end the test here and show the
    // reader's message.
    ASSERT_TRUE(from_short) << from_short.error().display();
    ASSERT_TRUE(from_long) << from_long.error().display();
    // One set of checks runs over both events, so a long key mapped to a different field than its
    // short key would fail here.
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
    // The list prints as a plain list of its positions, with whole amounts in the debug form of a
    // double, as in 20.0.
    EXPECT_EQ(platform::text::debug(from_short->data.positions),
              R"([EventPosition { symbol: "BTCUSDT", position_amount: 20.0, entry_price: 9000.0, )"
              R"(accumulated_realized: 200.0, unrealized_pnl: -1.5, margin_type: "isolated", isolated_wallet: 0.5, )"
              R"(position_side: Long }])");
}

// A fault in the event's own fields or in a balance refuses the whole event. A fault inside one
// position sets just that position aside, and the event still reads.
TEST(BinanceAccountUpdate, WhatFailsTheWholeEventAndWhatOnlyItsPosition) {
    struct Case {
        std::string name;
        std::string text;
        bool reads;
        std::size_t set_aside = 0;  // positions that did not read: the event reads without them
    };
    const std::string position = short_position("BTCUSDT", "1");
    // The event name is not checked by the reader, so "A" will do. E has to be a number, though 0
    // is accepted, and wb has to be a string. The side is case-sensitive: "long" sets its position
    // aside. An event may also come as an array, whose values are taken in the order e, E, a.
    const std::vector<Case> cases = {
        {"both e and eventType", R"({"e":"A","eventType":"A","E":1,"a":{"m":"x","B":[],"P":[]}})", false},
        {"E as a string", R"({"e":"A","E":"1","a":{"m":"x","B":[],"P":[]}})", false},
        {"E of 0", R"({"e":"A","E":0,"a":{"m":"x","B":[],"P":[]}})", true},
        {"wb as a number", R"({"e":"A","E":1,"a":{"m":"x","B":[{"a":"U","wb":12.5,"cw":"1","bc":"1"}],"P":[]}})",
         false},
        {"ps in lower case", short_event(short_position("BTCUSDT", "1", "long")), true, 1},
        {"a position without iw",
         short_event(R"({"s":"BTCUSDT","pa":"1","ep":"1","cr":"1","up":"1","mt":"cross","ps":"BOTH"})"), true, 1},
        {"an empty position list", short_event(""), true},
        {"unknown keys, nested ones too",
         R"({"e":"A","E":1,"x":{"y":[1]},"a":{"m":"x","z":null,"B":[],"P":[)" +
             position.substr(0, position.size() - 1) + R"(,"q":{"r":1}}]}})",
         true},
        {"an array of the three values", R"(["A",1,{"m":"x","B":[],"P":[]}])", true},
        {"an array too short", R"(["A",1])", false},
    };
    for (const auto& c : cases) {
        auto event = json::from_str<AccountUpdateEvent>(c.text);
        // Also guards the block below, which may look into the event only when the read succeeded.
        ASSERT_EQ(event.has_value(), c.reads) << c.name;
        if (event) {
            EXPECT_EQ(event->data.positions.unread.size(), c.set_aside) << c.name;
        }
    }
}

TEST(BinanceAccountUpdate, TheListenerTakesUpdatesWithPositionsOnly) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> forwarded;    // symbols of the forwarded list; empty: dropped
        std::vector<std::string> unread = {};  // symbols of the positions that did not read
    };
    // Whether a message is taken depends on its shape and not on its name: "OTHER" with the full
    // set of keys is forwarded, while an order update without the account data is dropped. Text
    // that is not JSON gives no update and no exception.
    const std::vector<Case> cases = {
        {"two positions in message order",
         short_event(short_position("ETHUSDT", "1") + "," + short_position("BTCUSDT", "0")),
         {"ETHUSDT", "BTCUSDT"}},
        {"no positions", short_event(""), {}},
        {"an unreadable position beside a good one",
         short_event(short_position("ETHUSDT", "1", "long") + "," + short_position("BTCUSDT", "2")),
         {"BTCUSDT"},
         {"ETHUSDT"}},
        {"another event name with every key", short_event(short_position("BTCUSDT", "2"), "OTHER"), {"BTCUSDT"}},
        {"another event", R"({"e":"ORDER_TRADE_UPDATE","E":1,"o":{"s":"BTCUSDT"}})", {}},
        {"the key expiry", R"({"e":"listenKeyExpired","E":1576653824250})", {}},
        {"text that is not JSON", "not json", {}},
    };
    for (const auto& c : cases) {
        auto update = linear_private.read_update(c.text);
        // An update is expected when at least one position was read or set aside. An event with an
        // empty list reads as JSON but has neither, so the listener gets nothing.
        ASSERT_EQ(update.has_value(), !c.forwarded.empty() || !c.unread.empty()) << c.name;
        if (!update) continue;
        std::vector<std::string> unread;
        // A position that did not read has no EventPosition, so its symbol is taken from the raw
        // record that was kept. This is how "ETHUSDT" with side "long" can still be named.
        for (const auto& record : update->unread) unread.push_back(record.text_member("s"));
        EXPECT_EQ(unread, c.unread) << c.name;
        // The update holds its positions in a variant. The futures reader must fill it with
        // EventPosition, as std::get throws for another alternative.
        const auto& positions = std::get<std::vector<EventPosition>>(update->positions);
        std::vector<std::string> symbols;
        for (const auto& p : positions) symbols.push_back(p.symbol);
        EXPECT_EQ(symbols, c.forwarded) << c.name;
        // For futures the shown text covers the positions that were read, not the whole event and
        // not those set aside.
        EXPECT_EQ(update->shown, platform::text::debug(positions)) << c.name;
    }
}

// An options account update with the given account "U", greeks "d" and position objects.
std::string option_event(std::string_view u, std::string_view delta, const std::string& positions,
                         std::string_view id = R"("uid":1000)") {
    // u and id are pasted as whole members. u must bring its own trailing comma, as in "U":2.5,
    // and leaves the key out when empty. delta is the bare value, so a caller who wants a string
    // there passes the quotes too.
    return R"({"e":"ACCOUNT_UPDATE","E":1657791580023,"B":[{"b":"100.5","m":"2","u":"-0.5",)" + std::string(u) +
           R"("M":"1","i":"3","a":"USDT"}],"G":[{"ui":"BTCUSDT","d":)" + std::string(delta) +
           R"(,"t":-0.1,"g":0.01,"v":2.5}],"P":[)" + positions + "]," + std::string(id) + "}";
}

// A position that reads, with its figures as strings: size -0.1 from c and average price 15 from
// a. The cases share it so that a failure comes from the part they vary.
const std::string option_position = R"({"s":"BTC-220930-18000-C","c":"-0.1","r":"-0.1","p":"-1.5","a":"15"})";

TEST(BinanceOptionAccountUpdate, WhatReadsAndWhatFails) {
    struct Case {
        std::string name;
        std::string text;
        bool reads;
        // Left empty where the event reads but U carries no value: absent, null, an empty string
        // or "UNKNOWN".
        std::optional<double> unrealized_pnl_long = std::nullopt;
        std::size_t set_aside = 0;  // positions that did not read: the event reads without them
    };
    const double inf = std::numeric_limits<double>::infinity();
    // U is read leniently: a string or a number, "INF" as infinity, and "1,000.5" as 1000.5 with
    // its comma dropped, but "abc" fails the event. The greeks are strict and must be numbers. The
    // lists must be present even if empty, so a missing G fails. uid and id name the same field:
    // either one will do, both together are refused.
    const std::vector<Case> cases = {
        {"U absent", option_event("", "0.5", option_position), true},
        {"U null", option_event(R"("U":null,)", "0.5", option_position), true},
        {"U empty", option_event(R"("U":"",)", "0.5", option_position), true},
        {"U UNKNOWN", option_event(R"("U":"UNKNOWN",)", "0.5", option_position), true},
        {"U INF", option_event(R"("U":"INF",)", "0.5", option_position), true, inf},
        {"U with a thousands separator", option_event(R"("U":"1,000.5",)", "0.5", option_position), true, 1000.5},
        {"U as a number", option_event(R"("U":2.5,)", "0.5", option_position), true, 2.5},
        {"U not a number", option_event(R"("U":"abc",)", "0.5", option_position), false},
        {"a greek as a string", option_event("", R"("0.5")", option_position), false},
        {"a position size as a number", option_event("", "0.5", R"({"s":"X","c":-0.1,"r":"-0.1","p":"-1.5","a":"15"})"),
         true, std::nullopt, 1},
        {"id instead of uid", option_event("", "0.5", option_position, R"("id":1000)"), true},
        {"both uid and id", option_event("", "0.5", option_position, R"("uid":1000,"id":1000)"), false},
        {"no G", R"({"e":"A","E":1,"B":[],"P":[)" + option_position + R"(],"uid":1})", false},
        {"unknown keys", R"({"e":"A","E":1,"B":[],"G":[],"P":[],"uid":1,"x":{"y":1}})", true},
    };
    for (const auto& c : cases) {
        auto event = json::from_str<AccountUpdate>(c.text);
        ASSERT_EQ(event.has_value(), c.reads) << c.name;
        if (event) {
            EXPECT_EQ(event->positions_info.unread.size(), c.set_aside) << c.name;
        }
        // The row with unknown keys reads but has no account entries, so element 0 would be out of
        // range; its uid is 1 as well, which the check on 1000 would not fit.
        if (!event || event->account_info.empty()) continue;
        EXPECT_EQ(event->account_info[0].unrealized_pnl_long, c.unrealized_pnl_long) << c.name;
        // Holds for the row that sends id as well as for those that send uid.
        EXPECT_EQ(event->id, 1000u) << c.name;
    }
}

TEST(BinanceOptionAccountUpdate, TheListenerForwardsThePositionsAndShowsTheWholeEvent) {
    const std::string second = R"({"s":"ETH-220930-1000-P","c":"2","r":"2","p":"30","a":"15.5"})";
    auto update = read_option_update(option_event(R"("U":"1.5",)", "0.5", option_position + "," + second));
    ASSERT_TRUE(update);
    // The same variant as for futures, here filled with the options type.
    const auto& positions = std::get<std::vector<PositionInfoUpdate>>(update->positions);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].symbol, "BTC-220930-18000-C");
    EXPECT_EQ(positions[0].position_size, -0.1);
    EXPECT_EQ(positions[0].avg_price, 15.0);
    EXPECT_EQ(positions[1].symbol, "ETH-220930-1000-P");
    // Looks for one fragment from each part of the event: its head, the account, the greeks, a
    // position and the id. Unlike the futures text, shown has to cover more than the positions,
    // and the rest of its wording is left open.
    for (const auto* part :
         {"AccountUpdate { event_type: \"ACCOUNT_UPDATE\"", "AccountInfoUpdate {", "margin_asset: \"USDT\"",
          "OptionDataUpdate {", "underlying: \"BTCUSDT\"", "PositionInfoUpdate {", "id: 1000"}) {
        EXPECT_NE(update->shown.find(part), std::string::npos) << part << " in " << update->shown;
    }
    // An event that reads but has no positions is dropped, as for futures.
    EXPECT_FALSE(read_option_update(option_event("", "0.5", "")));
    // The futures event has the same name, ACCOUNT_UPDATE, but keeps its lists inside "a" and has
    // no greeks or id, so the options reader turns it down.
    EXPECT_FALSE(read_option_update(short_event(short_position("BTCUSDT", "1"))));
}

}  // namespace
}  // namespace account_update_test
