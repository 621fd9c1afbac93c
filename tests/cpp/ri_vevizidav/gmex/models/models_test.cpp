// Gmex's records on the written fixtures: the market list and its cached form, the unified symbol information, the
// open orders and their conversion, and the request bodies' key order.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/gmex/models/market_list.h"
#include "ri_vevizidav/gmex/models/order.h"
#include "ri_vevizidav/gmex/models/order_conversion.h"
#include "ri_vevizidav/gmex/models/symbol_info_conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/unified_order.h"

namespace models_models_test {
namespace {

namespace json = platform::json;
namespace models = ri_vevizidav::gmex::models;
using namespace zq_core::domain;

// Gmex writes numbers in several ways: plain, quoted, with thousands commas, or as "INF". The
// reader takes them all, the writer settles on one form, and reading that form again must give
// equal records, because the cache keeps the list as text.
TEST(GmexModels, TheMarketListReadsEveryDocumentedFormAndItsCachedTextReadsBack) {
    KN_LOAD_FIXTURE(text, "gmex/market-list.response.json");
    auto answer = json::from_str<models::SymbolInfoResponse>(*text);
    ASSERT_TRUE(answer) << answer.error().display();
    ASSERT_EQ(answer->data.size(), 2u);
    EXPECT_EQ(answer->data[0].coin_icon, "usdt.png");
    EXPECT_EQ(answer->data[0].coin_content, std::nullopt);
    EXPECT_EQ(answer->data[1].coin_icon, std::nullopt);  // left out
    // A reference into the answer, which must stay alive and unchanged while it is used.
    const auto& markets = answer->data[0].market_info_list;
    ASSERT_EQ(markets.size(), 2u);
    EXPECT_EQ(markets[0].open, 29500.5);  // "29,500.5"
    EXPECT_EQ(markets[0].high, 30500);    // a number
    EXPECT_EQ(markets[0].pair_id, 12u);
    EXPECT_EQ(markets[0].base_vol, 1234u);
    EXPECT_EQ(markets[0].bid_size, "0.3");
    EXPECT_EQ(markets[1].bid, std::nullopt);
    EXPECT_TRUE(std::isinf(markets[1].tick_size));  // "INF"

    // The written form is not Gmex's own: the comma of "29,500.5" is gone, pair_id is a quoted
    // number, an absent bid is null and "INF" has become "inf". The reader has to accept each of
    // these, or the cached list would be lost.
    const std::string cached = json::to_string(markets);
    EXPECT_NE(cached.find(R"("open":"29500.5")"), std::string::npos);
    EXPECT_NE(cached.find(R"("bid":null)"), std::string::npos);
    EXPECT_NE(cached.find(R"("tickSize":"inf")"), std::string::npos);
    EXPECT_NE(cached.find(R"("pair_id":"12")"), std::string::npos);
    auto back = json::from_str<models::MarketList>(cached);
    ASSERT_TRUE(back) << back.error().display();
    // Infinity equals itself, so the market with the infinite tick size compares equal too. A NaN
    // in its place would break this check.
    EXPECT_EQ(*back, markets);

    // A market without what the symbol information takes does not read (the second market above reads without the
    // fields it does not take); a wrong type fails.
    EXPECT_FALSE(json::from_str<models::SymbolInfoResult>(R"({"pair_name":"A/B"})"));
    EXPECT_FALSE(json::from_str<models::SymbolInfoResult>(R"({"qty_decimals":256})"));
    EXPECT_FALSE(json::from_str<models::SymbolInfoResult>(R"({"increase":"-0.5"})"));
    // A null list is refused, whereas an empty one reads and means no markets.
    EXPECT_FALSE(json::from_str<models::SymbolInfoResponse>(R"({"code":0,"message":"","data":null})"));
}

TEST(GmexModels, AMarketBecomesUnifiedSymbolInformation) {
    KN_LOAD_FIXTURE(text, "gmex/market-list.response.json");
    auto answer = json::from_str<models::SymbolInfoResponse>(*text);
    ASSERT_TRUE(answer);
    // The table is keyed by the pair's name and built from the markets alone, so nothing of the
    // coin entry around them gets in.
    auto table = models::unified_symbol_table(answer->data[0].market_info_list);
    ASSERT_TRUE(table) << table.error().message();
    ASSERT_EQ(table->size(), 2u);
    const UnifiedSymbolInfo& btc = table->at("BTC/USDT");
    EXPECT_EQ(btc.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(btc.quantity_precision, 4);  // the market's, not the coin entry's 8
    EXPECT_EQ(btc.price_precision, 2);
    EXPECT_EQ(btc.min_qty, 0.001);
    // The minimum amount is worked out, not read: minimum quantity times price, 0.001 × 30000,
    // about 30 USDT. The expected value is the same product, so both sides carry the same
    // rounding.
    EXPECT_EQ(btc.min_amount, 0.001 * 30000);
    EXPECT_EQ(btc.tick_size, 0.01);
    // The largest double stands for no upper limit.
    EXPECT_EQ(btc.max_qty, std::numeric_limits<double>::max());
    EXPECT_EQ(btc.exchange, exchanges::GmexSpot);

    // A copy with the first market repeated under another precision. The later entry replaces the
    // earlier, 6 instead of 4, so the order of the list decides between duplicates.
    models::MarketList twice = answer->data[0].market_info_list;
    twice.push_back(twice[0]);
    twice.back().qty_decimals = 6;
    EXPECT_EQ(models::unified_symbol_table(twice)->at("BTC/USDT").quantity_precision, 6);  // the later one

    // Without a slash the name cannot be split into base and quote. One such market fails the
    // whole table, although the others would convert.
    twice.back().pair_name = "BTCUSDT";
    EXPECT_FALSE(models::unified_symbol_table(twice));
}

TEST(GmexModels, OpenOrdersReadAndConvertByTheirCodes) {
    KN_LOAD_FIXTURE(text, "gmex/current-entrust.response.json");
    auto answer = json::from_str<models::OpenOrderResult>(*text);
    ASSERT_TRUE(answer) << answer.error().display();
    // The answer nests two members called data: the outer one is an object, the inner one the list
    // of orders.
    const auto& orders = answer->data.data;
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].trigger_price, std::nullopt);                             // "UNKNOWN"
    EXPECT_EQ(orders[0].hang_status, std::nullopt);                               // ""
    EXPECT_EQ(orders[0].surplus_amount, 0.25);                                    // "0.25"
    EXPECT_EQ(orders[1].trigger_price, 1234.5);                                   // "1,234.5"
    // An integer has no infinity, so "INF" becomes the largest value it can hold, unlike the tick
    // size above, which turns into a real infinity.
    EXPECT_EQ(orders[1].hang_status, std::numeric_limits<std::uint64_t>::max());  // "INF"
    EXPECT_EQ(orders[1].base_coin_id, 300u);

