// OKX options without the network: instrument ids from an order's extra parameters, contract counts and order
// entries under the option policy, and the option instruments as unified trading rules.

#include <gtest/gtest.h>

#include <limits>

#include "platform/json/json.h"
#include "platform/text/datetime.h"
#include "ri_vevizidav/okx/models/option_conversion.h"
#include "ri_vevizidav/okx/option/rest/client.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/refused_before_sending.h"

namespace option_orders_and_instruments_test {
namespace {

namespace json = platform::json;
namespace okx = ri_vevizidav::okx;
using namespace zq_core::domain;
using okx::option_policy;
using okx::models::option_instrument_id;

// 28 June 2024 08:00 UTC, OKX's usual expiry hour.
constexpr std::string_view expiry = "1719561600000";

okx::models::SymbolInfoResult option(double contract_value, double multiplier, double min_size = 1,
                                     double max_limit = 10000, double max_market = 5000) {
    okx::models::SymbolInfoResult r;
    r.instrument_id = "BTC-USD-240628-60000-C";
    r.underlying = "BTC-USD";
    r.settle_currency = "BTC";
    r.option_type = "C";
    r.strike_price = "60000";
    r.expiry_time = std::string(expiry);
    r.contract_value = contract_value;
    r.contract_multiplier = multiplier;
    r.tick_size = 0.0005;
    r.lot_size = 1;
    r.min_size = min_size;
    r.max_limit_size = max_limit;
    r.max_market_size = max_market;
    return r;
}

ExtraParams option_params(std::string type, std::string date = std::string(expiry), std::string strike = "60000") {
    return ExtraParams{{"option_delivery_date", std::move(date)},
                       {"option_price", std::move(strike)},
                       {"option_type", std::move(type)}};
}

TEST(OkxOptionNames, InstrumentIdsFromTheOrdersExtraParameters) {
    struct Case {
        CurrencyPair pair;
        std::optional<ExtraParams> params;
        std::string expected;  // the id, or the refusal
    };
    const CurrencyPair btc("BTC", "USD");
    const std::vector<Case> cases = {
        {btc, option_params("call"), "BTC-USD-240628-60000-C"},
        {btc, option_params("C"), "BTC-USD-240628-60000-C"},
        {btc, option_params("Call"), "BTC-USD-240628-60000-C"},
        {btc, option_params("c"), "BTC-USD-240628-60000-C"},
        {btc, option_params("put"), "BTC-USD-240628-60000-P"},
        {btc, option_params("PUT"), "BTC-USD-240628-60000-P"},
        {btc, option_params("p"), "BTC-USD-240628-60000-P"},
        // Any other text names no option, rather than the opposite one.
        {btc, option_params("x"), "BTC-USD-240628-60000-"},
        {btc, option_params("calls"), "BTC-USD-240628-60000-"},
        // The day is the UTC day of the instant: the last millisecond of 27 June, then midnight.
        {btc, option_params("C", "1719532799999"), "BTC-USD-240627-60000-C"},
        {btc, option_params("C", "1719532800000"), "BTC-USD-240628-60000-C"},
        {btc, option_params("C", std::string(expiry), "60000.0"), "BTC-USD-240628-60000.0-C"},  // strike kept
        {CurrencyPair("btc", "usd"), option_params("C"), "btc-usd-240628-60000-C"},
        // No id of empty parts: the underlying alone, or a part missing, is refused naming what is missing.
        {btc, std::nullopt,
         "OkxOption orders name one option: BTC/USD names its underlying alone; name the option by "
         "option_delivery_date, option_price and option_type, or by the pair its position carries"},
        {btc, ExtraParams{{"option_type", "call"}},
         "Missing option_delivery_date: option_delivery_date, option_price and option_type name an option together"},
        {btc, option_params("C", "abc"), "Invalid delivery date timestamp: abc"},
        {btc, option_params("C", "1719561600000.5"), "Invalid delivery date timestamp: 1719561600000.5"},
        {btc, option_params("C", "9999999999999999999"), "Invalid delivery date timestamp: 9999999999999999999"},
        {btc, option_params("C", "9223372036854775"), "Invalid delivery date timestamp: 9223372036854775"},
    };
    for (const auto& c : cases) {
        const auto id = option_instrument_id(c.pair, c.params);
        EXPECT_EQ(id ? *id : id.error().message(), c.expected);
    }
}

// An option's quantity is in its underlying, the unit its trading rules give: it goes out as contracts of contract
// value × multiplier each, and only a whole number of lots of them is sent; any other quantity is refused, never
// cut to another figure.
TEST(OkxOptionOrders, QuantitiesInTheUnderlyingGoOutAsWholeLotsOfContracts) {
    struct Case {
        double quantity, contract_value, multiplier;
        std::string expected;  // "sz", or the refusal
    };
    const std::vector<Case> cases = {
        {0.05, 1, 0.01, "5"},
        {2.7, 1, 0.01, "270"},
        {0.05, 0.01, 1, "5"},
        {2.5, 1, 0.5, "5"},
        {1.05, 0.1, 2, "5.25"},
        {0.057, 1, 0.01, "The quantity is invalid: 0.057, it must be a whole multiple of the option's lot, 0.01"},
        {0.005, 1, 0.01, "The quantity is invalid: 0.005, it must be a whole multiple of the option's lot, 0.01"},
        {0.0, 1, 0.01, "The quantity is invalid: 0, quantity must be within: 0.01, and: 100"},
        // An amended order is a limit order: bounded by the maximum limit size (10000 contracts), not the market's.
        {60, 1, 0.01, "6000"},
        {100.01, 1, 0.01, "The quantity is invalid: 100.01, quantity must be within: 0.01, and: 100"},
        {std::numeric_limits<double>::quiet_NaN(), 1, 0.01, "The quantity is invalid: NaN"},
    };
    for (const auto& c : cases) {
        auto instrument = option(c.contract_value, c.multiplier);
        if (c.quantity == 1.05) instrument.lot_size = 0.25;
        const auto size = okx::order_size(c.quantity, instrument, option_policy);
        const std::string got = size ? *size : size.error().message();
        EXPECT_TRUE(got.starts_with(c.expected)) << c.quantity << " / " << c.contract_value << ": " << got;
        if (!size) {
            EXPECT_TRUE(is_refused_before_sending(size.error())) << got;
        }
    }

    okx::models::InstrumentTable table{{"BTC-USD-240628-60000-C", option(1, 0.01)}};
    const auto entry = [&](auto&& edit) {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USD");
        r.side = OrderSide::Buy;
        r.order_type = OrderType::market();
        r.quantity = 0.02;
        r.price = 30;
        r.extra_params = option_params("call");
        edit(r);
        auto e = okx::order_entry(table, r, option_policy);
        return e ? json::to_string(json::Value(std::move(*e))) : e.error().message();
    };
    // A market buy counts contracts as every order does.
    EXPECT_EQ(entry([](OrderRequest& r) { r.price = 30.7; }),
              R"({"instId":"BTC-USD-240628-60000-C","ordType":"market","side":"buy","sz":"2","tdMode":"cross"})");
    // A pair whose quote holds the rest of the option's name, as its position carries it, names it alone.
    EXPECT_EQ(entry([](OrderRequest& r) {
                  r.currency_pair = CurrencyPair("BTC", "USD-240628-60000-C");
                  r.extra_params.reset();
              }),
              R"({"instId":"BTC-USD-240628-60000-C","ordType":"market","side":"buy","sz":"2","tdMode":"cross"})");
    // A market sell: hedge mode sends no position side; "tradeMode" replaces the trade mode and the option
    // parameters never reach the body.
    EXPECT_EQ(entry([](OrderRequest& r) {
                  r.side = OrderSide::Sell;
                  r.hedge_mode = true;
                  r.reduce_only = true;
                  (*r.extra_params)["tradeMode"] = "isolated";
              }),
              R"({"instId":"BTC-USD-240628-60000-C","ordType":"market","side":"sell","sz":"2","tdMode":"isolated"})");
    EXPECT_EQ(entry([](OrderRequest& r) {
                  r.order_type = OrderType::limit();
                  r.post_only = true;
                  r.reduce_only = true;
              }),
              R"({"instId":"BTC-USD-240628-60000-C","ordType":"post_only","px":"30","reduceOnly":true,"side":"buy",)"
              R"("sz":"2","tdMode":"cross"})");
    // A limit order is bounded by the maximum limit size (10000 contracts), a market order by the maximum market size
    // (5000).
    EXPECT_EQ(entry([](OrderRequest& r) {
                  r.order_type = OrderType::limit();
                  r.quantity = 60;
              }),
              R"({"instId":"BTC-USD-240628-60000-C","ordType":"limit","px":"30","side":"buy","sz":"6000",)"
              R"("tdMode":"cross"})");
    EXPECT_EQ(entry([](OrderRequest& r) {
                  r.order_type = OrderType::limit();
                  r.quantity = 100.01;
              }),
              "The quantity is invalid: 100.01, quantity must be within: 0.01, and: 100");
    EXPECT_EQ(entry([](OrderRequest& r) { r.quantity = 50; }),
              R"({"instId":"BTC-USD-240628-60000-C","ordType":"market","side":"buy","sz":"5000","tdMode":"cross"})");
    EXPECT_EQ(entry([](OrderRequest& r) { r.quantity = 60; }),
              "The quantity is invalid: 60, quantity must be within: 0.01, and: 50");
    EXPECT_EQ(entry([](OrderRequest& r) { r.extra_params = option_params("x"); }),
              "This currency pair is invalid: CurrencyPair { base: \"BTC\", quote: \"USD\" }");
    EXPECT_EQ(entry([](OrderRequest& r) { r.extra_params = option_params("c", "soon"); }),
              "Invalid delivery date timestamp: soon");

    // Amending counts as placing does: the same quantity, the same contracts.
    for (const double quantity : {1.5, 2.5, 7.0}) {
        ReplaceOrderRequest amend;
        amend.currency_pair = CurrencyPair("BTC", "USD");
        amend.order_id = ExchangeOrderId("1");
        amend.quantity = quantity;
        amend.extra_params = option_params("C");
        for (const auto& [value, multiplier] : {std::pair{1.0, 0.5}, {2.0, 1.0}, {0.01, 1.0}}) {
            okx::models::InstrumentTable one{{"BTC-USD-240628-60000-C", option(value, multiplier, 0.5, 1e6, 1e6)}};
            auto amended = okx::amend_entry(one, amend, option_policy);
            auto placed = okx::order_size(quantity, one.begin()->second, option_policy);
            const std::string amended_size = amended ? *(*amended)["newSz"].if_string() : amended.error().message();
            EXPECT_EQ(amended_size, placed ? *placed : placed.error().message());
        }
    }
}

TEST(OkxOptionModels, InstrumentsAsUnifiedTradingRules) {
    KN_LOAD_FIXTURE(btc_text, "okx/v5/public/instruments.option-btc-usd.response.json");
    auto btc = json::from_str<okx::models::Response<okx::models::SymbolInfoResult>>(*btc_text);
    ASSERT_TRUE(btc) << btc.error().display();
    auto unified = okx::models::to_unified_option_symbol_info(btc->result, exchanges::OkxOption);
    ASSERT_TRUE(unified) << unified.error().message();
    ASSERT_EQ(unified->size(), 2u);
    const UnifiedSymbolInfo& call = unified->at("BTC-USD-240628-60000-C");
    EXPECT_EQ(call.symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(call.exchange, exchanges::OkxOption);
    ASSERT_TRUE(call.option_info);
    EXPECT_EQ(call.option_info->price, 60000.0);
    EXPECT_EQ(call.option_info->settle_coin, "BTC");
    EXPECT_EQ(call.option_info->option_type, OptionType::Call);
    EXPECT_EQ(platform::text::format_rfc3339(call.option_info->delivery_time).substr(0, 19), "2024-06-28T08:00:00");
    EXPECT_EQ(unified->at("BTC-USD-240628-60000-P").option_info->option_type, OptionType::Put);
    EXPECT_EQ(call.quantity_precision, 2);  // the multiplier's decimals
    EXPECT_EQ(call.price_precision, 4);
    EXPECT_DOUBLE_EQ(call.min_qty, 0.01);
    EXPECT_DOUBLE_EQ(call.max_qty, 100);  // the largest limit order ("maxLmtSz" 10000 contracts)
    // The sizes bound the quantity; OKX bounds no option order's value.
    EXPECT_EQ(call.max_amount, std::numeric_limits<double>::max());
    EXPECT_EQ(call.min_amount, 0);
    EXPECT_EQ(call.quanto_multiplier, 0.01);  // one contract in the underlying

    struct Case {
        std::string underlying, option_type, expiry_time;
        double multiplier, tick_size;
        std::string expected;  // the pair, or the refusal
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"BTC-USD", "c", "1000", 0.5, 0.25, "BTC/USD Call"},
        {"BTC-USD-X", "call", "+5", 0.5, 0.25, "BTC/USD Put"},
        {"BTCUSD", "C", "1000", 0.5, 0.25, "Invalid symbol: BTCUSD"},
        {"BTC-USD", "C", "-1", 0.5, 0.25, "Unable to convert option instrument BTC-USD-240628-60000-C: expiry time -1"},
        {"BTC-USD", "C", "", 0.5, 0.25, "Unable to convert option instrument BTC-USD-240628-60000-C: expiry time "},
        {"BTC-USD", "C", "1000", inf, 0.25, "Unable to convert option instrument BTC-USD-240628-60000-C: contract"},
        {"BTC-USD", "C", "1000", 0.5, std::numeric_limits<double>::quiet_NaN(),
         "Unable to convert option instrument BTC-USD-240628-60000-C: tick"},
    };
    for (const auto& c : cases) {
        auto record = option(1, c.multiplier, 2, 10000, 3000);
        record.underlying = c.underlying;
        record.option_type = c.option_type;
        record.expiry_time = c.expiry_time;
        record.tick_size = c.tick_size;
        auto converted = okx::models::to_unified_option_symbol_info({record}, exchanges::OkxOption);
        if (!converted) {
            EXPECT_TRUE(converted.error().message().starts_with(c.expected)) << converted.error().message();
            continue;
        }
        const UnifiedSymbolInfo& info = converted->begin()->second;
        EXPECT_EQ(
            info.symbol.to_symbol('/') + " " + (info.option_info->option_type == OptionType::Call ? "Call" : "Put"),
            c.expected);
        EXPECT_EQ(info.min_qty, 1);
        EXPECT_EQ(info.max_qty, 5000);
        EXPECT_EQ(info.quanto_multiplier, 0.5);
        EXPECT_EQ(info.quantity_precision, 1);
        EXPECT_EQ(info.price_precision, 2);
    }
}

}  // namespace
}  // namespace option_orders_and_instruments_test
