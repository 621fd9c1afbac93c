// Order records of Bybit's order stream as unified order updates: each market's symbol, the price and size
// rules, the status and flag tables, the records of another market than the stream's, and the records that cannot
// convert.

#include "ri_vevizidav/bybit/models/stream_order_conversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/order_activity.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models/stream_execution.h"
#include "ri_vevizidav/bybit/models/stream_message.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace ri_vevizidav::bybit::models {
namespace stream_order_conversion_test {
namespace {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedSymbolInfo;

// Sets only the symbol and the quantity precision and leaves every other field at its default, the
// exchange included. Rows built on it still expect an update on BybitLinear or BybitInverse, so
// the update's exchange has to come from the stream's market, not from the listing.
UnifiedSymbolInfo info(CurrencyPair symbol, std::uint8_t quantity_precision = 3) {
    UnifiedSymbolInfo out;
    out.symbol = std::move(symbol);
    out.quantity_precision = quantity_precision;
    return out;
}

// Lists an option the way the symbol list does, with the coin and USDC as its pair and the
// contract's terms in `option_info`. The update is expected to name the contract instead:
// 1672387200000 is 30 December 2022, 08:00 UTC, so with strike 1400 and a call the second half of
// the pair is "30DEC22-1400-C", not "USDC".
UnifiedSymbolInfo option_info(std::string base, std::int64_t delivery_millis, double strike,
                              zq_core::domain::OptionType type) {
    UnifiedSymbolInfo out = info(CurrencyPair(std::move(base), "USDC"));
    out.option_info = zq_core::domain::UnifiedOptionInfo{
        strike, "USDC", type, platform::text::UtcTime(std::chrono::milliseconds(delivery_millis))};
    return out;
}

TEST(OrderUpdateConversion, TheRecordedOptionPushConverts) {
    KN_LOAD_FIXTURE(text, "bybit/v5/ws/private/order.push.json");
    auto message = parse_stream_message(*text);
    ASSERT_TRUE(message.has_value());
    // Both `std::get` calls throw when the variant holds something else, so a fixture of another
    // message kind fails the test here. `push` refers into `message`, which has to outlive it.
    const auto& push = std::get<OrderPush>(std::get<StreamPush>(*message));
    ASSERT_EQ(push.data.size(), 1U);
    // The key is the symbol exactly as the record spells it; the conversion finds the listing by
    // that text.
    const SymbolInfoMap by_name{
        {"ETH-30DEC22-1400-C", option_info("ETH", 1672387200000, 1400, zq_core::domain::OptionType::Call)}};
    auto update = to_order_update(push.data[0], exchanges::BybitOption, by_name);
    ASSERT_TRUE(update.has_value()) << update.error().message();
    EXPECT_EQ(update->symbol, CurrencyPair("ETH", "30DEC22-1400-C"));
    EXPECT_EQ(update->exchange, exchanges::BybitOption);
    EXPECT_EQ(update->price, 75);  // the average fill price
    EXPECT_EQ(update->size, 1);
    EXPECT_EQ(update->filled_size, 1);
    EXPECT_EQ(update->filled_value, 75);  // "cumExecValue"
    // What is left is derived from the record's quantity and its filled quantity: 1 ordered less 1
    // filled leaves 0.
    EXPECT_EQ(update->remain_size, 0);
    EXPECT_EQ(update->status, OrderStatus::Filled);
    EXPECT_EQ(update->side, zq_core::domain::OrderSide::Sell);
    // IOC is worth pinning here because a record without a readable "timeInForce" falls back to
    // GTC; a lost key would show up as the wrong value, not as an error.
    EXPECT_EQ(update->time_in_force, zq_core::domain::TimeInForce::IOC);
    EXPECT_EQ(update->exchange_order_id, "5cf98598-39a7-459e-97bf-76ca765ee020");
    EXPECT_EQ(update->order_time, platform::text::UtcTime(std::chrono::milliseconds(1672364262444)));
    EXPECT_EQ(update->updated_time, platform::text::UtcTime(std::chrono::milliseconds(1672364262457)));
    EXPECT_FALSE(update->is_hedge_mode);
}

// The recorded Filled record with one key left out, or holding a value that does not read, and what comes of it: set
// aside when its update cannot be made without the key, otherwise the update, read with the key absent.
TEST(OrderUpdateConversion, ARecordMissingOrMisreadingOneKeyLosesItsFillOnlyWhenTheUpdateNeedsTheKey) {
    KN_LOAD_FIXTURE(text, "bybit/v5/ws/private/order.push.json");
    UnifiedSymbolInfo option = option_info("ETH", 1672387200000, 1400, zq_core::domain::OptionType::Call);
    option.exchange = exchanges::BybitOption;
    const SymbolInfoMap by_name{{"ETH-30DEC22-1400-C", option}};
    using U = zq_core::domain::UnifiedOrderUpdate;
    // Runs for every row that converts, before the row's own check: whichever optional key is
    // gone, the status, the exchange, the filled size and the remaining size must stay as
    // recorded, since a fill that loses these would be booked wrongly.
    const auto filled_as_recorded = [](const U& u) {
        EXPECT_EQ(u.status, OrderStatus::Filled);
        EXPECT_EQ(u.exchange, exchanges::BybitOption);
        EXPECT_EQ(u.filled_size, 1);
        EXPECT_EQ(u.remain_size, 0);
    };
    // One edit of the recorded push and its outcome. Several keys can go at once, because some
    // only matter together: without "avgPrice" the limit price steps in, and only without "price"
    // as well is there nothing to price the fill.
    struct Case {
        std::vector<std::string> left_out;
        const char* refusal;  // none: converted, and `check` holds
        std::function<void(const U&)> check;
        // Raw JSON text put in place of the value, so a string brings its own quotes: `"0"` in
        // quotes tests a string where a number belongs, a bare 5 a number where a string belongs.
        // It comes last with a default so that rows leaving a key out can omit it.
        const char* value = nullptr;  // the key is kept with this value instead of being left out
    };
    // 75 is the average fill price. The limit price in the same record is 72.5, so this also shows
    // that the edit did not push the conversion onto its fallback.
    const auto same = [](const U& u) { EXPECT_EQ(u.price, 75); };
    // "avgPrice" is the key for which absent and unreadable differ: left out, the update takes the
    // limit price 72.5; present as "n/a", the record is set aside. Treating both alike would
    // report a fill at a price that it did not trade at. A new key in the record type belongs in
    // this table, with the value its absence leads to.
    const Case cases[] = {
        {{"orderId"}, "missing field `orderId`", {}},
        {{"symbol"}, "missing field `symbol`", {}},
        {{"side"}, "missing field `side`", {}},
        {{"orderStatus"}, "missing field `orderStatus`", {}},
        {{"qty"}, "missing field `qty`", {}},
        {{"cumExecQty"}, "missing field `cumExecQty`", {}},
        {{"avgPrice", "price"}, "a fill without a price: no `avgPrice` nor `price`", {}},
        {{"price"}, nullptr, same},
        {{"avgPrice"}, nullptr, [](const U& u) { EXPECT_EQ(u.price, 72.5); }},
        {{"cumExecValue"}, nullptr, [](const U& u) { EXPECT_EQ(u.filled_value, std::nullopt); }},
        {{"category"}, nullptr, same},  // the stream's market
        {{"orderLinkId"}, nullptr, [](const U& u) { EXPECT_EQ(u.client_order_id, ""); }},
        {{"createdTime"}, nullptr, [](const U& u) { EXPECT_EQ(u.order_time, u.updated_time); }},
        {{"timeInForce"}, nullptr, [](const U& u) { EXPECT_EQ(u.time_in_force, zq_core::domain::TimeInForce::GTC); }},
        {{"orderType"}, nullptr, [](const U& u) { EXPECT_EQ(u.order_type, zq_core::domain::OrderType::limit()); }},
        {{"positionIdx"}, nullptr, [](const U& u) { EXPECT_FALSE(u.is_hedge_mode); }},
        {{"reduceOnly"}, nullptr, [](const U& u) { EXPECT_FALSE(u.is_reduce_only); }},
        {{"tpTriggerBy"}, nullptr, same},
        {{"slTriggerBy"}, nullptr, same},
        {{"triggerBy"}, nullptr, same},
        {{"rejectReason"}, nullptr, same},
        {{"stopOrderType"}, nullptr, same},
        {{"cancelType"}, nullptr, same},
        {{"smpType"}, nullptr, same},
        {{"smpGroup"}, nullptr, same},
        {{"smpOrderId"}, nullptr, same},
        {{"blockTradeId"}, nullptr, same},
        {{"orderIv"}, nullptr, same},
        {{"triggerDirection"}, nullptr, same},
        {{"closeOnTrigger"}, nullptr, same},
        {{"updatedTime"}, nullptr, same},
        {{"leavesQty", "leavesValue", "cumExecFee", "lastPriceOnCreated", "triggerPrice", "takeProfit", "stopLoss"},
         nullptr,
         same},
        // A value that does not read: what the update needs sets the record aside, anything else reads as absent.
        {{"cumExecQty"}, "`cumExecQty`: error while parsing a float", {}, R"("a lot")"},
        {{"side"}, "`side`: unknown variant `Up`, expected `Buy` or `Sell`", {}, R"("Up")"},
        {{"avgPrice"},
         "`avgPrice`: error while parsing a float",
         {},
         R"("n/a")"},  // else the limit price would price it
        {{"positionIdx"}, nullptr, [](const U& u) { EXPECT_FALSE(u.is_hedge_mode); }, R"("0")"},
        {{"reduceOnly"}, nullptr, [](const U& u) { EXPECT_FALSE(u.is_reduce_only); }, R"("false")"},
        {{"timeInForce"},
         nullptr,
         [](const U& u) { EXPECT_EQ(u.time_in_force, zq_core::domain::TimeInForce::GTC); },
         R"("GoodTillDate")"},
        {{"orderType"},
         nullptr,
         [](const U& u) { EXPECT_EQ(u.order_type, zq_core::domain::OrderType::limit()); },
         R"("StopMarket")"},
        {{"orderLinkId"}, nullptr, [](const U& u) { EXPECT_EQ(u.client_order_id, ""); }, "5"},
        {{"category"}, nullptr, same, "3"},
        {{"createdTime"}, nullptr, [](const U& u) { EXPECT_EQ(u.order_time, u.updated_time); }, R"("yesterday")"},
        {{"cumExecFee"}, nullptr, same, R"({"MNT":"0.1"})"},
        {{"smpGroup"}, nullptr, same, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left_out.front());
        // A fresh copy for each row, so that the edits do not add up.
        std::string record = *text;
        for (const std::string& key : c.left_out) {
            // The edit works on the text, not on parsed JSON, so it relies on the fixture's
            // layout: one member on each line and one space after the colon. The opening quote
            // keeps "price" from matching inside "avgPrice". The first match in the message is the
            // one edited.
            const auto at = record.find("\"" + key + "\": ");
            ASSERT_NE(at, std::string::npos);
            const auto line_end = record.find('\n', at);
            if (c.value != nullptr) {
                // The 4 counts the two quotes, the colon and the space around the key: `"side": `
                // is 8 characters, the 4 of the name and these 4, so the value starts 8 after the
                // match.
                const auto value_at = at + key.size() + 4;
                // Stops before a trailing comma, which has to stay for the record to remain valid
                // JSON; on an object's last member there is none and the value runs to the line's
                // end.
                const auto value_end = record[line_end - 1] == ',' ? line_end - 1 : line_end;
                record.replace(value_at, value_end - value_at, c.value);
            } else {
                // Removes the line from the newline before it up to its own newline, indentation
                // and comma included. The comma of the line above stays, so a key on the last line
                // of its object cannot be left out this way without breaking the JSON.
                record.erase(record.rfind('\n', at), line_end - record.rfind('\n', at));
            }
        }
        auto message = parse_stream_message(record);
        // The push must still parse when its only record does not: an unreadable record is kept in
        // `unread` with its reason and does not fail the message, so other records of the same
        // push would not be lost with it.
        ASSERT_TRUE(message.has_value()) << message.error().display();
        const auto& push = std::get<OrderPush>(std::get<StreamPush>(*message));
        // A record can be refused in two places, on reading (a listed `unread` entry) or on
        // conversion (an error of `to_order_update`). Both end up here, so a row states the text
        // without saying which step gives it.
        std::optional<std::string> refused;
        if (!push.data.unread.empty()) {
            refused = push.data.unread[0].reason();
        } else {
            ASSERT_EQ(push.data.size(), 1U);
            auto update = to_order_update(push.data[0], exchanges::BybitOption, by_name);
            if (!update) {
                refused = update.error().message();
            } else if (c.refusal == nullptr) {
                filled_as_recorded(*update);
                c.check(*update);
            }
        }
        // Compares both ways: a row that expects a refusal fails if the record converted, since
        // `refused` is then empty, and a row that expects an update fails if any reason was given.
        EXPECT_EQ(refused, c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt);
    }
}

// An exit Bybit made of another order's fill (an order of its own: its own id, no client order id) carries its kind
// and the parent its record names, whether the stream pushes its record or REST lists it (the open orders, the order
// history: what a recovery reads); a conditional order of the account's own, and any other record, is no exit.
TEST(OrderUpdateConversion, AnExitBybitMadeCarriesItsKindAndTheParentItsRecordNamesOnTheStreamAndOverRest) {
    KN_LOAD_FIXTURE(text, "bybit/v5/ws/private/order.push.json");
    KN_LOAD_FIXTURE(listed, "bybit/v5/order/realtime.response.json");
    const SymbolInfoMap by_name{
        {"ETH-30DEC22-1400-C", option_info("ETH", 1672387200000, 1400, zq_core::domain::OptionType::Call)}};
    // `parent` tells a key that is absent from one that holds an empty string. Both must give the
    // same exit with an empty parent, so a consumer sees one form of "no parent named".
    struct Case {
        const char* stop_order_type;
        std::optional<const char*> parent;  // none: the key is left out
        std::optional<zq_core::domain::ExchangeExit> exit;
    };
    // The kind alone decides. "Stop" comes with a parent and still is no exit, while "StopLoss"
    // and "TrailingStop" are exits without one; deciding by the parent's presence would get all
    // three wrong.
    const Case cases[] = {
        {"PartialTakeProfit", "copy-1", zq_core::domain::ExchangeExit{"PartialTakeProfit", "copy-1"}},
        {"PartialStopLoss", "copy-1", zq_core::domain::ExchangeExit{"PartialStopLoss", "copy-1"}},
        {"TakeProfit", "", zq_core::domain::ExchangeExit{"TakeProfit", ""}},
        {"StopLoss", std::nullopt, zq_core::domain::ExchangeExit{"StopLoss", ""}},
        {"TrailingStop", std::nullopt, zq_core::domain::ExchangeExit{"TrailingStop", ""}},
        {"Stop", "copy-1", std::nullopt},  // the account's own conditional order
        {"", std::nullopt, std::nullopt},
        {"UNKNOWN", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop_order_type);
        // The path goes through the array by index, and the new value is JSON text, hence the
        // added quotes.
        std::string push =
            support::with_member(*text, {"data", "0", "stopOrderType"}, "\"" + std::string(c.stop_order_type) + "\"");
        if (c.parent)
            push = support::with_member(push, {"data", "0", "parentOrderLinkId"}, "\"" + std::string(*c.parent) + "\"");
        auto message = parse_stream_message(push);
        ASSERT_TRUE(message.has_value());
        const auto& orders = std::get<OrderPush>(std::get<StreamPush>(*message));
        ASSERT_EQ(orders.data.size(), 1U);
        auto update = to_order_update(orders.data[0], exchanges::BybitOption, by_name);
        ASSERT_TRUE(update.has_value()) << update.error().message();
        EXPECT_EQ(update->exit_of, c.exit);
        // The parent's id belongs in `exit_of` only. Were "copy-1" taken for the exit's own client
        // order id, the exit's fill would be matched to the parent order.
        EXPECT_EQ(update->client_order_id, "");

        // The same two members are set in the REST answer, where the orders sit under "result" and
        // "list". Both sources are held to the same `c.exit`, so an order recovered over REST and
        // one seen on the stream cannot disagree.
        std::string page = support::with_member(*listed, {"result", "list", "0", "stopOrderType"},
                                                "\"" + std::string(c.stop_order_type) + "\"");
        if (c.parent) {
            page = support::with_member(page, {"result", "list", "0", "parentOrderLinkId"},
                                        "\"" + std::string(*c.parent) + "\"");
        }
        const auto read = platform::json::from_str<Response<OrderPage>>(page);
        ASSERT_TRUE(read.has_value()) << read.error().message();
        // `add_order_states` reports through both vectors: the orders it could read and the
        // records it could not. A successful return alone does not say that the order was read, so
        // the test also asks for one state and no unread record.
        std::vector<zq_core::domain::UnifiedOrderState> states;
        std::vector<zq_core::domain::UnreadOrderRecord> unread;
        ASSERT_TRUE(add_order_states(read->result, states, unread).has_value());
        ASSERT_EQ(states.size(), 1U);
        EXPECT_TRUE(unread.empty());
        EXPECT_EQ(states[0].order.exit_of, c.exit);
    }
}

// A live limit order with 0.5 of 2 filled that the rows change as needed. Neither the side nor the
// average price is set: the spot market buy rows rely on a new `StreamOrder` being a buy, and the
// first linear row on its having no average price.
StreamOrder record(std::string category, std::string symbol) {
    StreamOrder order;
    order.category = std::move(category);
    order.symbol = std::move(symbol);
    order.orderId = "ex-7";
    order.orderLinkId = "client-7";
    order.price = 26000;
    order.qty = 2;
    order.cumExecQty = 0.5;
    order.orderType = StreamOrderType::Limit;
    order.orderStatus = OrderStatus::Created;
    order.createdTime = 1700000000000;
    order.updatedTime = 1700000001000;
    return order;
}

TEST(OrderUpdateConversion, MarketsPricesSizesAndFlags) {
    // The listings differ in quantity precision on purpose. "SPOTUSDT" has 4 digits because sizes
    // worked out from a USDT amount are cut to it; at the default 3 digits, 0.0033 could not come
    // out.
    const SymbolInfoMap by_name{
        {"BTCUSDT", info(CurrencyPair("BTC", "USDT"))},
        {"BTCUSD", info(CurrencyPair("BTC", "USD"), 0)},
        {"BTC-5JAN24-40000-P", option_info("BTC", 1704441600000, 40000, zq_core::domain::OptionType::Put)},
        {"SPOTUSDT", info(CurrencyPair("SPOT", "USDT"), 4)},
    };
    // A second list, keyed by pair. "SOLUSDT" is not in `by_name`, so its row converts only if the
    // name is split into SOL and USDT and that pair is found here.
    const SymbolInfoByPair own{{CurrencyPair("SOL", "USDT"), info(CurrencyPair("SOL", "USDT"))}};
    struct Case {
        std::string name;
        std::function<void(StreamOrder&)> change;
        std::function<void(const zq_core::domain::UnifiedOrderUpdate&)> check;
        Exchange market = exchanges::BybitLinear;  // the stream's
    };
    using U = zq_core::domain::UnifiedOrderUpdate;
    const Case cases[] = {
        {"linear, no average price", [](StreamOrder&) {},
         [](const U& u) {
             EXPECT_EQ(u.symbol, CurrencyPair("BTC", "USDT"));
             EXPECT_EQ(u.exchange, exchanges::BybitLinear);
             EXPECT_EQ(u.price, 26000);
             EXPECT_EQ(u.size, 2);
             EXPECT_EQ(u.remain_size, 1.5);
             EXPECT_EQ(u.status, OrderStatus::Created);  // New
             EXPECT_EQ(u.client_order_id, "client-7");
         }},
        {"what is left is a decimal difference",
         [](StreamOrder& o) {
             o.qty = 0.06;
             o.cumExecQty = 0.02;
         },
         [](const U& u) { EXPECT_EQ(u.remain_size, 0.04); }},  // not 0.06 - 0.02 = 0.039999999999999994
        {"average price zero", [](StreamOrder& o) { o.avgPrice = 0; }, [](const U& u) { EXPECT_EQ(u.price, 26000); }},
        {"average price", [](StreamOrder& o) { o.avgPrice = 25000.5; },
         [](const U& u) { EXPECT_EQ(u.price, 25000.5); }},
        {"inverse by its own name",
         [](StreamOrder& o) {
             // The category changes together with the row's market, because a record whose
             // category is not the stream's is refused before anything else could be checked.
             o.category = "inverse";
             o.symbol = "BTCUSD";
         },
         [](const U& u) {
             EXPECT_EQ(u.symbol, CurrencyPair("BTC", "USD"));
             EXPECT_EQ(u.exchange, exchanges::BybitInverse);
         },
         exchanges::BybitInverse},
        {"option day unpadded",
         [](StreamOrder& o) {
             o.category = "option";
             // The day has one digit, and both the lookup key and the expected pair write it as
             // "5JAN24"; padding it to "05JAN24" would miss the listing.
             o.symbol = "BTC-5JAN24-40000-P";
         },
         [](const U& u) { EXPECT_EQ(u.symbol, CurrencyPair("BTC", "5JAN24-40000-P")); }, exchanges::BybitOption},
        {"pair split at USDT", [](StreamOrder& o) { o.symbol = "SOLUSDT"; },
         [](const U& u) { EXPECT_EQ(u.symbol, CurrencyPair("SOL", "USDT")); }},
        {"spot market buy in base units",
         [](StreamOrder& o) {
             o.category = "spot";
             o.symbol = "SPOTUSDT";
             o.orderType = StreamOrderType::Market;
             o.qty = 100;
             o.avgPrice = 25000;
             // 0.004 at 25000 is the whole 100 USDT, so nothing is left to buy and the size equals
             // the fill, although the status is still Created and no executed value is given.
             o.cumExecQty = 0.004;
         },
         [](const U& u) {
             EXPECT_DOUBLE_EQ(u.size, 0.004);
             EXPECT_DOUBLE_EQ(u.remain_size, 0);
         },
         exchanges::BybitSpot},
        // A spot market buy's "qty" is an amount of USDT: its size is in the base coin, what it bought once it has
        // ended, until then that and what the rest of the amount buys at its average (or the last price as created).
        {"spot market buy filled: what it bought",
         [](StreamOrder& o) {
             o.category = "spot";
             o.symbol = "SPOTUSDT";
             o.orderType = StreamOrderType::Market;
             o.orderStatus = OrderStatus::Filled;
             o.qty = 100;
             o.cumExecQty = 0.0039;
             // 99.4 of the 100 USDT was spent and 0.6 stays unspent. The order has ended, so that
             // rest must not count as open size.
             o.cumExecValue = 99.4;
             o.avgPrice = 25487.18;
         },
         [](const U& u) {
             EXPECT_EQ(u.size, 0.0039);
             EXPECT_EQ(u.remain_size, 0);
         },
         exchanges::BybitSpot},
        {"spot market buy part filled: the rest at its average",
         [](StreamOrder& o) {
             o.category = "spot";
             o.symbol = "SPOTUSDT";
             o.orderType = StreamOrderType::Market;
             o.orderStatus = OrderStatus::PartiallyFilled;
             o.qty = 100;
             o.cumExecQty = 0.002;
             // 100 less 50 leaves 50 USDT, which buys 0.002 at 25000; with the 0.002 already
             // bought the size is 0.004.
             o.cumExecValue = 50;
             o.avgPrice = 25000;
         },
         [](const U& u) {
             EXPECT_EQ(u.size, 0.004);
             EXPECT_EQ(u.filled_size, 0.002);
             EXPECT_EQ(u.remain_size, 0.002);
         },
         exchanges::BybitSpot},
        {"new spot market buy at the last price as created, cut to the quantity precision",
         [](StreamOrder& o) {
             o.category = "spot";
             o.symbol = "SPOTUSDT";
             o.orderType = StreamOrderType::Market;
             o.qty = 100;
             // A zero price counts as none. With nothing filled either, the last price as created
             // is what turns the amount into a size: 100 / 30000 is 0.00333..., cut to 0.0033 at 4
             // digits.
             o.price = 0;
             o.cumExecQty = 0;
             o.lastPriceOnCreated = 30000;
         },
         [](const U& u) {
             EXPECT_EQ(u.size, 0.0033);
             EXPECT_EQ(u.remain_size, 0.0033);
         },
         exchanges::BybitSpot},
        // Placed with "marketUnit" "baseCoin", its "qty" is in the base coin already.
        {"spot market buy in the base coin keeps its quantity",
         [](StreamOrder& o) {
             o.category = "spot";
             o.symbol = "SPOTUSDT";
             o.orderType = StreamOrderType::Market;
             o.orderStatus = OrderStatus::PartiallyFilled;
             o.marketUnit = "baseCoin";
             // Taken for USDT, 0.004 would be far less than the 25 already spent; as base coin it
             // leaves 0.004 less 0.001, that is 0.003.
             o.qty = 0.004;
             o.cumExecQty = 0.001;
             o.cumExecValue = 25;
             o.avgPrice = 25000;
         },
         [](const U& u) {
             EXPECT_EQ(u.size, 0.004);
             EXPECT_EQ(u.remain_size, 0.003);
         },
         exchanges::BybitSpot},
        {"spot market sell keeps its quantity",
         [](StreamOrder& o) {
             o.category = "spot";
             o.symbol = "SPOTUSDT";
             o.orderType = StreamOrderType::Market;
             // Only a buy's quantity can be an amount of USDT, so the sell keeps the 2 from
             // `record` despite its average price.
             o.side = zq_core::domain::OrderSide::Sell;
             o.avgPrice = 25000;
         },
         [](const U& u) { EXPECT_EQ(u.size, 2); }, exchanges::BybitSpot},
        {"hedge position", [](StreamOrder& o) { o.positionIdx = 2; }, [](const U& u) { EXPECT_TRUE(u.is_hedge_mode); }},
        {"partially filled cancelled", [](StreamOrder& o) { o.orderStatus = OrderStatus::PartiallyFilledCancelled; },
         [](const U& u) { EXPECT_EQ(u.status, OrderStatus::PartiallyFilledCancelled); }},
        {"no update time", [](StreamOrder& o) { o.updatedTime.reset(); },
         [](const U& u) {
             // No exact time is expected, only one later than the update time `record` gives.
             // Neither the created time nor a zero time passes.
             EXPECT_GT(u.updated_time, platform::text::UtcTime(std::chrono::milliseconds(1700000001000)));
         }},
    };
    for (const Case& c : cases) {
        StreamOrder order = record("linear", "BTCUSDT");
        c.change(order);
        auto update = to_order_update(order, c.market, by_name, own);
        ASSERT_TRUE(update.has_value()) << c.name << ": " << update.error().message();
        SCOPED_TRACE(c.name);
        c.check(*update);
    }
}

TEST(OrderUpdateConversion, UnconvertibleRecordsSayWhy) {
    // "ETH-1" is listed, but without option data, so its row gets past the symbol lookup and fails
    // on the missing contract terms. "XRPUSDC" is not listed at all.
    const SymbolInfoMap by_name{{"BTCUSDT", info(CurrencyPair("BTC", "USDT"))},
                                {"ETH-1", info(CurrencyPair("ETH", "X"))}};
    struct Case {
        std::function<void(StreamOrder&)> change;
        std::string text;
        Exchange market = exchanges::BybitLinear;  // the stream's
    };
    const Case cases[] = {
        {[](StreamOrder& o) { o.symbol = "XRPUSDC"; }, "no symbol information for XRPUSDC"},
        {[](StreamOrder& o) { o.orderType = StreamOrderType::UNKNOWN; }, "order type UNKNOWN"},
        {[](StreamOrder& o) { o.positionIdx = 3; }, "position index 3"},
        {[](StreamOrder& o) { o.category = "margin"; }, "Unknown category: \"margin\""},
        {[](StreamOrder& o) {
             o.category = "option";
             o.symbol = "ETH-1";
         },
         "no option data for ETH-1", exchanges::BybitOption},
        {[](StreamOrder& o) {
             o.category = "spot";
             o.orderType = StreamOrderType::Market;
             // Every source of a price is closed: no limit price, no fill and no last price as
             // created. The conversion has to refuse, as it could only divide the amount by zero.
             o.price = 0;
             o.cumExecQty = 0;
         },
         "spot market buy without a price", exchanges::BybitSpot},
    };
    for (const auto& [change, text, market] : cases) {
        StreamOrder order = record("linear", "BTCUSDT");
        change(order);
        // The list by pair is not passed here, so a symbol missing from `by_name` has no second
        // place to be found.
        auto update = to_order_update(order, market, by_name);
        ASSERT_FALSE(update.has_value()) << text;
        EXPECT_EQ(update.error().message(), text);
    }
}

// On each market's stream a record of every other category is set aside, also where the market lists its symbol
// (a spot BTCUSDT on the linear stream, whose list has BTCUSDT too); the market's own, or one without a category,
// converts as the market's.
TEST(OrderUpdateConversion, ARecordOfAnotherMarketIsSetAsideWhateverItsSymbol) {
    // Serves both as the streams and as the categories of the records. With three symbols that
    // makes 48 pairings, of which the 12 on their own market convert and 36 are refused.
    const std::pair<std::string, Exchange> markets[] = {{"spot", exchanges::BybitSpot},
                                                        {"linear", exchanges::BybitLinear},
                                                        {"inverse", exchanges::BybitInverse},
                                                        {"option", exchanges::BybitOption}};
    const std::vector<std::string> symbols{"BTCUSDT", "BTCUSD", "BTC-5JAN24-40000-P"};
    for (const auto& [own_category, market] : markets) {
        // The market's whole list names every symbol of the records.
        SymbolInfoMap by_name;
        for (const std::string& symbol : symbols) {
            // Every symbol gets option data, because the option stream refuses a listing without
            // it; the other markets' streams must convert with it present.
            UnifiedSymbolInfo listed = option_info("BTC", 1704441600000, 40000, zq_core::domain::OptionType::Put);
            listed.exchange = market;
            by_name.emplace(symbol, listed);
        }
        for (const std::string& symbol : symbols) {
            for (const auto& [category, _] : markets) {
                SCOPED_TRACE(platform::text::display(market) + " stream, " + category + " " + symbol);
                auto update = to_order_update(record(category, symbol), market, by_name);
                if (category != own_category) {
                    ASSERT_FALSE(update.has_value());
                    // The message puts "an" before "inverse" and "option"; the comparison is
                    // exact, so the article counts.
                    const std::string article = category == "spot" || category == "linear" ? "a " : "an ";
                    EXPECT_EQ(update.error().message(), article + category + " order on the " +
                                                            platform::text::display(market) + " order stream");
                    continue;
                }
                ASSERT_TRUE(update.has_value()) << update.error().message();
                EXPECT_EQ(update->exchange, market);
            }
            auto without = to_order_update(record("", symbol), market, by_name);
            ASSERT_TRUE(without.has_value()) << without.error().message();
            EXPECT_EQ(without->exchange, market);
        }
    }
}

// An execution of a spot market buy tells its order in USDT ("orderQty" the amount, "leavesQty" what is left of it):
// the order it tells of is in the base coin, what the fill bought and what the rest buys at the fill's price, and of
// what is left only whether anything is. A sell's and a linear buy's figures are as the record gives them.
TEST(OrderUpdateConversion, ASpotMarketBuysExecutionTellsItsOrderInTheBaseCoin) {
    // With 6 digits the precision does not hide an error in the sums: the expected 0.004 and
    // 0.0039 come out of the figures, not out of the cut.
    const SymbolInfoMap by_name{{"BTCUSDT", info(CurrencyPair("BTC", "USDT"), 6)}};
    StreamExecution execution;
    execution.category = "spot";
    execution.symbol = "BTCUSDT";
    execution.execId = "e-1";
    execution.execType = "Trade";
    execution.orderId = "ex-1";
    execution.orderType = "Market";
    execution.side = "Buy";
    execution.execTime = 1700000000000;
    execution.orderQty = 100;
    execution.execQty = 0.002;
    execution.execPrice = 25000;
    execution.execValue = 50;
    execution.leavesQty = 50;
    struct Case {
        std::string name;
        std::function<void(StreamExecution&)> change;
        std::optional<double> order_quantity;
        // An empty value says that something is left but not how much in the base coin; 0.0 says
        // that the order is done. Passing on the 50 USDT as a quantity would read as 50 BTC.
        std::optional<double> leaves;
        Exchange market = exchanges::BybitSpot;
    };
    const Case cases[] = {
        {"the first part of a buy", [](StreamExecution&) {}, 0.004, std::nullopt},
        {"a buy's last part",
         [](StreamExecution& e) {
             e.execQty = 0.0039;
             e.execPrice = 25641.02;
             // 0.0039 at 25641.02 comes to 99.999978, just under the 100 ordered. With nothing
             // left, the order's quantity is what was bought, and the tiny difference adds no
             // size.
             e.execValue = 99.999978;
             e.leavesQty = 0;
         },
         0.0039, 0.0},
        {"a sell", [](StreamExecution& e) { e.side = "Sell"; }, 100, 50},
        {"a buy in the base coin",
         [](StreamExecution& e) {
             e.marketUnit = "baseCoin";
             e.orderQty = 0.004;
             e.leavesQty = 0.002;
         },
         0.004, 0.002},
        {"a linear buy", [](StreamExecution& e) { e.category = "linear"; }, 100, 50, exchanges::BybitLinear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamExecution record = execution;
        c.change(record);
        auto fill = to_fill(record, c.market, by_name);
        // `to_fill` has two layers: an error, or an optional that can be empty without one. Both
        // are checked before the fill is read.
        ASSERT_TRUE(fill.has_value()) << fill.error().message();
        ASSERT_TRUE(fill->has_value());
        // The executed quantity is in the base coin in every row, spot market buys included, so it
        // passes through unchanged; only the order's own figures need converting.
        EXPECT_EQ((*fill)->quantity, record.execQty);
        EXPECT_EQ((*fill)->order_quantity, c.order_quantity);
        EXPECT_EQ((*fill)->leaves_quantity, c.leaves);
    }
}

}  // namespace
}  // namespace stream_order_conversion_test
}  // namespace ri_vevizidav::bybit::models
