// OKX private-stream records (the "positions" push) and their conversion to unified positions.

#include "ri_vevizidav/okx/models/ws_models.h"

#include <gtest/gtest.h>

#include "ri_vevizidav/okx/models/ws_position_conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/okx.h"

namespace models_ws_models_test {
namespace {

namespace json = platform::json;
namespace okx = ri_vevizidav::okx;
using okx::ws_models::Position;
using okx::ws_models::PositionPush;
using okx::ws_models::PositionRules;
using namespace zq_core::domain;

// The recorded push's position with some keys replaced (a null value removes the key).
std::string position_text(const std::string& recorded, const json::Value::Object& changes) {
    // Each call parses the recording afresh and edits a copy of the first entry of its "data"
    // array, so no case sees another's changes. The recording must parse and hold a non-empty
    // "data" array of objects, since the steps here go straight through without checking.
    auto push = json::from_str<json::Value>(recorded);
    json::Value position = (*push->find("data")->if_array())[0];
    auto& object = *position.if_object();
    for (const auto& [key, value] : changes) {
        // Null is spent on removal, so a table of changes cannot express a key that is sent as a
        // JSON null.
        if (value.is_null()) {
            object.erase(key);
        } else {
            // Adds the key when the recording lacks it, as "posQty" needs, and overwrites it when
            // present, as "pos" needs.
            object.insert_or_assign(key, value);
        }
    }
    // Back to text, so that a changed position is read through the same parsing as a received one.
    return json::to_string(position);
}

TEST(OkxPositionPush, ReadsTheRecordedPushWithOkxsSecondSpellings) {
    KN_LOAD_FIXTURE(recorded, "okx/v5/ws/private/positions.push.json");
    const auto push = json::from_str<PositionPush>(*recorded);
    ASSERT_TRUE(push) << push.error().display();
    EXPECT_EQ(push->arg.topic, "positions");
    EXPECT_EQ(push->arg.market, "FUTURES");
    EXPECT_EQ(push->arg.symbol, std::nullopt);
    EXPECT_EQ(push->arg.uid, "77982378738415879");
    ASSERT_EQ(push->data.size(), 1u);
    const auto& p = push->data[0];
    EXPECT_EQ(p.inst_id, "ETH-USD-210430");
    EXPECT_EQ(p.pos_qty, 1.0);        // "pos"
    EXPECT_EQ(p.avg_price, 2566.31);  // "avgPx"
    EXPECT_EQ(p.liq_price, 2352.8496681818233);
    EXPECT_EQ(p.imr, std::nullopt);        // ""
    EXPECT_EQ(p.usd_price, std::nullopt);  // absent
    // Texts have no absent state in the record: a missing key reads as the empty string, where a
    // missing number reads as nullopt.
    EXPECT_EQ(p.base_bal, "");             // absent
    EXPECT_EQ(p.delta_bs, "");             // "deltaBS"
    EXPECT_EQ(p.trade_id, 109844u);
    EXPECT_EQ(p.u_time, 1619507761462u);
    // The algo entries carry camel-case keys, which are not the record's.
    ASSERT_TRUE(p.close_order_algo);
    // Unread keys do not drop an entry: both stay in the list, each equal to a default-constructed
    // one.
    ASSERT_EQ(p.close_order_algo->size(), 2u);
    EXPECT_EQ((*p.close_order_algo)[0], okx::ws_models::CloseOrderAlgo{});
}

// Separates two outcomes of a bad value. The quantity and the instrument id fail the whole
// position, while any other key tried here only loses its own value. Every case starts from the
// recorded position and changes as few keys as it can.
TEST(OkxPositionPush, ReadsEmptyNumbersAsAbsentAndRefusesWhatIsWrong) {
    KN_LOAD_FIXTURE(recorded, "okx/v5/ws/private/positions.push.json");
    // One edit of the recorded position and its outcome. The error is a fragment looked for in the
    // displayed message, not the whole of it.
    struct Case {
        const char* name;
        json::Value::Object changes;
        std::string error;  // "" when the position reads
    };
    // The flat position has to stay first: it is read again by its index after the loop.
    const std::vector<Case> cases = {
        {"flat position",
         {{"pos", json::Value("0")},
          {"avgPx", json::Value("")},
          {"lever", json::Value("")},
          {"liqPx", json::Value("")},
          {"uTime", json::Value("")},
          {"tradeId", json::Value("")}},
         ""},
        {"quantity under its first spelling", {{"pos", json::Value()}, {"posQty", json::Value("-3")}}, ""},
        {"both spellings", {{"posQty", json::Value("1")}}, "duplicate field `posQty`"},
        {"no quantity", {{"pos", json::Value()}}, "missing field `posQty`"},
        {"no instrument", {{"instId", json::Value()}}, "missing field `instId`"},
        {"number as a JSON number", {{"lever", json::Value(json::Number::from_u64(5))}}, ""},
        // A value that does not read: what a position needs fails it, any other key reads as absent.
        {"a quantity that is no number", {{"pos", json::Value("1.5.2")}}, "error while parsing a float"},
        {"an instrument as a number", {{"instId", json::Value(json::Number::from_u64(5))}}, "invalid type"},
        {"text that is no number", {{"upl", json::Value("1.5.2")}}, ""},
        {"an object for a number", {{"upl", json::Value(json::Value::Object{})}}, ""},
        {"negative integer", {{"tradeId", json::Value("-1")}}, ""},
        {"a number for a text", {{"ccy", json::Value(json::Number::from_u64(5))}}, ""},
    };
    for (const auto& c : cases) {
        const auto read = json::from_str<Position>(position_text(*recorded, c.changes));
        if (c.error.empty()) {
            // The error is streamed only when the expectation fails, which is exactly when there
            // is one to read.
            EXPECT_TRUE(read) << c.name << ": " << read.error().display();
        } else {
            // An assertion, not an expectation, because the next check reads the error, which
            // exists only if the read failed. It ends the whole test, so later cases are then not
            // run.
            ASSERT_FALSE(read) << c.name;
            EXPECT_NE(read.error().display().find(c.error), std::string::npos)
                << c.name << ": " << read.error().display();
        }
    }
    // The loop shows only that this case reads. This second read checks what was stored: empty
    // texts must become nullopt, not 0.
    const auto flat = json::from_str<Position>(position_text(*recorded, cases[0].changes));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->avg_price, std::nullopt);
    EXPECT_EQ(flat->lever, std::nullopt);
    EXPECT_EQ(flat->u_time, std::nullopt);
    // An unreadable number must cost its own field and nothing else, so the quantity is compared
    // with that of the unchanged recording.
    const auto odd = json::from_str<Position>(position_text(*recorded, {{"upl", json::Value("1.5.2")}}));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->upl, std::nullopt);
    EXPECT_EQ(odd->pos_qty, json::from_str<Position>(position_text(*recorded, {}))->pos_qty);
}

