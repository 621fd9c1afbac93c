// KuCoin's spot and spot-margin records on the recorded bodies: what each reads, what it leaves absent, and the
// unified forms. What each record requires: required_members_test.cpp.

#include <gtest/gtest.h>

#include <optional>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/unified_order.h"

namespace models_records_test {
namespace {

namespace json = platform::json;
using namespace ri_vevizidav::kucoin::models;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::OrderSide;
using zq_core::domain::TimeInForce;

// Reports the parse error with its text, then hands back an empty T so that the test can go on. A
// bad body therefore also shows up in later expectations, and sizes are asserted before elements
// are used.
template <class T>
T read(std::string_view text) {
    auto value = json::from_str<T>(text);
    EXPECT_TRUE(value) << value.error().display();
    return value ? std::move(*value) : T{};
}

TEST(KucoinRecords, SymbolsConvertWithTheBaseIncrementAsQuantityStep) {
    KN_LOAD_FIXTURE(text, "kucoin/spot/market/symbols.response.json");
    const SymbolList list = read<SymbolList>(*text);
    ASSERT_EQ(list.result.size(), 1u);
    EXPECT_EQ(list.result[0].min_funds, "0.1");
    // The records don't say which market they are for; the caller does, and the same conversion
    // serves spot and spot margin.
    const SymbolInfoMap unified = to_unified_symbol_info(list.result, exchanges::KucoinSpotMargin);
    const auto& btc = unified.at("BTC-USDT");
    EXPECT_EQ(btc.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(btc.quantity_precision, 8);  // "baseIncrement" 0.00000001, not "baseMinSize" 0.00001
    // Precision counts the decimals of the increment: a tick of 0.1 gives 1.
    EXPECT_EQ(btc.price_precision, 1);
    EXPECT_DOUBLE_EQ(btc.tick_size, 0.1);
    EXPECT_DOUBLE_EQ(btc.min_qty, 0.00001);
    EXPECT_DOUBLE_EQ(btc.max_qty, 10000000000.0);
    EXPECT_DOUBLE_EQ(btc.min_amount, 0.1);
    EXPECT_EQ(btc.exchange, exchanges::KucoinSpotMargin);

    // Snake-case keys, numbers as numbers; fields the rules are not made of left out read as absent.
    const auto sparse = read<SymbolList>(
        R"({"code":"200000","data":[{"symbol":"ETH-USDT","base_currency":"ETH","quoteCurrency":"USDT",)"
        R"("baseIncrement":0.0001,"priceIncrement":"1","baseMinSize":"0.001","baseMaxSize":1000,)"
        R"("quoteMinSize":"1","quoteMaxSize":"99999","minFunds":null}]})");
    // Taken by value, because the map is a temporary that ends with this statement; a reference
    // into it would dangle. Above, the map has a name, so a reference is fine.
    const auto eth = to_unified_symbol_info(sparse.result, exchanges::KucoinSpot).at("ETH-USDT");
    // The increment came as the bare number 0.0001 and still gives 4 decimals, as a text would.
    EXPECT_EQ(eth.quantity_precision, 4);
    // A whole-number increment, "1", has no decimals, so the precision is 0.
    EXPECT_EQ(eth.price_precision, 0);
    EXPECT_DOUBLE_EQ(eth.max_qty, 1000);
    // An explicit null leaves this optional field without a value, while fee_currency, a plain
    // text that was left out altogether, reads as empty.
    EXPECT_EQ(sparse.result[0].min_funds, std::nullopt);
    EXPECT_EQ(sparse.result[0].fee_currency, "");
}

TEST(KucoinRecords, OpenOrdersReadKucoinsNullsAndUnknownTimesInForce) {
    KN_LOAD_FIXTURE(page_text, "kucoin/classic/orders-page.response.json");
    // This answer wraps its orders in a page with totals; the high-frequency list further down is
    // a bare array, hence the two record types for the result.
    const auto page = read<Response<GetOrderResultData>>(*page_text);
    EXPECT_EQ(page.result.total_page, 1u);
    ASSERT_EQ(page.result.items.size(), 1u);
    const auto order = to_unified_order(page.result.items[0], exchanges::KucoinSpot);
    EXPECT_EQ(order.exchange_order_id.value, "5c35c02703aa673ceec2a168");
    // The symbol stays in KuCoin's own spelling here, unlike in the symbol rules, which carry a
    // CurrencyPair.
    EXPECT_EQ(order.symbol, "BTC-USDT");
    EXPECT_EQ(order.side, OrderSide::Buy);
    EXPECT_EQ(order.time_in_force, TimeInForce::GTC);
    EXPECT_EQ(order.price, 10.0);
    EXPECT_EQ(order.quantity, 2.0);
    EXPECT_EQ(order.filled_quantity, 2.0);  // "dealSize", for "dealFunds"
    // A total, not a price: 0.166 for a filled 2.0 is 0.083 a unit, against a limit price of 10.
    EXPECT_EQ(order.filled_value, 0.166);

    // The recorded high-frequency list: "stp" null, "active" for "isActive".
    KN_LOAD_FIXTURE(list_text, "kucoin/spot/order/open-orders.response.json");
    const auto items = read<Response<std::vector<GetOrderResult>>>(*list_text);
    ASSERT_EQ(items.result.size(), 1u);
    // A null for a plain text field reads as empty text instead of failing the whole list.
    EXPECT_EQ(items.result[0].stp, "");
    EXPECT_TRUE(items.result[0].is_active);
    EXPECT_EQ(items.result[0].client_order_id, "5c52e11203aa677f33e493fb");

    // A minimal order: no fill fields at all and a null client id, to show which gaps an order may
    // have and still be read and converted.
    const auto gtt = read<GetOrderResult>(R"({"id":"1","symbol":"BTC-USDT","type":"limit","side":"sell",)"
                                          R"("price":"1","size":"2","timeInForce":"GTT","clientOid":null})");
    // A time in force the unified form has no name for becomes UNKNOWN; the order is kept, not
    // rejected.
    EXPECT_EQ(to_unified_order(gtt, exchanges::KucoinSpot).time_in_force, TimeInForce::UNKNOWN);
    EXPECT_EQ(to_unified_order(gtt, exchanges::KucoinSpot).client_order_id.value, "");
    // Absent differs from zero: an order with no "dealSize" has an unstated fill, which must not
    // pass for "nothing filled".
    EXPECT_EQ(to_unified_order(gtt, exchanges::KucoinSpot).filled_quantity, std::nullopt);  // left out: none
    EXPECT_EQ(to_unified_order(gtt, exchanges::KucoinSpot).filled_value, std::nullopt);
}

TEST(KucoinRecords, BatchEntriesAreJudgedOneByOne) {
    // An entry that says neither placed with its id nor refused may have been placed.
    for (const char* text : {R"({"clientOid":"b9"})", R"({"clientOid":"b9","status":"success","id":""})"}) {
        // Both entries run through the same expectations, so the trace is what tells which one
        // failed.
        SCOPED_TRACE(text);
        auto unstated = to_batch_outcome(read<CreateBatchOrderResult>(text), exchanges::KucoinSpot);
        ASSERT_FALSE(unstated);
        // Neither a bare client id nor "success" with an empty id proves a placement, and neither
        // proves a refusal. The kind keeps that doubt: a caller that took it for a refusal and
        // sent the order again could place it twice.
        EXPECT_EQ(unstated.error().kind(), ExchangeErrorKind::MaybeSent);
        // rfind from position 0 can match only at the very start, so this is a prefix test. The
        // client id in the message tells which order of the batch is meant.
        EXPECT_EQ(unstated.error().message.rfind("Order with client order id \"b9\": ", 0), 0u)
            << unstated.error().message;
    }
    // Both recorded batch answers hold a placed order followed by a refused one, and one record
    // type has to read both.
    for (const char* file :
         {"kucoin/classic/orders-multi.response.json", "kucoin/spot/order/batch-add.response.json"}) {
        SCOPED_TRACE(file);
        KN_LOAD_FIXTURE(text, file);
        auto answer = read<Response<std::vector<CreateBatchOrderResult>>>(*text);
        ASSERT_EQ(answer.result.size(), 2u);
        auto placed = to_batch_outcome(answer.result[0], exchanges::KucoinSpot);
        ASSERT_TRUE(placed);
        EXPECT_FALSE(placed->exchange_order_id.value.empty());
        EXPECT_FALSE(placed->client_order_id.value.empty());
        // Each entry gets its own outcome, so the refused second order leaves the result of the
        // first untouched.
        auto refused = to_batch_outcome(answer.result[1], exchanges::KucoinSpot);
        ASSERT_FALSE(refused);
        // Here KuCoin states the refusal, so the error is definite, unlike the MaybeSent above.
        EXPECT_EQ(refused.error().kind(), ExchangeErrorKind::InvalidOrder);
        EXPECT_FALSE(refused.error().message.empty());
    }
}

TEST(KucoinRecords, PlacementCancellationBalanceAndBookAnswers) {
    KN_LOAD_FIXTURE(margin_text, "kucoin/margin/order/add.response.json");
    const auto margin = read<Response<CreateOrderResult>>(*margin_text);
    EXPECT_EQ(margin.result.order_id, "671663e02188630007e21c9c");
    EXPECT_EQ(margin.result.borrow_size, 10.2);
    // The comparison is on the exact text, so member names and their order count. borrow_size
    // compares as the number 10.2 above but is written back as the text "10.2".
    EXPECT_EQ(
        json::to_string(margin.result),
        R"({"order_id":"671663e02188630007e21c9c","borrow_size":"10.2","loan_apply_id":"600656d9a33ac90009de4f6f"})");

    KN_LOAD_FIXTURE(by_id, "kucoin/classic/cancel-by-order-id.response.json");
    // The ids come as a list even when a single order was cancelled.
    EXPECT_EQ(read<Response<CancelledOrderIds>>(*by_id).result.order_id,
              std::vector<std::string>{"5bd6e9286d99522a52e458de"});
    KN_LOAD_FIXTURE(by_client, "kucoin/classic/cancel-by-client-oid.response.json");
    const auto client = read<Response<ClientOrderIdCancelOrderResult>>(*by_client).result;
    // A cancel by client id answers with one exchange id, not a list, and repeats the client id.
    EXPECT_EQ(client.order_id, "5f311183c9b6d539dc614db3");
    EXPECT_EQ(client.client_order_id, "6d539dc614db3");

    KN_LOAD_FIXTURE(accounts, "kucoin/account/accounts-spot.response.json");
    // One unified balance comes out for each account record, labelled with the exchange passed in.
    const auto balances =
        to_unified_balance(read<Resp<std::vector<GetBalanceResult>>>(*accounts).result, exchanges::KucoinSpot);
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].coin, "USDT");
    EXPECT_DOUBLE_EQ(balances[0].wallet_balance, 26.66759503);
    // These spot accounts yield no margin figure, so the field is absent, not 0.
    EXPECT_EQ(balances[0].initial_margin, std::nullopt);

    KN_LOAD_FIXTURE(book_text, "kucoin/classic/orderbook-level2.response.json");
    // The pair and the exchange on the unified book are supplied by the caller, along with the
    // snapshot.
    const auto book = to_unified_order_book(read<Resp<OrderBookSnapshot>>(*book_text).result,
                                            CurrencyPair("BTC", "USDT"), exchanges::KucoinSpot);
    // This id is above 2147483647, the largest signed 32-bit value, so a plain int could not hold
    // it.
    EXPECT_EQ(book.last_update_id, 3262786978u);
    ASSERT_EQ(book.bids.size(), 2u);
    EXPECT_DOUBLE_EQ(book.bids[0].price, 6500.12);
    EXPECT_DOUBLE_EQ(book.asks[0].quantity, 0.57753524);
    // Levels are number texts; a bare number is no level.
    EXPECT_FALSE(json::from_str<Resp<OrderBookSnapshot>>(R"({"code":"200000","data":{"bids":[[1.5,2]]}})"));
}

}  // namespace
}  // namespace models_records_test
