// Bybit instrument lists as unified symbol tables.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"

namespace ri_vevizidav::bybit::models {
namespace symbol_info_conversion_test {
namespace {

namespace json = platform::json;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::OptionType;

GetFuturesSymbolData futures(std::string symbol, double min_qty, double tick, std::string base = "BTC") {
    GetFuturesSymbolData data;
    data.symbol = std::move(symbol);
    data.base_coin = std::move(base);
    data.quote_coin = "USDT";
    data.price_filter.tick_size = tick;
    data.lot_size_filter.min_order_qty = min_qty;
    data.lot_size_filter.max_order_qty = 100.0;
    data.lot_size_filter.qty_step = 0.1;
    data.status = "Closed";
    return data;
}

GetOptionSymbolData option(std::string symbol, std::string type = "Call") {
    GetOptionSymbolData data;
    data.symbol = std::move(symbol);
    data.options_type = std::move(type);
    data.base_coin = "BTC";
    data.quote_coin = "USDC";
    data.settle_coin = "USDC";
    data.delivery_time = 1703836800000.9;
    data.price_filter.tick_size = 5.0;
    data.lot_size_filter.qty_step = 0.1;
    data.lot_size_filter.min_order_qty = 0.01;
    data.lot_size_filter.max_order_qty = 500.0;
    return data;
}

TEST(BybitSymbolInfo, Futures) {
    KN_LOAD_FIXTURE(body, "bybit/v5/market/instruments-info.linear.response.json");
    const auto read = json::from_str<Response<GetFuturesSymbolResult>>(*body);
    ASSERT_TRUE(read);
    const auto table = to_unified_symbol_info(read->result);
    ASSERT_TRUE(table);
    const auto& btc = table->at("BTCUSDT");
    EXPECT_EQ(btc.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(btc.quantity_precision, 3);
    EXPECT_EQ(btc.price_precision, 1);
    EXPECT_EQ(btc.exchange, exchanges::BybitLinear);
    EXPECT_EQ(btc.tick_size, 0.1);
    EXPECT_EQ(btc.min_qty, 0.001);
    EXPECT_EQ(btc.max_qty, 1190.0);
    EXPECT_EQ(btc.max_amount, std::numeric_limits<double>::max());
    EXPECT_EQ(btc.min_amount, 1.0);
    EXPECT_EQ(btc.option_info, std::nullopt);
    EXPECT_EQ(btc.quanto_multiplier, std::nullopt);

    // The minimum order quantity decides the quantity precision, not the step; a later duplicate wins.
    GetFuturesSymbolResult inverse{"inverse", {futures("BTCUSD", 1.0, 0.5), futures("BTCUSD", 1.0, 0.0, "XBT")}};
    const auto inverse_table = to_unified_symbol_info(inverse);
    ASSERT_TRUE(inverse_table);
    ASSERT_EQ(inverse_table->size(), 1u);
    EXPECT_EQ(inverse_table->at("BTCUSD").symbol.base, "XBT");
    EXPECT_EQ(inverse_table->at("BTCUSD").quantity_precision, 0);
    EXPECT_EQ(inverse_table->at("BTCUSD").price_precision, 0);  // tick size 0
    EXPECT_EQ(inverse_table->at("BTCUSD").exchange, exchanges::BybitInverse);

    for (const char* category : {"Linear", "spot", ""}) {
        const auto refused = to_unified_symbol_info(GetFuturesSymbolResult{category, {}});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), std::string("Unknown category: ") + category);
    }
    EXPECT_TRUE(to_unified_symbol_info(GetFuturesSymbolResult{"linear", {}})->empty());
}

TEST(BybitSymbolInfo, Spot) {
    KN_LOAD_FIXTURE(body, "bybit/v5/market/instruments-info.spot.response.json");
    const auto read = json::from_str<Response<GetSpotSymbolResult>>(*body);
    ASSERT_TRUE(read);
    const auto table = to_unified_symbol_info(read->result);
    ASSERT_TRUE(table);
    const auto& btc = table->at("BTCUSDT");
    EXPECT_EQ(btc.exchange, exchanges::BybitSpot);
    EXPECT_EQ(btc.quantity_precision, 6);  // basePrecision 0.000001
    EXPECT_EQ(btc.price_precision, 1);
    EXPECT_EQ(btc.min_amount, 5.0);
    EXPECT_EQ(btc.max_amount, 8000000.0);
    EXPECT_EQ(btc.min_qty, 0.000011);
}

TEST(BybitSymbolInfo, Options) {
    KN_LOAD_FIXTURE(body, "bybit/v5/market/instruments-info.option.response.json");
    const auto read = json::from_str<Response<GetOptionSymbolResult>>(*body);
    ASSERT_TRUE(read);
    const auto table = to_unified_symbol_info(read->result);
    ASSERT_TRUE(table);
    const auto& put = table->at("BTC-27MAR26-70000-P-USDT");  // five pieces: the strike is still the third
    EXPECT_EQ(put.exchange, exchanges::BybitOption);
    EXPECT_EQ(put.quantity_precision, 2);
    EXPECT_EQ(put.price_precision, 0);
    ASSERT_TRUE(put.option_info);
    EXPECT_EQ(put.option_info->price, 70000.0);
    EXPECT_EQ(put.option_info->option_type, OptionType::Put);
    EXPECT_EQ(put.option_info->settle_coin, "USDT");
    EXPECT_EQ(put.option_info->delivery_time, platform::text::UtcTime(std::chrono::milliseconds(1774598400000)));
    EXPECT_EQ(put.max_amount, std::numeric_limits<double>::max());

    const auto call = to_unified(option("BTC-29DEC23-40000-C", "CALL"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->option_info->option_type, OptionType::Call);
    EXPECT_EQ(call->quantity_precision, 1);
    // The fraction of a millisecond is cut.
    EXPECT_EQ(call->option_info->delivery_time, platform::text::UtcTime(std::chrono::milliseconds(1703836800000)));
    EXPECT_EQ(to_unified(option("BTC-29DEC23-40000-C", "weird"))->option_info->option_type, OptionType::Put);

    EXPECT_EQ(to_unified(option("BTC-29DEC23-40000")).error().message(),
              "Failed to extract option info from symbol BTC-29DEC23-40000");
    EXPECT_EQ(to_unified(option("BTC-29DEC23-x-C")).error().message(), "invalid float literal");
    EXPECT_EQ(to_unified(option("BTC-29DEC23--C")).error().message(), "cannot parse float from empty string");

    // One bad entry fails the whole list.
    const GetOptionSymbolResult list{"option", {option("BTC-29DEC23-40000-C"), option("BTC-29DEC23")}};
    EXPECT_EQ(to_unified_symbol_info(list).error().message(), "Failed to extract option info from symbol BTC-29DEC23");
}

}  // namespace
}  // namespace symbol_info_conversion_test
}  // namespace ri_vevizidav::bybit::models
