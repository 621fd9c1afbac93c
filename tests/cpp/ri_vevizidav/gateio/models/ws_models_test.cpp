// Gate.io's private position streams: reading their messages (the documented pushes and what breaks them) and the
// three markets' conversions into unified positions.

#include "ri_vevizidav/gateio/models/ws_models.h"

#include <gtest/gtest.h>

#include "ri_vevizidav/gateio/models/ws_position_conversion.h"
#include "support/fixtures.h"

namespace models_ws_models_test {
namespace {

namespace json = platform::json;
namespace wm = ri_vevizidav::gateio::ws_models;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
using zq_core::domain::PositionSide;

// The recorded futures position with some of its members replaced, as JSON text.
std::string futures_position(const std::string& recorded, const std::string& changes) {
    auto push = json::from_str<json::Value>(recorded);
    // The position is copied out of the push, so the changes below leave the parsed push alone.
    // Nothing is checked on the way: recorded must be a push whose "result" is a list with at
    // least one position, and changes must be a JSON object.
    json::Value position = (*push->find("result")->if_array())[0];
    const auto replaced = json::from_str<json::Value>(changes);
    // A member already there is overwritten and a new one is added; none is removed. Changes of
    // "{}" therefore give the recorded position as it is, and dropping a member takes renamed()
    // instead.
    for (const auto& [key, value] : *replaced->if_object()) position.if_object()->insert_or_assign(key, value);
    return json::to_string(position);
}

// Changes only the first occurrence. The text sought must be present: find() would otherwise give
// npos, and replace() throws std::out_of_range for it. Callers pass a key with its quotes, so
// "size" cannot match part of a longer key.
std::string renamed(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(GateIoStreamRecords, ReadTheDocumentedPushesAndRejectWhatBreaksThem) {
    KN_LOAD_FIXTURE(futures_push, "gateio/ws/futures/positions.push.json");
    KN_LOAD_FIXTURE(option_push, "gateio/ws/options/positions.push.json");

    // The form passed in decides which alternative of the response is filled: Futures gives a
    // FuturesResponse, Option an OptionResponse. std::get throws when the two do not match, so
    // form and type must be changed together.
    const auto futures = wm::read_position_push(wm::PushForm::Futures, *futures_push);
    ASSERT_TRUE(futures) << futures.error().display();
    const auto& response = std::get<wm::FuturesResponse>(futures->response);
    EXPECT_EQ(response.time_ms, 1588212926123u);
    EXPECT_EQ(response.channel, "futures.positions");
    EXPECT_EQ(response.event, "update");
    ASSERT_TRUE(response.data && response.data->size() == 1);
    const auto& position = (*response.data)[0];
    EXPECT_EQ(position.contract, "BTC_USD");
    // Exponent notation reads as an ordinary number.
    EXPECT_EQ(position.realised_pnl, -1.25e-8);
    EXPECT_EQ(position.leverage_max, 100);
    EXPECT_EQ(position.mode, "single");
    EXPECT_EQ(position.user, "110xxxxx");

    const auto option = wm::read_position_push(wm::PushForm::Option, *option_push);
    ASSERT_TRUE(option) << option.error().display();
    const auto& option_response = std::get<wm::OptionResponse>(option->response);
    EXPECT_FALSE(option_response.error);
    ASSERT_TRUE(option_response.data && option_response.data->size() == 1);
    EXPECT_EQ((*option_response.data)[0].contract, "BTC_USDT-20211130-65000-C");
    // A position of size 0 is still read and counted. The reader drops nothing for being closed;
    // it is the conversion that gives such a position the side Closed.
    EXPECT_EQ((*option_response.data)[0].size, 0.0);

    // With no changes this is the recorded position written out again, the base for the rows that
    // rename a key.
    const std::string one = futures_position(*futures_push, "{}");
    // The members are appended straight after "update", so a non-empty argument must start with a
    // comma. An empty one leaves a well-formed envelope that lacks its millisecond time.
    auto envelope = [&](const std::string& members) {
        return R"({"time":1,"channel":"futures.positions","event":"update")" + members + "}";
    };
    // A row ends in one of three ways: the whole message fails (positions is none), it reads in
    // full, or it reads with some positions set aside. In the last case positions counts only
    // those that did read.
    struct Case {
        std::string name;
        wm::PushForm form;
        std::string text;
        std::optional<std::size_t> positions;  // none: unreadable
        std::string error;                     // a part of the reader's message (of the one position set aside)
        std::size_t set_aside = 0;             // positions that did not read: the message reads without them
    };
    // A fault in the envelope fails the whole message, while a fault in a position costs at most
    // that position. "data" and "result" are one field, as are "timeMs" and "time_ms", so giving
    // both is a duplicate even when one is null. A list in place of an object is read by position:
    // an envelope needs all five values, an option position may lack its last, the user. For
    // example, size "one" gives 0 positions and 1 set aside, but leverage_max 256 still gives 1
    // position, without that value.
    const std::vector<Case> cases = {
        {"data in place of result", wm::PushForm::Futures, envelope(R"(,"timeMs":1,"data":[)" + one + "]"), 1, ""},
        {"both data and result", wm::PushForm::Futures, envelope(R"(,"timeMs":1,"data":null,"result":[)" + one + "]"),
         std::nullopt, "duplicate field"},
        {"timeMs and time_ms", wm::PushForm::Futures, envelope(R"(,"timeMs":1,"time_ms":1)"), std::nullopt,
         "duplicate field"},
        {"no millisecond time", wm::PushForm::Futures, envelope(""), std::nullopt, "missing field `timeMs`"},
        {"null data", wm::PushForm::Futures, envelope(R"(,"time_ms":1,"result":null)"), 0, ""},
        {"an empty list", wm::PushForm::Futures, envelope(R"(,"time_ms":1,"result":[])"), 0, ""},
        {"a subscription answer", wm::PushForm::Futures, envelope(R"(,"time_ms":1,"result":{"status":"success"})"),
         std::nullopt, "invalid type"},
        {"a number as text", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + futures_position(*futures_push, R"({"entry_price":"1.5"})") + "]"), 1,
         ""},
        {"a number that does not read", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + futures_position(*futures_push, R"({"size":"one"})") + "]"), 0,
         "`size`", 1},
        {"no size", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + renamed(one, "\"size\"", "\"x\"") + "]"), 0, "missing field `size`",
         1},
        {"no contract", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + renamed(one, "\"contract\"", "\"x\"") + "]"), 0,
         "missing field `contract`", 1},
        {"no entry price nor margin", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" +
                  renamed(renamed(one, "\"entry_price\"", "\"x\""), "\"margin\"", "\"y\"") + "]"),
         1, ""},
        // A value that does not read: the contract's sets the position aside, any other reads as absent.
        {"a contract as a number", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + futures_position(*futures_push, R"({"contract":5})") + "]"), 0,
         "`contract`", 1},
        {"leverage_max 256", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + futures_position(*futures_push, R"({"leverage_max":256})") + "]"), 1,
         ""},
        {"a fractional risk limit", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + futures_position(*futures_push, R"({"risk_limit":1.5})") + "]"), 1,
         ""},
        {"a negative time", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + futures_position(*futures_push, R"({"time_ms":-1})") + "]"), 1, ""},
        {"a mode as a number", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + futures_position(*futures_push, R"({"mode":1})") + "]"), 1, ""},
        {"the position's timeMs (no time_ms: none known)", wm::PushForm::Futures,
         envelope(R"(,"time_ms":1,"result":[)" + renamed(one, "\"time_ms\"", "\"timeMs\"") + "]"), 1, ""},
        {"an envelope of five values", wm::PushForm::Futures, R"([1,2,"futures.positions","update",null])", 0, ""},
        {"an envelope of four values", wm::PushForm::Futures, R"([1,2,"futures.positions","update"])", std::nullopt,
         "struct Response with 5 elements"},
        {"an option error text", wm::PushForm::Option,
         R"({"time":1,"channel":"options.positions","event":"update","error":"no"})", 0, ""},
        {"an option error object", wm::PushForm::Option,
         R"({"time":1,"channel":"options.positions","event":"update","error":{"code":1}})", std::nullopt,
         "invalid type"},
        {"an option position of six values (no user)", wm::PushForm::Option,
         R"({"time":1,"channel":"options.positions","event":"update","result":[["C_1",0,0,0,1,1]]})", 1, ""},
        {"an option position of three values (no size)", wm::PushForm::Option,
         R"({"time":1,"channel":"options.positions","event":"update","result":[["C_1",0,0]]})", 0,
         "struct Position with 7 elements", 1},
        {"the heartbeat's pong", wm::PushForm::Futures,
         R"({"time":1,"time_ms":1,"channel":"futures.pong","event":"","result":null})", 0, ""},
    };
    for (const auto& c : cases) {
        const auto read = wm::read_position_push(c.form, c.text);
        // For an unreadable message only the error is looked at, and the loop moves on since there
        // is no value to count. The match is on a part of the text. An empty part would match
        // anything, so each row that fails or sets a position aside names one.
        if (!c.positions) {
            ASSERT_FALSE(read) << c.name;
            EXPECT_NE(read.error().display().find(c.error), std::string::npos)
                << c.name << ": " << read.error().display();
            continue;
        }
        ASSERT_TRUE(read) << c.name << ": " << read.error().display();
        // The count covers the positions that read; those set aside are found in unread() with
        // their reasons. The two are checked apart, so a position that vanished from both would
        // show.
        EXPECT_EQ(read->position_count(), *c.positions) << c.name;
        // Asserted because the reason of the first entry is taken by index below.
        ASSERT_EQ(read->unread().size(), c.set_aside) << c.name;
        if (c.set_aside > 0) {
            EXPECT_NE(read->unread()[0].reason().find(c.error), std::string::npos)
                << c.name << ": " << read->unread()[0].reason();
        }
    }
}