    auto first = models::to_unified_order(orders[0]);
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->exchange_order_id.value, "123456789");
    EXPECT_EQ(first->client_order_id.value, "c-100");
    EXPECT_EQ(first->symbol, "BTC/USDT");
    EXPECT_EQ(first->price, 29500.5);
    EXPECT_EQ(first->quantity, 0.25);
    EXPECT_EQ(first->exchange, exchanges::GmexSpot);
    // The converted order keeps the record it came from, so callers can still reach fields that
    // the unified form lacks.
    EXPECT_EQ(first->orig, orders[0]);
    auto second = models::to_unified_order(orders[1]);
    ASSERT_TRUE(second);
    // The largest 64-bit id must come out digit for digit; a detour through a double would end in
    // 616 instead of 615.
    EXPECT_EQ(second->exchange_order_id.value, "18446744073709551615");
    EXPECT_EQ(second->price, 0.0);           // present, also when 0
    EXPECT_EQ(first->filled_quantity, 0.0);  // what each has filled, and for what
    EXPECT_EQ(first->filled_value, 0.0);
    EXPECT_EQ(second->filled_quantity, 40.0);
    // The filled value is the money traded in total, not a price: 100 for 40 is 2.5 apiece.
    EXPECT_EQ(second->filled_value, 100.0);
    // Without traded figures the filled quantity stays unset. That differs from the 0.0 of the
    // first order, which says that nothing has been filled yet.
    models::OpenOrderDataResult untold = orders[1];
    untold.traded_amount.reset();
    untold.traded_money.reset();
    EXPECT_EQ(models::to_unified_order(untold)->filled_quantity, std::nullopt);

