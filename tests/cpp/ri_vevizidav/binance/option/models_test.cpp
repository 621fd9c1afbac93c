// Binance option's records: the exchange information, the expiry, symbol and position conversions, order
// answers and the account.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "option_params.h"
#include "ri_vevizidav/binance/option/models/account.h"
#include "ri_vevizidav/binance/option/models/symbol_rules.h"
#include "ri_vevizidav/binance/option/rest/client.h"
#include "support/fixtures.h"
#include "support/json_edit.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/unified_order.h"

namespace option_models_test {
namespace {

using namespace ri_vevizidav::binance::option::rest;
using namespace zq_core::domain;
using namespace binance_option_test;
namespace option_models = ri_vevizidav::binance::option::models;
namespace json = platform::json;

// Returns a value, so the fatal assertions, which need a void function, cannot be used: a failure
// is recorded and an empty result handed back, which the callers' own checks then trip over. The
// result is the caller's own copy, so a test may edit it freely.
option_models::SymbolInfoResult recorded_exchange_info() {
    auto text = support::read_fixture("binance/options/general/exchange-info.response.json");
    EXPECT_TRUE(text) << "missing fixture";
    if (!text) return {};
    auto info = json::from_str<option_models::SymbolInfoResult>(*text);
    EXPECT_TRUE(info) << platform::text::display(info.error());
    return info ? *info : option_models::SymbolInfoResult{};
}

// Takes one parsed record two ways: into the unified table that orders and positions are looked up
// in, and into its written text and back.
TEST(BinanceOptionModels, ExchangeInformationConvertsAndReadsBackFromItsWrittenForm) {
    const auto info = recorded_exchange_info();
    auto table = option_models::to_unified_symbol_info(info);
    ASSERT_TRUE(table) << table.error().message();
    ASSERT_EQ(table->size(), 3u);
    const auto& call = table->at("BTC-240329-70000-C");
    // The pair here is the underlying's, BTC/USDT, and is no unique name; the table key and
    // `option_info` tell the options apart. Positions differ: their pair holds the rest of the
    // symbol as its quote.
    EXPECT_EQ(call.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(call.price_precision, 1);     // tick 0.1
    EXPECT_EQ(call.quantity_precision, 2);  // step 0.01
    EXPECT_EQ(call.tick_size, 0.1);
    EXPECT_EQ(call.min_qty, 0.01);
    EXPECT_EQ(call.max_qty, 50.0);
    // The amount limits repeat the quantity limits, 0.01 and 50, and are not multiplied by a
    // price.
    EXPECT_EQ(call.min_amount, call.min_qty);
    EXPECT_EQ(call.max_amount, call.max_qty);
    EXPECT_EQ(call.exchange, exchanges::BinanceOption);
    EXPECT_FALSE(call.quanto_multiplier);
    ASSERT_TRUE(call.option_info);
    EXPECT_EQ(call.option_info->price, 70000.0);
    EXPECT_EQ(call.option_info->option_type, OptionType::Call);
    EXPECT_EQ(call.option_info->settle_coin, "USDT");
    // The recorded expiry, 1711699200000, is in milliseconds and falls at 08:00 UTC on the day the
    // symbol writes as 240329.
    EXPECT_EQ(platform::text::format_rfc3339(call.option_info->delivery_time), "2024-03-29T08:00:00Z");
    const auto& put = table->at("ETH-240329-3500-P");
    EXPECT_EQ(put.option_info->option_type, OptionType::Put);
    // The step of this option is a whole contract, so no decimals are kept; an order for 2.7 of it
    // is cut to 2.
    EXPECT_EQ(put.quantity_precision, 0);

    // The cached form: snake-case keys, numbers as text, the unread filter kind kept; it reads back equal.
    const std::string written = json::to_string(info);
    // The match spans several keys, so it pins their order as well as their spelling, and shows
    // that the id and the expiry stay JSON numbers.
    EXPECT_NE(written.find(R"("option_symbols":[{"contract_id":1,"expiry_date":1596096000000,)"), std::string::npos);
    EXPECT_NE(written.find("POSITION_RISK_CONTROL"), std::string::npos);
    // One type reads both forms, the exchange's camel-case keys and the snake-case keys written
    // here. A field renamed for writing but not for reading would make the cached text unreadable.
    auto again = json::from_str<option_models::SymbolInfoResult>(written);
    ASSERT_TRUE(again) << platform::text::display(again.error());
    EXPECT_EQ(*again, info);
}

TEST(BinanceOptionModels, ExpiryIsReadExactlyBeyondSixtyFourBits) {
    auto text = support::read_fixture("binance/options/general/exchange-info.response.json");
    ASSERT_TRUE(text);
    // The expiry is held as an unsigned 128-bit number: this is the largest value that reads, and
    // the row with one more fails.
    const std::string widest = "340282366920938463463374607431768211455";  // 2^128 - 1
    struct Case {
        std::string expiry;
        bool reads;
    };
    // The form is strict as well: a sign, a fraction or quotes are refused, even where the quoted
    // digits would be a valid expiry.
    const std::vector<Case> cases = {
        {widest, true},
        {"18446744073709551616", true},  // 2^64
        {"340282366920938463463374607431768211456", false},
        {"-1", false},
        {"1711699200000.5", false},
        {"\"1711699200000\"", false},
    };
    for (const auto& c : cases) {
        std::string body = *text;
        // Only the first occurrence is replaced, and it belongs to BTC-240329-70000-C, the symbol
        // named in the refusal below. If the fixture lost this number, `find` would give npos and
        // `replace` would throw.
        const auto at = body.find("1711699200000");
        body.replace(at, std::string_view("1711699200000").size(), c.expiry);
        auto info = json::from_str<option_models::SymbolInfoResult>(body);
        ASSERT_EQ(info.has_value(), c.reads) << c.expiry;
        if (!c.reads) continue;
        // Written back digit for digit; the conversion refuses a time it cannot hold, naming the symbol.
        EXPECT_NE(json::to_string(*info).find(c.expiry), std::string::npos);
        // Reading and converting have different limits. 2^64 milliseconds reads without loss but
        // does not fit the time type, so the conversion refuses it, and that single option fails
        // the whole table.
        auto table = option_models::to_unified_symbol_info(*info);
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().message(), "Invalid expiryDate of BTC-240329-70000-C: out of range");
    }
}

TEST(BinanceOptionModels, SymbolConversionFailureTable) {
    const auto info = recorded_exchange_info();
    struct Case {
        std::string symbol;
        std::string filters;
        std::string message;
    };
    // A price filter and a lot-size filter are enough for a conversion. The rows about a bad
    // symbol use this pair, so that the filters cannot be the cause of their failure.
    const std::string both = R"([{"filterType":"PRICE_FILTER","minPrice":"5","maxPrice":"10","tickSize":"5"},)"
                             R"({"filterType":"LOT_SIZE","minQty":"1","maxQty":"10","stepSize":"1"}])";
    // The quantity limits are looked up before the price limits: an empty list reports 'minQty',
    // while a list with only LOT_SIZE gets as far as 'minPrice'. MARKET_LOT_SIZE is not accepted
    // in place of LOT_SIZE, though it has a minQty. "BTC-240329-70000" has three parts and fails
    // as a symbol; "BTC-240329--C" has four and fails later, on its empty strike.
    const std::vector<Case> cases = {
        {"BTC-240329-70000", both, "Failed to extract option info from symbol BTC-240329-70000"},
        {"BTC-240329-70000-C", "[]", "Unable to find 'minQty' in SymbolFilters"},
        {"BTC-240329-70000-C", R"([{"filterType":"MARKET_LOT_SIZE","minQty":"1","maxQty":"10","stepSize":"1"}])",
         "Unable to find 'minQty' in SymbolFilters"},
        {"BTC-240329-70000-C", R"([{"filterType":"LOT_SIZE","minQty":"1","maxQty":"10","stepSize":"1"}])",
         "Unable to find 'minPrice' in SymbolFilters"},
        {"BTC-240329-abc-C", both, "invalid float literal"},
        {"BTC-240329--C", both, "cannot parse float from empty string"},
    };
    for (const auto& c : cases) {
        // Each row spoils entry 1 of a new copy and leaves the other entries valid, so the failure
        // also shows that one bad option refuses the whole table.
        auto broken = info;
        broken.option_symbols[1].symbol = c.symbol;
        auto filters = json::from_str<std::vector<option_models::SymbolFilters>>(c.filters);
        ASSERT_TRUE(filters);
        broken.option_symbols[1].filters = *filters;
        auto converted = option_models::to_unified_symbol_info(broken);
        ASSERT_FALSE(converted) << c.symbol;
        EXPECT_EQ(converted.error().message(), c.message);
    }
    // A symbol text with further dashes keeps them in the kind part; the strike may be in exponent form.
    auto odd = info;
    // The text splits into BTC, 240329, 7e4 and "C-X", and that last part is still accepted as a
    // kind. The strike 7e4 becomes 70000, while the table key keeps the symbol as written.
    odd.option_symbols[1].symbol = "BTC-240329-7e4-C-X";
    auto converted = option_models::to_unified_symbol_info(odd);
    ASSERT_TRUE(converted) << converted.error().message();
    EXPECT_EQ(converted->at("BTC-240329-7e4-C-X").option_info->price, 70000.0);
}

TEST(BinanceOptionModels, PositionConversionTable) {
    KN_LOAD_FIXTURE(text, "binance/options/position/position.response.json");
    auto recorded = json::from_str<std::vector<option_models::PositionRisk>>(*text);
    ASSERT_TRUE(recorded) << platform::text::display(recorded.error());
    const auto info = recorded_exchange_info();
    // The position conversion looks the symbol up in this table, so a position converts only if
    // its option is listed; the recorded position's option is one of the three.
    auto table = option_models::to_unified_symbol_info(info);
    ASSERT_TRUE(table);

    // The recorded short: 0.1 contracts at 1000.
    auto short_call = option_models::into_unified((*recorded)[0], exchanges::BinanceOption, *table);
    ASSERT_TRUE(short_call) << short_call.error().message();
    // The pair its orders take (the rest of the symbol as quote), one-way: the market has no hedge mode.
    EXPECT_EQ(short_call->symbol, CurrencyPair("BTC", "200730-9000-C"));
    EXPECT_EQ(short_call->position_side, PositionSide::OneWayShort);
    EXPECT_EQ(short_call->quantity, 0.1);
    // The value is the size times the entry price, 0.1 * 1000 = 100. The initial margin repeats
    // it, in line with the leverage of 1 below.
    EXPECT_EQ(short_call->value, 100.0);
    EXPECT_EQ(short_call->initial_margin, 100.0);
    EXPECT_EQ(short_call->unrealized_pnl, -5.00138);
    EXPECT_EQ(short_call->leverage, 1.0);
    EXPECT_EQ(short_call->liquidation_price, 0.0);
    EXPECT_EQ(short_call->margin, PositionMargin::Cross);
    EXPECT_FALSE(short_call->cumulative_realized_pnl);
    EXPECT_EQ(platform::text::format_rfc3339(*short_call->updated_time, platform::text::FractionDigits::Millis),
              "2025-11-11T14:50:54.561Z");

    struct Case {
        std::string side;
        std::string quantity;
        std::string cost;  // the premium: never the quantity
        PositionSide expected;
        double size;
    };
    // LONG and SHORT settle the side by themselves, so LONG with -2 is a long of 2. BOTH leaves it
    // to the sign: -1.5 is a short of 1.5. A zero quantity gives Closed for LONG and BOTH alike,
    // and "-0" counts as zero because negative zero compares equal to zero. The cost varies in
    // sign and size to show that it has no say in either result.
    const std::vector<Case> cases = {
        {"LONG", "2", "-150", PositionSide::OneWayLong, 2},
        {"LONG", "-2", "150", PositionSide::OneWayLong, 2},
        {"SHORT", "3", "0", PositionSide::OneWayShort, 3},
        {"BOTH", "1.5", "10", PositionSide::OneWayLong, 1.5},
        {"BOTH", "-1.5", "10", PositionSide::OneWayShort, 1.5},
        {"LONG", "0", "10", PositionSide::Closed, 0},
        {"BOTH", "-0", "10", PositionSide::Closed, 0},
        {"SHORT", "NaN", "10", PositionSide::OneWayShort, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        // The entry price of 30 and the mark price of 31 differ on purpose of the value check: 2
        // contracts must give 60, where the mark price would give 62.
        const std::string record = R"({"entryPrice":"30","symbol":"BTC-240329-70000-C","side":")" + c.side +
                                   R"(","quantity":")" + c.quantity +
                                   R"(","reducibleQty":"0","markValue":"0","ror":"0","unrealizedPNL":"1",)"
                                   R"("markPrice":"31","strikePrice":"70000","positionCost":")" +
                                   c.cost +
                                   R"(","expiryDate":1711699200000,"priceScale":1,"quantityScale":2,)"
                                   R"("optionSide":"CALL","quoteAsset":"USDT","time":1711699200000})";
        auto position = json::from_str<option_models::PositionRisk>(record);
        ASSERT_TRUE(position) << platform::text::display(position.error());
        auto unified = option_models::into_unified(*position, exchanges::BinanceOption, *table);
        ASSERT_TRUE(unified) << unified.error().message();
        EXPECT_EQ(unified->position_side, c.expected) << c.side << " " << c.quantity;
        // NaN equals nothing, itself included, so the comparisons below could not hold for that
        // row; only its side is checked, which SHORT settles despite the quantity.
        if (std::isnan(c.size)) continue;
        EXPECT_EQ(unified->quantity, c.size);
        EXPECT_EQ(unified->value, c.size * 30);
        EXPECT_EQ(unified->initial_margin, unified->value);
    }

    // Carries two faults at once, an unlisted symbol and a quantity without a usable sign, to show
    // which one is reported first.
    auto unknown = (*recorded)[0];
    unknown.symbol = "BTC-991231-1-C";
    unknown.position_side = option_models::EventPositionSide::Both;
    unknown.quantity = std::numeric_limits<double>::quiet_NaN();
    auto missing = option_models::into_unified(unknown, exchanges::BinanceOption, *table);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Symbol BTC-991231-1-C not found");  // looked up before the side
    // With a listed symbol the second fault comes out: Both takes the side from the sign of the
    // quantity, and NaN is neither above, below nor equal to zero.
    unknown.symbol = "BTC-240329-70000-C";
    auto undetermined = option_models::into_unified(unknown, exchanges::BinanceOption, *table);
    ASSERT_FALSE(undetermined);
    EXPECT_EQ(undetermined.error().message(), "Unable to determine position side");
}