TEST(GateIoStreamPositions, ConvertByTheirMarketsRules) {
    // Multipliers are looked up by the contract's full name. BTC_USD has none and its rows still
    // convert, since the inverse rules do not need one. XRP_USDT and the 70000-P option have none
    // either, and for the linear and option rules that is the "Cannot find symbol info" error.
    const wm::ContractMultipliers multipliers = {{"BTC_USDT", 0.5}, {"BTC_USDT-20211130-65000-C", 0.5}};
    auto futures = [](std::string contract, double size, std::string mode) {
        wm::FuturesPosition p;
        p.contract = std::move(contract);
        p.size = size;
        p.mode = std::move(mode);
        // Size -5 occurs only in the inverse rows, which thus have an entry price of 20 against
        // 100 elsewhere. Their expected value is 5 all the same, which shows that an inverse
        // position's value does not depend on its entry price.
        p.entry_price = size == -5 ? 20 : 100;
        p.realised_pnl = -1.5;
        p.leverage = 10;
        p.liq_price = 80;
        p.margin = 12;
        p.time_ms = 1639051907000;
        return p;
    };
    // Sets no leverage, liquidation price or margin, unlike the futures builder. The unified
    // position then holds 1, 0 and 0 for them, as checked at the end of the loop.
    auto option = [](std::string contract, double size) {
        wm::OptionPosition p;
        p.contract = std::move(contract);
        p.size = size;
        p.entry_price = 30;
        p.realised_pnl = -13.028;
        p.time_ms = 1639051907000;
        return p;
    };
    struct Expected {
        // The contract's name is split at its underscore: "BTC_USDT-20211130-65000-C" gives base
        // BTC and quote "USDT-20211130-65000-C", so the option's date, strike and type stay in the
        // quote. A name with no underscore, such as BTCUSD, is an invalid symbol.
        CurrencyPair symbol;
        double quantity;
        double value;
        PositionSide side;
    };
    struct Case {
        std::string name;
        // A pointer to one of the three shared rule sets. Its address also tells the markets apart
        // below, so a copy of the rules would not do here.
        const wm::PositionRules* rules;
        std::variant<wm::FuturesPosition, wm::OptionPosition> position;
        std::expected<Expected, std::string> result;
    };
    // Linear short: 3 contracts of 0.5 make 1.5, and at a price of 100 the value is 150. Option
    // short: 2 x 0.5 = 1, and at 30 the value is 30. Quantities are unsigned. The side comes from
    // the size's sign in mode "single", and from the mode itself in "dual_short", where size 3 is
    // still a short. Mode "hedge" is known to the inverse rules alone and goes by the sign. The
    // XRP_USDT row has two faults and reports the contract, so the lookup comes before the mode.
    const std::vector<Case> cases = {
        {"linear short", &wm::linear_position_rules, futures("BTC_USDT", -3, "single"),
         Expected{{"BTC", "USDT"}, 1.5, 150, PositionSide::OneWayShort}},
        {"linear dual short", &wm::linear_position_rules, futures("BTC_USDT", 3, "dual_short"),
         Expected{{"BTC", "USDT"}, 1.5, 150, PositionSide::HedgeShort}},
        {"linear closed", &wm::linear_position_rules, futures("BTC_USDT", 0, "single"),
         Expected{{"BTC", "USDT"}, 0, 0, PositionSide::Closed}},
        {"linear hedge", &wm::linear_position_rules, futures("BTC_USDT", 3, "hedge"),
         std::unexpected("Unknown position mode: hedge")},
        {"linear unknown contract", &wm::linear_position_rules, futures("XRP_USDT", 3, "bogus"),
         std::unexpected("Cannot find symbol info for XRP_USDT in exchange gate_io_linear")},
        {"inverse short", &wm::inverse_position_rules, futures("BTC_USD", -5, "single"),
         Expected{{"BTC", "USD"}, 5, 5, PositionSide::OneWayShort}},  // 5 contracts of 1 USD
        {"inverse hedge short", &wm::inverse_position_rules, futures("BTC_USD", -5, "hedge"),
         Expected{{"BTC", "USD"}, 5, 5, PositionSide::HedgeShort}},
        {"inverse hedge closed", &wm::inverse_position_rules, futures("BTC_USD", 0, "hedge"),
         Expected{{"BTC", "USD"}, 0, 0, PositionSide::Closed}},
        {"inverse dual long", &wm::inverse_position_rules, futures("BTC_USD", 2, "dual_long"),
         Expected{{"BTC", "USD"}, 2, 2, PositionSide::HedgeLong}},
        {"inverse unknown mode", &wm::inverse_position_rules, futures("BTC_USD", 2, "bogus"),
         std::unexpected("Unknown position mode: bogus")},
        {"inverse without a pair", &wm::inverse_position_rules, futures("BTCUSD", 2, "single"),
         std::unexpected("Invalid symbol: BTCUSD")},
        {"option short", &wm::option_position_rules, option("BTC_USDT-20211130-65000-C", -2),
         Expected{{"BTC", "USDT-20211130-65000-C"}, 1, 30, PositionSide::OneWayShort}},
        {"option closed", &wm::option_position_rules, option("BTC_USDT-20211130-65000-C", 0),
         Expected{{"BTC", "USDT-20211130-65000-C"}, 0, 0, PositionSide::Closed}},
        {"option unknown contract", &wm::option_position_rules, option("BTC_USDT-20211130-70000-P", 1),
         std::unexpected("Cannot find symbol info for BTC_USDT-20211130-70000-P in exchange gate_io_option")},
    };
    for (const auto& c : cases) {
        // The generic lambda lets the compiler choose the conversion for whichever position type
        // the row holds. The market passed is the rules' own, so the two cannot disagree.
        const auto unified = std::visit(
            [&](const auto& p) { return wm::to_unified_position(p, *c.rules, c.rules->exchange, multipliers); },
            c.position);
        if (!c.result) {
            ASSERT_FALSE(unified) << c.name;
            // The error is compared as a whole, not in part as in the reader's test, so a change
            // of wording in the conversion shows up here.
            EXPECT_EQ(unified.error().to_string(), c.result.error()) << c.name;
            continue;
        }
        ASSERT_TRUE(unified) << c.name << ": " << unified.error().to_string();
        EXPECT_EQ(unified->symbol, c.result->symbol) << c.name;
        EXPECT_DOUBLE_EQ(unified->quantity, c.result->quantity) << c.name;
        EXPECT_DOUBLE_EQ(unified->value, c.result->value) << c.name;
        EXPECT_EQ(unified->position_side, c.result->side) << c.name;
        EXPECT_EQ(unified->exchange, c.rules->exchange) << c.name;
        EXPECT_EQ(unified->cumulative_realized_pnl,
                  std::holds_alternative<wm::OptionPosition>(c.position) ? -13.028 : -1.5)
            << c.name;
        EXPECT_EQ(unified->unrealized_pnl, 0.0) << c.name;
        ASSERT_TRUE(unified->updated_time) << c.name;
        // The position's time_ms is taken as milliseconds since the epoch. Comparing durations
        // allows the unified clock to use a finer unit.
        EXPECT_EQ(unified->updated_time->time_since_epoch(), std::chrono::milliseconds(1639051907000)) << c.name;
        // Whether the position comes from a futures market settles the last three expectations:
        // its own 10, 80 and 12, or for an option the neutral 1, 0 and 0.
        const bool futures_market = c.rules != &wm::option_position_rules;
        EXPECT_EQ(unified->leverage, futures_market ? 10.0 : 1.0) << c.name;
        EXPECT_EQ(unified->liquidation_price, futures_market ? 80.0 : 0.0) << c.name;
        EXPECT_EQ(unified->initial_margin, futures_market ? 12.0 : 0.0) << c.name;
    }
}

}  // namespace
}  // namespace models_ws_models_test