// The contract value is what one contract is worth in the unified quantity: with 0.01, five
// contracts are 0.05.
UnifiedSymbolInfo swap_info(CurrencyPair pair, std::uint8_t precision, double contract_value) {
    UnifiedSymbolInfo info;
    info.symbol = std::move(pair);
    info.quantity_precision = precision;
    info.quanto_multiplier = contract_value;
    return info;
}

// Sets just the four fields the conversion cases vary; the other fields stay as a new Position has
// them, so a test that needs a price, margin or time assigns it afterwards.
Position position(std::string inst_id, std::string side, std::optional<double> pos, std::string mode = "cross") {
    Position p;
    p.inst_id = std::move(inst_id);
    p.pos_side = std::move(side);
    p.pos_qty = pos;
    p.mgn_mode = std::move(mode);
    return p;
}

// Checks the size, side and error of each conversion by table, then the defaults for what is
// empty, then the fields copied from a filled record.
TEST(OkxPositionConversion, SwapsCountContractsTimesTheContractValue) {
    // The three contract values differ, so a lookup that landed on the wrong instrument would show
    // in the quantity.
    const okx::models::SymbolInfoMap symbols = {
        {"BTC-USDT-SWAP", swap_info({"BTC", "USDT"}, 2, 0.01)},
        {"BTC-USD-SWAP", swap_info({"BTC", "USD"}, 0, 100.0)},
        {"ETH-USD-SWAP", swap_info({"ETH", "USD"}, 0, 10.0)},
    };
    // Expected is either the unified quantity with its side, or the exact error text.
    struct Case {
        Position position;
        std::expected<std::pair<double, PositionSide>, std::string> expected;
    };
    // The rows also fix the order of the checks. XRP has an unknown instrument, side and mode, and
    // reports the instrument; "Long" with "Cross" reports the side; the mode is reported only when
    // the side is valid. With a quantity of 0 or none, an unknown side gives Closed instead of an
    // error.
    const std::vector<Case> cases = {
        {position("BTC-USDT-SWAP", "net", -5), std::pair{0.05, PositionSide::OneWayShort}},  // its size, short
        // Flat: a one-way position is Closed, as on every venue; a hedge leg keeps its side (the leg closed).
        {position("BTC-USDT-SWAP", "net", 0), std::pair{0.0, PositionSide::Closed}},
        {position("BTC-USD-SWAP", "long", 3), std::pair{300.0, PositionSide::HedgeLong}},
        {position("ETH-USD-SWAP", "short", 0), std::pair{0.0, PositionSide::HedgeShort}},
        {position("BTC-USD-SWAP", "Long", 0), std::pair{0.0, PositionSide::Closed}},
        {position("BTC-USD-SWAP", "", std::nullopt), std::pair{0.0, PositionSide::Closed}},
        {position("BTC-USD-SWAP", "Long", 1, "Cross"), std::unexpected("invalid position side: Long")},
        {position("BTC-USD-SWAP", "net", 1, "Cross"), std::unexpected("invalid trade mode: Cross")},
        {position("BTC-USD-SWAP", "net", 1, ""), std::unexpected("invalid trade mode: ")},
        {position("XRP-USD-SWAP", "Long", 1, "Cross"),
         std::unexpected("Cannot find symbol info for XRP-USD-SWAP in exchange okx_inverse")},
    };
    for (const auto& c : cases) {
        // Every row is converted as OkxInverse, the BTC-USDT swap too: the contract value comes
        // from the symbol map, and the exchange passed in is the one that the result and the
        // lookup error name.
        const auto unified =
            okx::ws_models::to_unified_position(c.position, exchanges::OkxInverse, symbols, PositionRules::Swap);
        if (!c.expected) {
            ASSERT_FALSE(unified) << c.position.inst_id;
            EXPECT_EQ(unified.error().to_string(), c.expected.error());
            // A failed conversion has no value, so the checks below must not be reached for it.
            continue;
        }
        ASSERT_TRUE(unified) << c.position.inst_id << ": " << unified.error().to_string();
        // The quantity is a product such as 5 × 0.01, which binary rounding may leave a hair off
        // 0.05, hence the tolerant comparison.
        EXPECT_DOUBLE_EQ(unified->quantity, c.expected->first) << c.position.pos_side;
        EXPECT_EQ(unified->position_side, c.expected->second) << c.position.pos_side;
        EXPECT_EQ(unified->exchange, exchanges::OkxInverse);
    }

    // What OKX leaves empty counts as 0, the leverage as 1; what it sends is carried over.
    auto flat = position("BTC-USD-SWAP", "net", 0, "isolated");
    auto flat_unified = okx::ws_models::to_unified_position(flat, exchanges::OkxInverse, symbols, PositionRules::Swap);
    ASSERT_TRUE(flat_unified);
    EXPECT_EQ(flat_unified->leverage, 1.0);
    EXPECT_EQ(flat_unified->initial_margin, 0.0);
    EXPECT_EQ(flat_unified->liquidation_price, 0.0);
    EXPECT_EQ(flat_unified->margin, PositionMargin::Isolated);
    // Unlike the numbers, a missing time is kept as missing and not turned into 0, which would
    // read as 1970.
    EXPECT_EQ(flat_unified->updated_time, std::nullopt);
    EXPECT_EQ(flat_unified->symbol, CurrencyPair("BTC", "USD"));

    // The figures agree with one another: 2 contracts of 0.01 BTC are 0.02 BTC, worth 1200 at
    // 60000, and a tenth of that, at leverage 10, is the margin of 120.
    auto full = position("BTC-USDT-SWAP", "long", 2);
    full.avg_price = 60000.0;
    full.liq_price = 50000.0;
    full.notional_usd = 1200.0;
    full.upl = -3.5;
    full.imr = 120.0;
    full.lever = 10.0;
    // Milliseconds since the Unix epoch, the unit the conversion has to keep.
    full.u_time = 1619507761462;
    const auto unified = okx::ws_models::to_unified_position(full, exchanges::OkxLinear, symbols, PositionRules::Swap);
    ASSERT_TRUE(unified);
    EXPECT_EQ(unified->entry_price, 60000.0);
    EXPECT_EQ(unified->liquidation_price, 50000.0);
    EXPECT_EQ(unified->value, 1200.0);
    EXPECT_EQ(unified->unrealized_pnl, -3.5);
    EXPECT_EQ(unified->initial_margin, 120.0);
    EXPECT_EQ(unified->leverage, 10.0);
    EXPECT_EQ(unified->cumulative_realized_pnl, std::nullopt);
    ASSERT_TRUE(unified->updated_time);
    EXPECT_EQ(unified->updated_time->time_since_epoch(), std::chrono::milliseconds(1619507761462));
}

