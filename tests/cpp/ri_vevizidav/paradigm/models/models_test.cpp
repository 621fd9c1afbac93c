// Paradigm's records on the written fixtures, and their conversions to the unified records.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/paradigm/models/conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/paradigm.h"
#include "zq_core/domain/unified_order.h"

namespace models_models_test {
namespace {

namespace json = platform::json;
namespace models = ri_vevizidav::paradigm::models;
using namespace zq_core::domain;

// Checks that JSON answers parse into the exchange's records, and that those records convert into
// the exchange-neutral ones. Fixture text goes through json::from_str, and the parsed record, with
// the request where one is needed, goes on to a to_unified conversion under this exchange
// constant. Short inline JSON strings cover the refused inputs; they show that parsing fails, not
// why. Tests share no parsed state, so each loads the fixtures it needs.
constexpr Exchange paradigm = exchanges::ParadigmFutureSpreadDashboard;

TEST(ParadigmModels, StrategyPagesReadEitherKeyFormAndTheCachedTextReadsBack) {
    KN_LOAD_FIXTURE(first, "paradigm/strategies.page-1.response.json");
    KN_LOAD_FIXTURE(second, "paradigm/strategies.page-2.response.json");
    auto one = json::from_str<models::Strategies>(*first);
    auto two = json::from_str<models::Strategies>(*second);
    // A failed parse ends the test here, so the dereferences below only ever see a parsed page.
    ASSERT_TRUE(one) << one.error().display();
    ASSERT_TRUE(two) << two.error().display();
    EXPECT_EQ(one->next, "cursor-page-2");
    EXPECT_EQ(two->next, std::nullopt);
    const models::StrategiesResult& btc = one->results[0];
    // Three spellings of a number end up as plain doubles: quoted text, a bare number, and text
    // with a thousands comma, where "100,000" gives 100000.
    EXPECT_EQ(btc.min_tick_size, 0.25);             // text
    EXPECT_EQ(btc.min_order_size_decimal, 0.5);     // number
    EXPECT_EQ(btc.min_block_size_decimal, 100000);  // "100,000"
    // Expiry has to stay signed because -1 is a value that arrives, whereas a negative createdAt
    // is refused further down.
    EXPECT_EQ(btc.expires_at, -1);
    ASSERT_EQ(btc.legs.size(), 2u);
    EXPECT_EQ(btc.legs[1].product_code, "BP");
    const models::StrategiesResult& eth = two->results[0];  // snake-case keys
    EXPECT_EQ(eth.base_currency, "ETH");
    EXPECT_EQ(eth.min_tick_size, 0.05);
    EXPECT_EQ(eth.legs[0].instrument_id, "I3");

    // The merged record holds strategies read from both key forms and keeps the first page's
    // cursor, so the round trip below covers a set cursor too.
    models::Strategies all = *one;
    all.results.insert(all.results.end(), two->results.begin(), two->results.end());
    const std::string cached = json::to_string(all);
    // Writing normalises the number: it was read from "100,000" and goes out as text without the
    // comma.
    EXPECT_NE(cached.find(R"("minBlockSizeDecimal":"100000")"), std::string::npos);
    // The second page came in with snake-case keys, yet none survive, so cached text has one key
    // form whatever the source used.
    EXPECT_EQ(cached.find("base_currency"), std::string::npos);
    auto back = json::from_str<models::Strategies>(cached);
    ASSERT_TRUE(back) << back.error().display();
    // Whole-record equality catches a field that is dropped or altered on either the write or the
    // read side.
    EXPECT_EQ(*back, all);

    // Both keys name the same field, so sending the two together is refused as a duplicate instead
    // of letting one silently win.
    EXPECT_FALSE(json::from_str<models::StrategiesResult>(R"({"baseCurrency":"A","base_currency":"B"})"));
    EXPECT_FALSE(json::from_str<models::StrategiesResult>(R"({"createdAt":-1})"));
    EXPECT_FALSE(json::from_str<models::StrategiesResult>(R"({"minTickSize":null})"));
    EXPECT_FALSE(json::from_str<models::Leg>(R"({"minTickSize":0.5})"));  // a leg keeps it as text
}

TEST(ParadigmModels, OrderAnswersReadTheirTextNumbersAndWriteTheUnifiedForms) {
    KN_LOAD_FIXTURE(placed, "paradigm/order.response.json");
    auto order = json::from_str<models::CreateOrderResult>(*placed);
    ASSERT_TRUE(order) << order.error().display();
    EXPECT_EQ(order->price, 105.5);
    EXPECT_EQ(order->order_type, OrderType::limit());  // under "type"
    // Exchange states collapse into fewer unified ones: "OPEN" here and "PENDING_FILL" in the page
    // below both become Created.
    EXPECT_EQ(order->state, OrderStatus::Created);     // "OPEN"
    // The written form differs from the one read: price was text and goes out as a number, "type"
    // becomes "order_type", and enums use their unified names. An absent label is written as null,
    // not left out. The comparison is on exact text, so reordering the fields breaks it.
    EXPECT_EQ(json::to_string(*order),
              R"({"id":"O1","strategy_id":"S1","side":"Buy","price":105.5,"amount_decimal":2.0,)"
              R"("time_in_force":"GTC","created_at":1700000600000,"order_type":"Limit","label":null,)"
              R"("account_name":"desk-1","state":"Created","post_only":false})");
    EXPECT_FALSE(json::from_str<models::CreateOrderResult>(R"({"price":12.5})"));  // a number, not text
    EXPECT_FALSE(json::from_str<models::CreateOrderResult>(R"({"type":"LIMIT","order_type":"LIMIT"})"));

    KN_LOAD_FIXTURE(replaced, "paradigm/replace.response.json");
    auto replacement = json::from_str<models::ReplaceOrderResult>(*replaced);
    ASSERT_TRUE(replacement) << replacement.error().display();
    // Unlike the create answer, this record holds type and state as plain strings, so no enum
    // mapping happens while parsing.
    EXPECT_EQ(replacement->order_type, "LIMIT");  // kept as sent
    EXPECT_EQ(replacement->state, "OPEN");

    KN_LOAD_FIXTURE(page, "paradigm/orders.page-2.response.json");
    auto orders = json::from_str<models::GetOrderResult>(*page);
    ASSERT_TRUE(orders) << orders.error().display();
    EXPECT_EQ(orders->next, std::nullopt);
    // A spread can trade below zero, so the sign must survive and a negative price must not be
    // refused.
    EXPECT_EQ(orders->results[0].price, -0.5);
    EXPECT_EQ(orders->results[0].state, OrderStatus::Created);  // "PENDING_FILL"

    // An empty link id is still written as an empty string. The initialiser is positional: order
    // id first, link id second.
    EXPECT_EQ(json::to_string(models::CancelOrderResult{"O1", ""}), R"({"orderId":"O1","orderLinkId":""})");
}

TEST(ParadigmModels, TheOrderBookReadsItsTextNumbersAndBecomesAStrategyBook) {
    KN_LOAD_FIXTURE(text, "paradigm/order-book.response.json");
    auto snapshot = json::from_str<models::OrderBookSnapshot>(*text);
    ASSERT_TRUE(snapshot) << snapshot.error().display();
    EXPECT_EQ(snapshot->id, 42u);
    EXPECT_EQ(snapshot->seq_id, 7u);  // under "timestamp"
    auto book = models::to_unified_order_book(*snapshot, paradigm);
    ASSERT_TRUE(book) << book.error().message();
    EXPECT_EQ(book->symbol, CurrencyPair("NOT", "REQUIRED"));
    EXPECT_EQ(book->last_update_id, 42u);
    EXPECT_TRUE(book->flag);
    ASSERT_EQ(book->bids.size(), 2u);
    EXPECT_EQ(book->bids[0].price, 99.5);
    EXPECT_EQ(book->bids[0].quantity, 10);
    EXPECT_EQ(book->bids[0].action, LevelAction::Add);
    // A level without an action counts as Update, while an unrecognised one is refused, as the
    // last check of this test shows.
    EXPECT_EQ(book->bids[1].action, LevelAction::Update);  // none sent
    EXPECT_EQ(book->asks[0].action, LevelAction::Remove);

    // The field's own name does not stand in for its wire key "timestamp", so this otherwise
    // complete snapshot fails.
    EXPECT_FALSE(json::from_str<models::OrderBookSnapshot>(R"({"id":42,"seq_id":1,"bids":[],"asks":[]})"));
    EXPECT_FALSE(json::from_str<models::OrderBookSnapshot>(R"({"seq_id":1,"bids":[],"asks":[]})"));
    EXPECT_FALSE(json::from_str<models::OrderBookSnapshot>(R"([])"));
    EXPECT_FALSE(json::from_str<models::Level>(R"({"price":1.5,"amount_decimal":"1"})"));
    EXPECT_FALSE(json::from_str<models::Level>(R"({"price":"1","amount_decimal":"1","action":"remove"})"));
}

TEST(ParadigmModels, StrategiesBecomeSymbolInformationAndLeglessOnesAreLeftOut) {
    KN_LOAD_FIXTURE(first, "paradigm/strategies.page-1.response.json");
    KN_LOAD_FIXTURE(second, "paradigm/strategies.page-2.response.json");
    // The list is taken by value because the parse result is a temporary that dies at the end of
    // this statement; a reference into it would dangle.
    auto strategies = json::from_str<models::Strategies>(*first)->results;
    const auto last_page = json::from_str<models::Strategies>(*second);
    ASSERT_TRUE(last_page);
    strategies.insert(strategies.end(), last_page->results.begin(), last_page->results.end());

    // Three strategies' worth of input is not an error when one has no legs: the table overload
    // skips it and keeps the rest.
    const auto table = models::to_unified_symbol_info(strategies, paradigm);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.count("LEGLESS"), 0u);
    const UnifiedSymbolInfo& btc = table.at("BTC-FS-27DEC24_PERP");
    EXPECT_EQ(btc.symbol, CurrencyPair("BTC", "USD"));  // the first leg's
    // Precision is the count of decimals in the step: 0.25 has two, and 0.5 on the next line has
    // one.
    EXPECT_EQ(btc.price_precision, 2);                  // tick 0.25
    EXPECT_EQ(btc.quantity_precision, 1);               // order size 0.5
    EXPECT_EQ(btc.tick_size, 0.25);
    // Minimum quantity and quantity precision come from different fields: the block size of 100000
    // here, the order size of 0.5 above.
    EXPECT_EQ(btc.min_qty, 100000);  // the block size
    EXPECT_EQ(btc.min_amount, 1.0);
    // With no upper limit to report, the largest double stands in, so a plain "quantity above
    // maximum" test does not trip.
    EXPECT_EQ(btc.max_qty, std::numeric_limits<double>::max());
    EXPECT_EQ(btc.exchange, paradigm);
    // The single-strategy overload reports the missing legs as an error, where the table overload
    // drops the entry quietly. LEGLESS is the last strategy of the second page.
    EXPECT_EQ(models::to_unified_symbol_info(strategies.back(), paradigm).error().message(),
              "Strategy LEGLESS has no legs");