    struct Case {
        std::uint8_t entrust_type, type;
        std::optional<OrderSide> side;
        std::optional<OrderTypeKind> kind;
        const char* error;
    };
    // The first code is the side, 1 for buy and 2 for sell. The second is the type: 2 is a market
    // order, while 1, 3 and 4 are read as limit orders. In the row 0/9 both codes are unknown and
    // the error names the side, so the side is checked first.
    const Case cases[] = {
        {1, 1, OrderSide::Buy, OrderTypeKind::Limit, ""},
        {2, 2, OrderSide::Sell, OrderTypeKind::Market, ""},
        {1, 3, OrderSide::Buy, OrderTypeKind::Limit, ""},
        {2, 4, OrderSide::Sell, OrderTypeKind::Limit, ""},
        {0, 9, {}, {}, "Invalid order side from gmex-wsserver: 0"},
        {1, 5, {}, {}, "Invalid order type from gmex-wsserver: 5"},
        {2, 0, {}, {}, "Invalid order type from gmex-wsserver: 0"},
    };
    for (const Case& c : cases) {
        // Starts from an order known to convert, so only the two codes can cause a failure.
        models::OpenOrderDataResult order = orders[0];
        order.entrust_type = c.entrust_type;
        order.type = c.type;
        auto unified = models::to_unified_order(order);
        SCOPED_TRACE(std::to_string(c.entrust_type) + "/" + std::to_string(c.type));
        // An empty text marks a row that must convert. Failed rows leave the loop early, before
        // the unified order is dereferenced.
        if (*c.error) {
            ASSERT_FALSE(unified);
            EXPECT_EQ(unified.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(unified);
        EXPECT_EQ(unified->side, c.side);
        EXPECT_EQ(unified->order_type->kind, c.kind);
    }

    // A null data is refused here, while for a cancellation below it is the normal answer.
    EXPECT_FALSE(json::from_str<models::OpenOrderResult>(R"({"code":0,"message":"","data":null})"));
    EXPECT_FALSE(json::from_str<models::OpenOrderDataResult>(R"({"entrust_price":"100.5"})"));
    EXPECT_FALSE(json::from_str<models::OpenOrderDataResult>(R"({"quote_coin_id":300})"));
    EXPECT_FALSE(json::from_str<models::OpenOrderDataResult>(R"({"is_traded":true})"));
}

TEST(GmexModels, BodiesAreWrittenInDeclaredOrderAndAnswersKeepTheirData) {
    // Unset fields are still written, as empty strings and 0, and in the order in which the struct
    // declares them.
    models::CreateOrderReq empty;
    EXPECT_EQ(json::to_string(empty),
              R"({"trigger_price":"","entrust_price":"","amount":"","direction":"","total":"","symbol":"","type":0,)"
              R"("client_order_id":""})");
    // Filled by position, so moving a member of the struct would change both this initializer and
    // the text it produces.
    EXPECT_EQ(json::to_string(models::CancelOrderReq{"123", 2, "BTC/USDT"}),
              R"({"entrust_id":"123","entrust_type":2,"symbol":"BTC/USDT"})");

    KN_LOAD_FIXTURE(cancelled, "gmex/cancel-entrust.response.json");
    auto answer = json::from_str<models::CancelOrderResult>(*cancelled);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->data.is_null());
    EXPECT_EQ(json::to_string(*answer), R"({"code":0,"message":"success","data":null})");
    // The code must be a number without a sign: neither "0" in quotes nor -1 reads. The next line
    // has the same shape with a valid code and does read, so the code alone causes both failures.
    EXPECT_FALSE(json::from_str<models::CreateOrderResult>(R"({"code":"0","message":"","data":1})"));
    EXPECT_FALSE(json::from_str<models::CreateOrderResult>(R"({"code":-1,"message":"","data":1})"));
    auto top = json::from_str<models::CreateOrderResult>(R"({"code":18446744073709551615,"message":"","data":1})");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->code, std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace models_models_test