// One position is reused and altered from step to step, so each step inherits the fields that
// earlier ones set, among them the average price of 0.05 and the side "net".
TEST(OkxPositionConversion, OptionsScaleTheHeldQuantityAndNameTheContract) {
    using namespace std::chrono;
    const auto expiry = sys_days{year{2024} / June / 28} + hours(8);
    // Leaves the contract value unassigned: what varies between these options is the precision,
    // which shifts the decimal point of the held quantity.
    auto option = [&](double strike, OptionType type, std::uint8_t precision) {
        UnifiedSymbolInfo info;
        info.symbol = CurrencyPair("BTC", "USD");
        info.quantity_precision = precision;
        info.option_info = UnifiedOptionInfo{strike, "BTC", type, expiry};
        return info;
    };
    // The last entry has no option details, which is what makes its position keep the plain pair
    // further down.
    const okx::models::SymbolInfoMap symbols = {
        {"BTC-USD-240628-60000-C", option(60000.0, OptionType::Call, 0)},
        {"BTC-USD-240628-1500.5-P", option(1500.5, OptionType::Put, 2)},
        {"BTC-USD", swap_info({"BTC", "USD"}, 1, 1.0)},
    };
    // Held, not what is left to close: a short of 2 both of whose contracts a resting close order holds.
    auto p = position("BTC-USD-240628-60000-C", "net", -2);
    p.avail_pos = 0.0;
    p.avg_price = 0.05;
    auto call = okx::ws_models::to_unified_position(p, exchanges::OkxOption, symbols, PositionRules::Option);
    ASSERT_TRUE(call) << call.error().to_string();
    // The instrument id is cut after the base currency: everything behind the first dash becomes
    // the quote side of the pair, so two options on BTC never share a symbol.
    EXPECT_EQ(call->symbol, CurrencyPair("BTC", "USD-240628-60000-C"));
    EXPECT_EQ(call->quantity, 2.0);
    EXPECT_EQ(call->position_side, PositionSide::OneWayShort);
    EXPECT_EQ(call->leverage, 1.0);
    // Here that is 2 × 0.05 ÷ 1 = 0.1.
    EXPECT_DOUBLE_EQ(call->initial_margin, 0.1);  // quantity × entry ÷ leverage when OKX sends none

    p.inst_id = "BTC-USD-240628-1500.5-P";
    // At precision 2 the held 250 becomes 250 ÷ 100 = 2.5; taking the 100 still available would
    // give 1.
    p.pos_qty = 250.0;
    p.avail_pos = 100.0;
    // Far from the 2.5 × 0.05 = 0.125 that would be computed, so the check below shows that a
    // margin that was sent wins.
    p.imr = 7.0;
    auto put = okx::ws_models::to_unified_position(p, exchanges::OkxOption, symbols, PositionRules::Option);
    ASSERT_TRUE(put);
    EXPECT_EQ(put->symbol, CurrencyPair("BTC", "USD-240628-1500.5-P"));
    EXPECT_DOUBLE_EQ(put->quantity, 2.5);
    EXPECT_EQ(put->initial_margin, 7.0);

    p.inst_id = "BTC-USD";
    auto plain = okx::ws_models::to_unified_position(p, exchanges::OkxOption, symbols, PositionRules::Option);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->symbol, CurrencyPair("BTC", "USD"));

    // An option missing from the map is an error even though its id could be taken apart by
    // itself; the unified symbol is not built from the text alone.
    p.inst_id = "ETH-USD-240628-3000-C";
    auto missing = okx::ws_models::to_unified_position(p, exchanges::OkxOption, symbols, PositionRules::Option);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "Cannot find symbol info for ETH-USD-240628-3000-C in exchange okx_option");
}

}  // namespace
}  // namespace models_ws_models_test