TEST(BinanceOptionModels, OptionSymbolFromPairAndExtrasTable) {
    struct Case {
        std::optional<ExtraParams> extras;
        std::string expected;  // the symbol, or the refusal
        bool refused = false;
    };
    // The expiry is passed as text in milliseconds and comes out as year, month and day in two
    // digits each, 240329. The kind is read without regard to case and shortened to C or P, the
    // strike appears as given, and the quote of the pair does not enter the symbol.
    const std::vector<Case> cases = {
        {option_params(expiry_2024_03_29, "70000", "CALL"), "BTC-240329-70000-C"},
        {option_params(expiry_2024_03_29, "70000", "c"), "BTC-240329-70000-C"},
        {option_params(expiry_2024_03_29, "70000", "Put"), "BTC-240329-70000-P"},
        {option_params(expiry_2024_03_29, "70000", "p"), "BTC-240329-70000-P"},
        {option_params(expiry_2024_03_29, "0.5", "call"), "BTC-240329-0.5-C"},
        // No symbol of empty parts: the underlying alone, or a part missing, is refused naming what is missing.
        {std::nullopt,
         "BinanceOption orders name one option: BTC/USDT names its underlying alone; name the option by "
         "option_delivery_date, option_price and option_type, or by the pair its position carries",
         true},
        {ExtraParams{{"option_type", "call"}, {"other", "x"}},
         "Missing option_delivery_date: option_delivery_date, option_price and option_type name an option together",
         true},
        {option_params(expiry_2024_03_29, "70000", "x"), "option_type must be c, call, p or put, not \"x\"", true},
        {option_params(expiry_2024_03_29, "70000", ""), "option_type must be c, call, p or put, not \"\"", true},
        {option_params(expiry_2024_03_29, "70k", "call"), "option_price must be a decimal number, not \"70k\"", true},
        {option_params(expiry_2024_03_29, "inf", "call"), "option_price must be a decimal number, not \"inf\"", true},
        {option_params("2024-03-29", "70000", "call"),
         "option_delivery_date: Invalid delivery date timestamp: 2024-03-29", true},
        {option_params("9223372036854775807", "70000", "call"),
         "option_delivery_date: Timestamp out of range: 9223372036854775807", true},
    };
    // In the refused rows the parts must be plain as well as present: "inf" is turned down
    // although many number parsers accept it, and the largest signed 64-bit value reads as a
    // timestamp but lies outside the range of times.
    for (const auto& c : cases) {
        // No table is passed in, so a result is a well-formed name and no proof that the option is
        // listed: BTC-240329-70000-P is built here though the recorded exchange information has
        // only the call. The client checks the listing separately when it places an order.
        auto symbol = option_symbol(CurrencyPair("BTC", "USDT"), c.extras);
        if (c.refused) {
            ASSERT_FALSE(symbol) << c.expected;
            EXPECT_EQ(symbol.error().message(), c.expected);
        } else {
            ASSERT_TRUE(symbol) << symbol.error().message();
            EXPECT_EQ(*symbol, c.expected);
        }
    }
}

