/*
 * Turns Zoomex JSON answers into typed records and those records into unified orders, symbol
 * tables and balances, checking each stage. Bodies come from literals or from fixtures;
 * json::from_str reads them, usually inside a Response envelope, and the conversion functions then
 * take the inner result. A successful read is asserted before its value is used, so a failed one
 * ends the test instead of dereferencing nothing. The tests share no state, and linear and inverse
 * data go through the same stages with their own record types.
 */
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/zoomex/models/conversion.h"
#include "ri_vevizidav/zoomex/models/inverse_order.h"
#include "ri_vevizidav/zoomex/models/linear_order.h"
#include "ri_vevizidav/zoomex/models/response.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "zq_core/domain/unified_order.h"

namespace models_test {
namespace {

using namespace ri_vevizidav::zoomex::models;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
namespace json = platform::json;

TEST(ZoomexEnvelope, OnlyCodeAndResultRequiredAndReadStrictly) {
    const auto minimal = json::from_str<Response<CancelOrderResult>>(R"({"ret_code":0,"result":{"order_id":"1"}})");
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->result.order_id, "1");
    EXPECT_FALSE(minimal->ret_msg);
    EXPECT_FALSE(minimal->rate_limit_reset_ms);
    // Each body breaks one rule and is otherwise readable, so an accepted row points straight at
    // the rule that was lost. 65536 is the first value past 16 bits: a read that wrapped would
    // give 0 and let the row through.
    const char* refused[] = {
        R"({"ret_code":0,"ret_msg":"OK"})",                                // no result
        R"({"ret_code":0,"result":null})",                                 // null result
        R"({"ret_code":"0","result":{"order_id":"1"}})",                   // code as text
        R"({"ret_code":0,"time_now":5,"result":{"order_id":"1"}})",        // text field as number
        R"({"ret_code":0,"rate_limit":65536,"result":{"order_id":"1"}})",  // beyond 16 bits
        R"({"retCode":0,"result":{"order_id":"1"}})",                      // another spelling
        R"({"ret_code":0,"result":{"order_id":"1"}} x)",                   // trailing text
    };
    for (const char* body : refused) EXPECT_FALSE(json::from_str<Response<CancelOrderResult>>(body)) << body;
}

TEST(ZoomexOrderRecords, LinearAndInverseAnswersReadAndWriteTheirLongNames) {
    KN_LOAD_FIXTURE(created, "zoomex/order/create.usdt.response.json");
    const auto linear = json::from_str<Response<linear::CreateOrderResult>>(*created);
    ASSERT_TRUE(linear) << linear.error().display();
    // Exact comparison of doubles holds here because the text and the literal both round to the
    // nearest double; a reader that built the number by repeated division could miss it.
    EXPECT_EQ(linear->result.qty, 0.015);
    EXPECT_EQ(linear->result.time_in_force, zq_core::domain::TimeInForce::GTC);
    // Writing does not mirror reading: names come out in their long form, and numbers become
    // quoted text without an empty fraction, so 16500.0 is written as "16500" and zero as "0".
    const std::string written = json::to_string(linear->result);
    EXPECT_NE(written.find(R"("cumulative_executed_quantity":"0")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("price":"16500")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("user_id":"533285")"), std::string::npos) << written;
    EXPECT_EQ(written.find("cum_exec_qty"), std::string::npos);

    KN_LOAD_FIXTURE(inverse_created, "zoomex/order/create.inverse.response.json");
    const auto inverse = json::from_str<Response<inverse::CreateOrderResult>>(*inverse_created);
    ASSERT_TRUE(inverse) << inverse.error().display();
    EXPECT_EQ(inverse->result.leaves_quantity, 100.0);
    EXPECT_EQ(inverse->result.price, 16500.0);

    // A short and a long name of one field is a duplicate; an answer without order_id does not read; one without
    // the fields kept in the raw record only does.
    EXPECT_FALSE(json::from_str<inverse::CreateOrderResult>(R"({"order_id":"1","leaves_qty":1,"leaves_quantity":1})"));
    EXPECT_FALSE(json::from_str<linear::CreateOrderResult>(R"({"symbol":"BTCUSDT"})"));
    // The price is text with a thousands separator and the quantity a bare number, and both have
    // to read: "1,234.5" gives 1234.5. The fee is absent and falls back to 0.0.
    const auto sparse = json::from_str<linear::GetOrderResultData>(
        R"({"order_id":"1","symbol":"BTCUSDT","side":"Buy","order_type":"Limit","price":"1,234.5","qty":1,)"
        R"("time_in_force":"GoodTillCancel","order_status":"New","order_link_id":"","reduce_only":false})");
    ASSERT_TRUE(sparse) << sparse.error().display();
    EXPECT_EQ(sparse->price, 1234.5);
    EXPECT_EQ(sparse->cum_exec_fee, 0.0);
    // An absent fill must stay distinct from a fill of zero. The unified order therefore holds
    // nullopt here, while the inverse order of the next test holds 0.0.
    EXPECT_EQ(to_unified_order(*sparse, exchanges::ZoomexLinear).filled_quantity, std::nullopt);  // not told
    EXPECT_FALSE(sparse->tp_trigger_by);
}

TEST(ZoomexOrderRecords, OpenOrdersBecomeUnifiedOrdersInTheirOrder) {
    KN_LOAD_FIXTURE(listed, "zoomex/order/list.usdt.response.json");
    auto linear = json::from_str<Response<linear::GetOrderResult>>(*listed);
    ASSERT_TRUE(linear) << linear.error().display();
    // The index below is not checked by itself, so the count has to be asserted first. The inverse
    // list uses at(0) instead, which throws on an empty list.
    ASSERT_EQ(linear->result.data.size(), 2u);
    const auto second = to_unified_order(linear->result.data[1], exchanges::ZoomexLinear);
    EXPECT_EQ(second.exchange_order_id.value, "c3d4e5f6-0003-4a71-8bcd-2e3f4a5b6c7d");
    EXPECT_EQ(second.symbol, "ETHUSDT");
    EXPECT_EQ(second.is_reduce_only, true);
    EXPECT_EQ(second.price, 1300.5);
    // The source record travels along in orig, so the exchange's own trigger fields can still be
    // read after the conversion.
    EXPECT_EQ(second.orig.sl_trigger_by, zq_core::domain::TriggerByType::LastPrice);
    EXPECT_EQ(second.filled_quantity, 0.5);  // what it has filled, and for what
    // The value is the filled quantity times its price: 0.5 at 1300.5 makes 650.25.
    EXPECT_EQ(second.filled_value, 650.25);
    EXPECT_FALSE(second.orig.tp_trigger_by);

    KN_LOAD_FIXTURE(inverse_listed, "zoomex/order/list.inverse.response.json");
    auto inverse = json::from_str<Response<inverse::GetOrderResult>>(*inverse_listed);
    ASSERT_TRUE(inverse) << inverse.error().display();
    const auto order = to_unified_order(inverse->result.data.at(0), exchanges::ZoomexInverse);
    EXPECT_EQ(order.client_order_id.value, "zx-link-2");
    EXPECT_EQ(order.quantity, 100.0);
    EXPECT_FALSE(order.is_reduce_only);
    EXPECT_EQ(order.filled_quantity, 0.0);
    EXPECT_EQ(order.filled_value, 0.0);

    // A cancel answer knows nothing but the order id. The other fields must show that: the client
    // id is an empty text and the symbol is unset, not filled with a guess.
    const auto cancelled = to_unified_order(CancelOrderResult{"9"}, exchanges::ZoomexInverse);
    EXPECT_EQ(cancelled.exchange_order_id.value, "9");
    EXPECT_TRUE(cancelled.client_order_id.value.empty());
    EXPECT_FALSE(cancelled.symbol);
    EXPECT_EQ(json::to_string(cancelled.orig), R"({"order_id":"9"})");
}

TEST(ZoomexSymbols, BothMarketsConvertByOneTableFromTheLotStep) {
    KN_LOAD_FIXTURE(symbols, "zoomex/market/symbols.response.json");
    // The same fixture is read twice, here as linear records and further down as inverse ones, so
    // both record types have to accept every entry of the one list.
    const auto linear = json::from_str<Response<std::vector<linear::SymbolInfoResult>>>(*symbols);
    ASSERT_TRUE(linear) << linear.error().display();
    const auto table = to_unified_symbol_info(linear->result);
    ASSERT_TRUE(table) << table.error().message();
    // The table is keyed by the exchange's own symbol text, while the entry holds the pair split
    // into base and quote.
    const auto& btc = table->at("BTCUSDT");
    EXPECT_EQ(btc.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(btc.exchange, exchanges::ZoomexLinear);
    // Precision is the number of decimals in the step: 0.001 gives 3. Taken from the minimum, it
    // would be 2 and would cut valid quantities such as 0.015.
    EXPECT_EQ(btc.quantity_precision, 3);  // the step 0.001, not the minimum 0.01
    EXPECT_EQ(btc.price_precision, 1);
    EXPECT_EQ(btc.tick_size, 0.5);
    // The listed minimum of 0.01 is not carried over; the unified bounds stay open, from 0 to the
    // largest double. Lot bounds are checked against the raw records when an order body is built.
    EXPECT_EQ(btc.min_qty, 0.0);
    EXPECT_EQ(btc.max_qty, std::numeric_limits<double>::max());
    EXPECT_EQ(btc.min_amount, 1.0);

    // The list written for the cache reads back to the same records.
    const auto again = json::from_str<std::vector<linear::SymbolInfoResult>>(json::to_string(linear->result));
    ASSERT_TRUE(again);
    // Whole records are compared, so a value the writer drops or writes in a form the reader takes
    // differently shows up here.
    EXPECT_EQ(*again, linear->result);

    const auto inverse = json::from_str<Response<std::vector<inverse::SymbolInfoResult>>>(*symbols);
    ASSERT_TRUE(inverse) << inverse.error().display();
    const auto inverse_table = to_unified_symbol_info(inverse->result);
    ASSERT_TRUE(inverse_table) << inverse_table.error().message();
    const auto& usd = inverse_table->at("BTCUSD");
    EXPECT_EQ(usd.exchange, exchanges::ZoomexInverse);
    EXPECT_EQ(usd.symbol, CurrencyPair("BTC", "USD"));
    EXPECT_EQ(usd.tick_size, 0.5);
    EXPECT_EQ(usd.quantity_precision, 0);

    // A tick with no decimal form fails the conversion with a parsing error naming the symbol and field.
    auto odd = inverse->result;
    // The edit goes to a copy and spoils one record only. The conversion as a whole must then
    // fail, rather than return a table that silently lacks BTCUSD.
    odd[1].price_filter.tick_size = "INF";
    const auto refused = to_unified_symbol_info(odd);
    ASSERT_FALSE(refused);
    const auto* error = refused.error().get_if<zq_core::domain::ExchangeError>();
    // get_if gives a null pointer when the error is of another kind, so this check must come
    // before the two that dereference it.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->error_type.kind(), zq_core::domain::ExchangeErrorKind::ParsingError);
    EXPECT_TRUE(error->message.starts_with("Unable to parse order: BTCUSD: tick_size")) << error->message;
}

TEST(ZoomexBalances, EveryCoinWithItsTwoBalancesAndNoMargins) {
    KN_LOAD_FIXTURE(wallet, "zoomex/account/wallet-balance.response.json");
    const auto answer = json::from_str<Response<Balances>>(*wallet);
    ASSERT_TRUE(answer) << answer.error().display();
    const auto balances = to_unified_balances(answer->result, exchanges::ZoomexInverse);
    ASSERT_EQ(balances.size(), 2u);
    // Coins are matched by name, so the checks do not depend on the order in which the balances
    // come out.
    for (const auto& balance : balances) {
        EXPECT_EQ(balance.exchange, exchanges::ZoomexInverse);
        EXPECT_FALSE(balance.initial_margin || balance.margin_balance || balance.maintenance_margin);
        if (balance.coin == "USDT") {
            EXPECT_EQ(balance.wallet_balance, 1000.0);
            EXPECT_EQ(balance.available_balance, 950.25);
        }
    }
    // Balances are stricter than order records: a quoted number is refused here, although an
    // order's price may be text.
    EXPECT_FALSE(json::from_str<GetBalanceResult>(R"({"equity":"12.5"})"));  // numbers only
}

}  // namespace
}  // namespace models_test
