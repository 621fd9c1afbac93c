// Bybit's recorded v5 instrument lists read into the Bybit records, and the reading rules of their fields.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/instrument.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models_reading.h"

namespace ri_vevizidav::bybit::models {
namespace models_instrument_test {
namespace {

namespace json = platform::json;

// Checks that recorded instrument lists for futures, spot and options read into their own record
// types, and that a record written as JSON reads back equal. The second test pins the rules for
// single fields: which spellings of a number are taken, which keys must be present, and which
// wording a refusal has. It works first on small filter objects written by hand, then on the
// recorded futures answer with one piece of text changed at a time.
TEST(BybitRecords, InstrumentLists) {
    LOAD_BYBIT(linear, "market/instruments-info.linear.response.json");
    const auto futures = read_ok<Response<GetFuturesSymbolResult>>(*linear).result;
    // Has to stop the test on failure, since the next line takes a reference to the first element,
    // which an empty list does not have.
    ASSERT_EQ(futures.list.size(), 1u);
    const GetFuturesSymbolData& btc = futures.list[0];
    EXPECT_EQ(btc.symbol, "BTCUSDT");
    EXPECT_EQ(btc.launch_time, 1585526400000u);
    // An empty rate is valid and stays an empty string, because this field is text and is not
    // parsed as a number.
    EXPECT_EQ(btc.delivery_fee_rate, "");
    EXPECT_EQ(btc.price_scale, 2.0);
    EXPECT_EQ(btc.leverage_filter.max_leverage, 100.0);
    EXPECT_EQ(btc.price_filter.tick_size, 0.1);
    EXPECT_EQ(btc.lot_size_filter.max_order_qty, 1190.0);
    EXPECT_EQ(btc.lot_size_filter.min_order_qty, 0.001);
    EXPECT_TRUE(btc.unified_margin_trade);
    EXPECT_EQ(btc.funding_interval, 480u);

    LOAD_BYBIT(prelisting, "market/instruments-info.linear-prelisting.response.json");
    EXPECT_EQ(read_ok<Response<GetFuturesSymbolResult>>(*prelisting).result.list.size(), 1u);

    LOAD_BYBIT(spot, "market/instruments-info.spot.response.json");
    const auto spots = read_ok<Response<GetSpotSymbolResult>>(*spot).result;
    ASSERT_EQ(spots.list.size(), 1u);
    EXPECT_EQ(spots.list[0].lot_size_filter.base_precision, 0.000001);
    EXPECT_EQ(spots.list[0].lot_size_filter.max_order_amt, 8000000.0);
    EXPECT_EQ(spots.list[0].innovation, "0");

    LOAD_BYBIT(option, "market/instruments-info.option.response.json");
    const auto options = read_ok<Response<GetOptionSymbolResult>>(*option).result;
    ASSERT_EQ(options.list.size(), 1u);
    EXPECT_EQ(options.list[0].options_type, "Put");
    // Options hold this time as a floating-point number, while the futures launch_time above is an
    // unsigned integer.
    EXPECT_EQ(options.list[0].delivery_time, 1774598400000.0);
    EXPECT_EQ(options.list[0].lot_size_filter.qty_step, 0.01);

    // The cached form reads back to the same records.
    for (const auto& text : {json::to_string(futures)}) EXPECT_EQ(read_ok<GetFuturesSymbolResult>(text), futures);
    // Equality covers the whole record, so a field that was written in a form its own reader
    // refuses or changes would show up here.
    EXPECT_EQ(read_ok<GetSpotSymbolResult>(json::to_string(spots)), spots);
    EXPECT_EQ(read_ok<GetOptionSymbolResult>(json::to_string(options)), options);
}

TEST(BybitRecords, InstrumentFieldRules) {
    // Prices are written as quoted text, not as JSON numbers, which is also a form the readers
    // accept.
    EXPECT_EQ(json::to_string(GetSpotPriceFilter{0.01}), R"({"tickSize":"0.01"})");
    // Key order is part of the written form: spot puts the lot size filter before the price
    // filter, and futures below does the reverse.
    const std::string written = json::to_string(GetSpotSymbolData{});
    EXPECT_LT(written.find("lotSizeFilter"), written.find("priceFilter"));
    const std::string futures_written = json::to_string(GetFuturesSymbolData{});
    EXPECT_LT(futures_written.find("priceFilter"), futures_written.find("lotSizeFilter"));

    using P = GetLinearPriceFilter;
    // Text and bare numbers mix freely within one object, and commas in text are dropped, so
    // "1,000" gives 1000.
    EXPECT_EQ(read_ok<P>(R"({"minPrice":"0.01","maxPrice":5,"tickSize":"1,000"})"), (P{0.01, 5.0, 1000.0}));
    // Exponents and both spellings of infinity are taken, and the unknown key x is skipped
    // together with its nested value.
    EXPECT_EQ(read_ok<P>(R"({"minPrice":"1e-3","maxPrice":"INF","tickSize":"infinity","x":{"y":[1]}})").min_price,
              0.001);
    // The array form fills the fields by position: minimum, maximum, then tick size. It needs all
    // three, as the next check shows.
    EXPECT_EQ(read_ok<P>(R"(["0.1","100","0.5"])"), (P{0.1, 100.0, 0.5}));
    EXPECT_EQ(read_error<P>(R"(["0.1"])"), "invalid length 1, expected struct GetLinearPriceFilter with 3 elements");
    // Null is neither text nor a number, so it is refused and does not turn into zero.
    EXPECT_EQ(read_error<P>(R"({"minPrice":null,"maxPrice":5,"tickSize":1})"),
              "data did not match any variant of untagged enum StringOrFloat");
    // Blanks around a number are not trimmed, so " 1" is refused.
    EXPECT_NE(read_error<P>(R"({"minPrice":" 1","maxPrice":5,"tickSize":1})"), "(read)");
    // Keys match by exact case: TickSize counts as unknown and is skipped, which leaves tickSize
    // missing.
    EXPECT_EQ(read_error<P>(R"({"minPrice":1,"maxPrice":5,"TickSize":1})"), "missing field `tickSize`");
    // The repeated key is reported although maxPrice and tickSize are missing too, so duplicates
    // are noticed before absent fields are.
    EXPECT_EQ(read_error<P>(R"({"minPrice":1,"minPrice":1})"), "duplicate field `minPrice`");
    EXPECT_EQ(read_error<GetSpotPriceFilter>("[]"),
              "invalid length 0, expected struct GetSpotPriceFilter with 1 element");
    EXPECT_EQ(read_error<GetLinearLotSizeFilter>(R"({"maxOrderQty":1,"minOrderQty":1,"qtyStep":1})"),
              "missing field `postOnlyMaxOrderQty`");

    // Infinity is cached as "inf" and reads back.
    const P infinite{0.0, std::numeric_limits<double>::infinity(), 0.5};
    EXPECT_EQ(json::to_string(infinite), R"({"minPrice":"0","maxPrice":"inf","tickSize":"0.5"})");
    EXPECT_EQ(read_ok<P>(json::to_string(infinite)), infinite);

    LOAD_BYBIT(linear, "market/instruments-info.linear.response.json");
    // Gives a fresh copy of the recorded answer with the first match of one piece of text
    // replaced. The text must occur exactly as given, blanks included, or replace throws
    // std::out_of_range.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = *linear;
        return text.replace(text.find(from), from.size(), to);
    };
    using R = Response<GetFuturesSymbolResult>;
    // The flag must be a JSON boolean and the interval a JSON number; quoting either is refused,
    // although the price filters take both forms.
    EXPECT_NE(read_error<R>(with(R"("unifiedMarginTrade": true)", R"("unifiedMarginTrade": "true")")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("fundingInterval": 480)", R"("fundingInterval": "480")")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("launchTime": "1585526400000")", R"("launchTime": "inf")")), "(read)");
    // Case decides here: "INF" reads as the largest 64-bit value, while "inf" in the check above
    // is refused.
    EXPECT_EQ(read_ok<R>(with(R"("launchTime": "1585526400000")", R"("launchTime": "INF")")).result.list[0].launch_time,
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_NE(read_error<R>(with(R"("deliveryFeeRate": "")", R"("deliveryFeeRate": 0)")), "(read)");
    EXPECT_EQ(read_error<R>(with(R"("contractType": "LinearPerpetual",)", "")), "missing field `contractType`");
}

}  // namespace
}  // namespace models_instrument_test
}  // namespace ri_vevizidav::bybit::models