TEST(BinanceOptionModels, OrderAnswersReadAsBinanceDocumentsThem) {
    KN_LOAD_FIXTURE(placed_text, "binance/options/order/new.response.json");
    KN_LOAD_FIXTURE(cancelled_text, "binance/options/order/cancel.response.json");
    KN_LOAD_FIXTURE(open_text, "binance/options/order/open-orders.response.json");
    auto placed = json::from_str<option_models::CreateOrderResult>(*placed_text);
    ASSERT_TRUE(placed) << platform::text::display(placed.error());
    EXPECT_EQ(placed->order_id, 4611875134427365000u);  // beyond a double's exact range
    EXPECT_EQ(placed->order_type.kind, OrderTypeKind::Limit);
    EXPECT_EQ(placed->time_in_force, TimeInForce::GTC);
    auto cancelled = json::from_str<option_models::CancelOrderResult>(*cancelled_text);
    ASSERT_TRUE(cancelled) << platform::text::display(cancelled.error());
    EXPECT_EQ(cancelled->create_time, 1592465880683u);  // sent as "createDate"
    EXPECT_EQ(cancelled->source, "API");
    auto open = json::from_str<std::vector<option_models::GetOrderResult>>(*open_text);
    ASSERT_TRUE(open) << platform::text::display(open.error());
    ASSERT_EQ(open->size(), 1u);

    // The order id turns into text here. 4611875134427365000 is above 2^53, so carrying it as a
    // double could change its last digits.
    const auto unified = ri_vevizidav::binance::models::to_unified_order(*placed);
    EXPECT_EQ(unified.exchange_order_id.value, "4611875134427365000");
    EXPECT_EQ(unified.exchange, exchanges::BinanceOption);
    EXPECT_EQ(unified.price, 100.0);
    EXPECT_EQ(unified.quantity, 1.0);
    EXPECT_EQ(unified.is_reduce_only, false);
    // What an open order has filled: "executedQty" and "avgPrice", no value.
    auto part_filled = open->front();
    // The copy is given 0.5 filled at 110. The product, 55, is not worked out: `filled_value`
    // stays empty because the answer has no such figure. The unedited record, checked afterwards,
    // reports 0 filled and not an absent quantity.
    part_filled.executed_qty = "0.5";
    part_filled.avg_price = "110";
    const auto open_order = ri_vevizidav::binance::models::to_unified_order(part_filled);
    EXPECT_EQ(open_order.filled_quantity, 0.5);
    EXPECT_EQ(open_order.average_price, 110.0);
    EXPECT_EQ(open_order.filled_value, std::nullopt);
    EXPECT_EQ(ri_vevizidav::binance::models::to_unified_order(open->front()).filled_quantity, 0.0);
    // The written record: snake-case keys, amounts as text; it reads back equal.
    const std::string written = json::to_string(*placed);
    EXPECT_NE(written.find(R"("order_id":4611875134427365000,"symbol":"BTC-200730-9000-C","price":"100",)"),
              std::string::npos);
    EXPECT_EQ(written.find("orderId"), std::string::npos);
    EXPECT_EQ(*json::from_str<option_models::CreateOrderResult>(written), *placed);

    // Required fields stay required; both keys of one field are one field twice.
    for (const auto& [body, message] : std::vector<std::pair<std::string, std::string>>{
             {R"({"orderId":1,"order_id":1})", "duplicate field `order_id`"},
             {R"({"orderId":"1"})", "invalid type: string \"1\", expected u64"},
             {R"({"orderId":1,"symbol":"S","price":"1","quantity":"1","executedQty":"0","side":"BUY"})",
              "missing field `order_type`"}}) {
        // Errors name the field by its snake-case key even when the body used the other one. A
        // wrong type is reported ahead of missing fields: the second body lacks nearly everything,
        // yet fails on its quoted id.
        auto read = json::from_str<option_models::CreateOrderResult>(body);
        ASSERT_FALSE(read) << body;
        EXPECT_EQ(read.error().message(), message);
    }
}