    // Duplicate names: a copy of the first strategy with tick 0.5 is appended after the original
    // with 0.25, and the later entry wins.
    strategies.push_back(strategies.front());
    strategies.back().min_tick_size = 0.5;
    EXPECT_EQ(models::to_unified_symbol_info(strategies, paradigm).at("BTC-FS-27DEC24_PERP").tick_size, 0.5);
}

TEST(ParadigmModels, OrderAnswersTakeTheirUnifiedFieldsFromTheRequest) {
    KN_LOAD_FIXTURE(placed, "paradigm/order.response.json");
    const auto answer = *json::from_str<models::CreateOrderResult>(*placed);
    OrderRequest request;
    // Request values are chosen to contradict the answer, so a conversion reading the wrong source
    // shows up at once.
    request.side = OrderSide::Sell;  // the answer says BUY
    request.order_type = OrderType::market();
    request.time_in_force = TimeInForce::IOC;
    request.quantity = 7;
    request.price = 0;
    request.reduce_only = true;
    auto order = models::to_unified_order(answer, request, paradigm);
    EXPECT_EQ(order.exchange_order_id.value, "O1");
    // Without a client id in the request, the unified id is empty; once the request names one, it
    // is carried over.
    EXPECT_EQ(order.client_order_id.value, "");
    EXPECT_EQ(order.side, OrderSide::Sell);
    EXPECT_EQ(order.order_type, OrderType::market());
    EXPECT_EQ(order.time_in_force, TimeInForce::IOC);
    EXPECT_EQ(order.quantity, 7);
    EXPECT_EQ(order.is_reduce_only, true);
    EXPECT_EQ(order.symbol, std::nullopt);
    request.client_order_id = ClientOrderId("mine");
    EXPECT_EQ(models::to_unified_order(answer, request, paradigm).client_order_id.value, "mine");

    KN_LOAD_FIXTURE(replaced, "paradigm/replace.response.json");
    ReplaceOrderRequest replace;
    replace.time_in_force = TimeInForce::IOC;
    replace.order_type = OrderType::limit();
    replace.price = 99.5;
    auto replaced_order =
        models::to_unified_order(*json::from_str<models::ReplaceOrderResult>(*replaced), replace, paradigm);
    EXPECT_EQ(replaced_order.client_order_id.value, "replaced-1");  // the label
    // The replace request sets both time in force and order type, but the conversion leaves them
    // unset, so callers can't rely on getting them back.
    EXPECT_EQ(replaced_order.time_in_force, std::nullopt);
    EXPECT_EQ(replaced_order.order_type, std::nullopt);
    EXPECT_EQ(replaced_order.price, 99.5);

    // Cancelling takes no request, so only identifiers can be filled, and price stays unset
    // instead of becoming zero.
    auto cancelled = models::to_unified_order(models::CancelOrderResult{"O9", ""}, paradigm);
    EXPECT_EQ(cancelled.exchange_order_id.value, "O9");
    EXPECT_EQ(cancelled.price, std::nullopt);
}

}  // namespace
}  // namespace models_models_test