// The documented options margin account: each asset's balance, equity, available margin and margins.
TEST(BinanceOptionModels, MarginAccountGivesOneBalancePerAsset) {
    KN_LOAD_FIXTURE(text, "binance/options/account/margin-account.response.json");
    auto account = json::from_str<option_models::GetBalanceResult>(*text);
    ASSERT_TRUE(account) << platform::text::display(account.error());
    // The conversion takes the account over by move, so `account` is not used after this; the
    // later checks parse from `text` again.
    const auto balances = option_models::to_unified_balance(std::move(*account));
    ASSERT_EQ(balances.size(), 1u);
    const UnifiedBalance& usdt = balances[0];
    EXPECT_EQ(usdt.exchange, exchanges::BinanceOption);
    EXPECT_EQ(usdt.coin, "USDT");
    // The names cross over and are easy to swap: the answer's "marginBalance" becomes
    // `wallet_balance`, while `margin_balance` comes from "equity". The recorded figures tell them
    // apart, 10099.448 - 10094.44662 = 5.00138.
    EXPECT_EQ(usdt.wallet_balance, 10099.448);      // "marginBalance"
    EXPECT_EQ(usdt.available_balance, 8725.92524);  // "available"
    EXPECT_EQ(usdt.margin_balance, 10094.44662);    // "equity"
    EXPECT_EQ(usdt.initial_margin, 1084.52138);
    EXPECT_EQ(usdt.maintenance_margin, 151.00138);
    // A figure the documented answer gives is required; a number reads as its text does.
    const auto read = [](std::string_view body) { return json::from_str<option_models::GetBalanceResult>(body); };
    // Only "equity" of the first asset is removed and the rest of the recorded answer stays, so
    // the failure can come from nothing else.
    const auto missing = read(support::without_member(*text, {"asset", "0", "equity"}));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("missing field `equity`"), std::string::npos);
    // The same fields as bare JSON numbers, where the recorded answer has text; whole numbers such
    // as 1 and 0 are accepted beside 1.5.
    const auto numbers = read(R"({"asset":[{"asset":"BTC","marginBalance":1.5,"equity":1.5,"available":1,)"
                              R"("initialMargin":0,"maintMargin":0}]})");
    ASSERT_TRUE(numbers) << numbers.error().display();
    EXPECT_EQ(option_models::to_unified_balance(std::move(*numbers))[0].wallet_balance, 1.5);
}

}  // namespace
}  // namespace option_models_test
