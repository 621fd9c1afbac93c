// Gate.io's spot records on the documented answers, and their unified forms (one family for the spot and
// spot-margin markets, the market's Exchange value given).

#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/gateio/error_handler.h"
#include "ri_vevizidav/gateio/models/account_conversion.h"
#include "ri_vevizidav/gateio/models/spot_conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/unified_order.h"

namespace models_spot_models_test {
namespace {

using namespace ri_vevizidav::gateio::models::spot;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;
using zq_core::domain::TimeInForce;
namespace json = platform::json;

// Only the names are filled in, which is all the order conversions below need: they look the
// record's currency_pair up in this table by the id "BTC_USDT". Precisions and minimums keep the
// record's defaults, so a check on those needs a fuller table. Callers give the same market here
// and to to_unified_order.
zq_core::client::rest::UnifiedSymbolTable btc_table(Exchange exchange) {
    SymbolInfoResult btc;
    btc.id = "BTC_USDT";
    btc.base = "BTC";
    btc.quote = "USDT";
    return to_unified_symbol_table({btc}, exchange);
}

// One record is read once and converted under both markets. Only the exchange value may differ
// between the two results, so every expectation inside the loop holds for spot and spot-margin
// alike.
TEST(GateIoSpotPairs, DocumentedListConvertsPerMarket) {
    KN_LOAD_FIXTURE(text, "gateio/spot/currency-pairs.response.json");
    const auto list = json::from_str<SymbolInfoList>(*text);
    ASSERT_TRUE(list) << list.error().display();
    // The size is asserted, not just expected, because front() on an empty list is undefined.
    ASSERT_EQ(list->size(), 1u);
    const SymbolInfoResult& eth = list->front();
    EXPECT_EQ(eth.id, "ETH_USDT");
    EXPECT_EQ(eth.min_base_amount, 0.001);
    EXPECT_EQ(eth.min_quote_amount, 1.0);
    EXPECT_EQ(eth.amount_precision, 3u);
    EXPECT_EQ(eth.precision, 6u);
    EXPECT_EQ(eth.trade_status, "tradable");
    for (const Exchange exchange : {exchanges::GateIoSpot, exchanges::GateIoSpotMargin}) {
        const auto info = to_unified_symbol_info(eth, exchange);
        EXPECT_EQ(info.symbol, CurrencyPair("ETH", "USDT"));
        EXPECT_EQ(info.quantity_precision, 3);
        EXPECT_EQ(info.price_precision, 6);
        // The tick is worked out from the price precision: 6 decimals give 10^-6 = 0.000001. It is
        // compared with DOUBLE_EQ since a computed power of ten may differ from the literal in its
        // last bits, while the minimums are read values and compare exactly.
        EXPECT_DOUBLE_EQ(info.tick_size, 0.000001);
        EXPECT_EQ(info.min_qty, 0.001);
        EXPECT_EQ(info.min_amount, 1.0);
        // The largest double stands for no upper bound, so a finite quantity never exceeds it.
        EXPECT_EQ(info.max_qty, std::numeric_limits<double>::max());
        EXPECT_EQ(info.exchange, exchange);
    }
    // Absent minimums: no minimum quantity, a minimum amount of 1; the amounts as texts, "" and "UNKNOWN".
    const auto bare = json::from_str<SymbolInfoResult>(
        R"({"id":"X_Y","base":"A","quote":"B","min_base_amount":"","min_quote_amount":"UNKNOWN",)"
        R"("amount_precision":2,"precision":0})");
    ASSERT_TRUE(bare) << bare.error().display();
    const auto table = to_unified_symbol_table({*bare}, exchanges::GateIoSpot);
    // The table's key is built from base and quote, not taken from the record's id: the id here is
    // "X_Y" and the entry is found under "A_B". With real pairs such as ETH_USDT the two agree, so
    // only a record like this one tells them apart.
    ASSERT_TRUE(table.contains("A_B"));
    EXPECT_EQ(table.at("A_B").min_qty, 0.0);
    EXPECT_EQ(table.at("A_B").min_amount, 1.0);
    // Precision 0 means whole prices: 10^0 = 1, not a tick of 0.
    EXPECT_EQ(table.at("A_B").tick_size, 1.0);
    // An object where a list is expected is an error; it does not read as an empty list.
    EXPECT_FALSE(json::from_str<SymbolInfoList>("{}"));
}

// Every documented order answer reads, also without the fees (the RESULT answer) or the millisecond times (the
// open-order list); the written record keeps "order_type" and amounts as texts.
TEST(GateIoSpotOrders, DocumentedAnswersReadAndWrite) {
    KN_LOAD_FIXTURE(full, "gateio/spot/orders.create.full.response.json");
    KN_LOAD_FIXTURE(result, "gateio/spot/orders.create.result.response.json");
    KN_LOAD_FIXTURE(listed, "gateio/spot/orders.list.response.json");
    const auto placed = json::from_str<CreateOrderResult>(*full);
    ASSERT_TRUE(placed) << placed.error().display();
    EXPECT_EQ(placed->id, "1852454420");
    EXPECT_EQ(placed->order_type.kind, OrderTypeKind::Limit);
    EXPECT_EQ(placed->amount, 0.001);
    // The amount is parsed into a number, but the average fill price stays the text Gate.io sent.
    // The order conversion therefore has to cope with it being empty, null or a number in quotes.
    EXPECT_EQ(placed->avg_deal_price, "63469.3");
    const auto bare = json::from_str<CreateOrderResult>(*result);
    ASSERT_TRUE(bare) << bare.error().display();
    // A member the answer leaves out reads as an empty text rather than failing the record.
    EXPECT_EQ(bare->fee, "");
    const auto list = json::from_str<std::vector<GetOrderResult>>(*listed);
    // The message asks for list.error() only when the read failed, as a result that holds a value
    // has no error to show. A list of the wrong size fails with an empty message.
    ASSERT_TRUE(list && list->size() == 1) << (list ? "" : list.error().display());

    const std::string written = json::to_string(*placed);
    EXPECT_NE(written.find(R"("order_type":"Limit")"), std::string::npos) << written;
    // The search text includes both quotes, so it cannot match inside "order_type", where an
    // underscore and not a quote comes before the word.
    EXPECT_EQ(written.find(R"("type")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("amount":"0.001","price":"65000")"), std::string::npos) << written;
    // The written form must read back, and through another of the order records. The reader thus
    // accepts "order_type":"Limit", as written here, as well as Gate.io's own "type":"limit".
    const auto again = json::from_str<CancelOrderResult>(written);
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(again->amount, placed->amount);

    // "type" and "order_type" fill the same member, so a record with both is refused even though
    // their values agree. Neither one silently wins.
    const auto both = json::from_str<CreateOrderResult>(
        R"({"id":"1","currency_pair":"BTC_USDT","type":"limit","order_type":"limit","side":"buy","amount":"1",)"
        R"("price":"1","time_in_force":"gtc"})");
    ASSERT_FALSE(both);
    EXPECT_NE(both.error().message().find("order_type"), std::string::npos);
}

// The unified type is the record's own; a market buy's quantity is its quote amount over the price, or over the
// average fill price when Gate.io writes price 0, never an infinity or NaN. What it has filled: its amount less
// what is left of it (a market buy's quote amount over its average price), for "filled_total".
TEST(GateIoSpotOrders, UnifiedOrders) {
    // One order as Gate.io would send it, then what its unified form must hold. An empty filled
    // means the record does not tell how much was filled, which is different from a known 0.
    struct Row {
        std::string name;
        std::string type;
        std::string side;
        std::string tif;
        std::string amount;
        std::string price;
        std::string fills;  // "left", "filled_total" and "avg_deal_price" members
        OrderTypeKind kind;
        double quantity;
        std::optional<double> filled;
        double value;
        std::optional<double> average;
    };
    // The sums behind the rows: part filled, 0.01 - 0.006 = 0.004; market buy priced, 100 / 20000
    // = 0.005; market buy at 0 and filled, 63.4693 / 63469.3 = 0.001 for both quantity and fill;
    // market sell, whose amount is already in BTC, 0.5 - 0.2 = 0.3. The unfilled market buy has
    // neither a price nor an average to divide by, so its quantity is 0 and its fill unknown.
    const Row rows[] = {
        {"limit ioc", "limit", "sell", "ioc", "0.5", "100", R"("left":"0.5","filled_total":"0",)", OrderTypeKind::Limit,
         0.5, 0.0, 0, std::nullopt},
        {"limit part filled", "limit", "buy", "gtc", "0.01", "26000", R"("left":"0.006","filled_total":"104",)",
         OrderTypeKind::Limit, 0.01, 0.004, 104, std::nullopt},
        {"limit post-only, nothing left said", "limit", "buy", "poc", "2", "10", R"("filled_total":"0",)",
         OrderTypeKind::Limit, 2, std::nullopt, 0, std::nullopt},
        {"market buy priced", "market", "buy", "ioc", "100", "20000", R"("filled_total":"0",)", OrderTypeKind::Market,
         0.005, std::nullopt, 0, std::nullopt},
        {"market buy at 0, filled", "market", "buy", "ioc", "63.4693", "0",
         R"("filled_total":"63.4693","avg_deal_price":"63469.3",)", OrderTypeKind::Market, 0.001, 0.001, 63.4693,
         63469.3},
        {"market buy at 0, unfilled", "market", "buy", "ioc", "100", "0",
         R"("filled_total":"0","avg_deal_price":null,)", OrderTypeKind::Market, 0, std::nullopt, 0, std::nullopt},
        {"market sell", "market", "sell", "ioc", "0.5", "0", R"("left":"0.2","filled_total":"6000",)",
         OrderTypeKind::Market, 0.5, 0.3, 6000, std::nullopt},
    };
    for (const Exchange exchange : {exchanges::GateIoSpot, exchanges::GateIoSpotMargin}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The fills go in the middle of the object, and "type" follows them without a comma of
            // its own. Each row's fills must therefore end in a comma, or the text is no longer
            // valid JSON.
            const std::string text = R"({"id":"7","text":"t-1","currency_pair":"BTC_USDT",)" + row.fills +
                                     R"("type":")" + row.type + R"(","side":")" + row.side + R"(","time_in_force":")" +
                                     row.tif + R"(","amount":")" + row.amount + R"(","price":")" + row.price + R"("})";
            const auto record = json::from_str<GetOrderResult>(text);
            ASSERT_TRUE(record) << record.error().display();
            const auto order = to_unified_order(*record, exchange, btc_table(exchange));
            ASSERT_TRUE(order) << order.error().message();
            EXPECT_EQ(order->order_type->kind, row.kind);
            EXPECT_DOUBLE_EQ(*order->quantity, row.quantity);
            // Both sides must agree on whether a fill is known before either is dereferenced, so
            // this is an assertion that stops the test.
            ASSERT_EQ(order->filled_quantity.has_value(), row.filled.has_value());
            if (row.filled) {
                EXPECT_DOUBLE_EQ(*order->filled_quantity, *row.filled);
            }
            // The filled value is "filled_total" itself and not a computed figure, so it is
            // compared exactly, while the quantities that come from a division or subtraction use
            // DOUBLE_EQ.
            EXPECT_EQ(order->filled_value, row.value);
            EXPECT_EQ(order->average_price, row.average);
            EXPECT_TRUE(std::isfinite(*order->quantity));
            EXPECT_EQ(order->exchange, exchange);
            EXPECT_EQ(order->symbol, "BTC_USDT");
            EXPECT_EQ(order->client_order_id.value, "t-1");
        }
    }
    // The lookup is case-sensitive: the table holds "BTC_USDT", so "btc_usdt" is not found. The
    // error repeats the pair as the record spelled it and names the market that was passed in.
    GetOrderResult unknown;
    unknown.currency_pair = "btc_usdt";
    EXPECT_EQ(to_unified_order(unknown, exchanges::GateIoSpotMargin, btc_table(exchanges::GateIoSpotMargin))
                  .error()
                  .message(),
              "Cannot find symbol info for btc_usdt in exchange gate_io_spot_margin");
}

TEST(GateIoSpotOrders, BatchCancellationEntriesAndTheBook) {
    const auto entries = json::from_str<std::vector<CancelBatchOrderResult>>(
        R"([{"currency_pair":"BTC_USDT","id":"9","succeeded":true,"label":null,"message":null},)"
        R"({"currency_pair":"BTC_USDT","id":"10","succeeded":false,"label":"ORDER_NOT_FOUND","message":"x",)"
        R"("account":"cross_margin"}])");
    ASSERT_TRUE(entries) << entries.error().display();
    EXPECT_EQ((*entries)[0].label, "");
    // Writing fixes the member order, whatever order the input had, and keeps every member: the
    // null label and message and the absent account all come out as "".
    EXPECT_EQ(json::to_string((*entries)[0]),
              R"({"id":"9","succeeded":true,"currency_pair":"BTC_USDT","label":"","message":"","account":""})");
    const auto order = to_unified_order((*entries)[0], exchanges::GateIoSpot, btc_table(exchanges::GateIoSpot));
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->exchange_order_id.value, "9");
    // A cancellation entry carries no text of the client's, so the exchange's id "9" serves as the
    // client order id too.
    EXPECT_EQ(order->client_order_id.value, "9");
    // The entry says nothing of price, quantity or side, and the unified order leaves them unset
    // rather than giving zeros that could pass for real values.
    EXPECT_FALSE(order->price || order->quantity || order->side);
    // Amounts may come as texts, but "succeeded" must be a JSON boolean: the text "true" is
    // refused.
    EXPECT_FALSE(json::from_str<CancelBatchOrderResult>(R"({"id":"9","succeeded":"true","currency_pair":"X"})"));

    KN_LOAD_FIXTURE(text, "gateio/spot/order-book.response.json");
    const auto book = json::from_str<OrderBookSnapshot>(*text);
    ASSERT_TRUE(book) << book.error().display();
    // The pair and the market are given by the caller and are set on the unified book as they
    // stand.
    const auto unified = to_unified_order_book(*book, CurrencyPair("BTC", "USDT"), exchanges::GateIoSpotMargin);
    EXPECT_EQ(unified.last_update_id, 123456u);
    ASSERT_EQ(unified.bids.size(), 2u);
    EXPECT_EQ(unified.bids[0].price, 1.17);
    EXPECT_EQ(unified.bids[0].quantity, 201.863);
    EXPECT_EQ(unified.asks[1].price, 1.53);
    EXPECT_EQ(unified.exchange, exchanges::GateIoSpotMargin);
    // A level is exactly two texts, price then quantity. Bare numbers are refused, and so is a
    // third element.
    EXPECT_FALSE(json::from_str<Level>(R"([0.5, 12])"));
    EXPECT_FALSE(json::from_str<Level>(R"(["0.5","12","1"])"));
}

// The spot label table: its own labels (BALANCE_NOT_ENOUGH, ORDER_CLOSED), exact matching, Unknown otherwise.
TEST(GateIoSpotErrors, LabelsOfTheSpotMarkets) {
    using ri_vevizidav::gateio::market_labels;
    using zq_core::domain::ExchangeErrorKind;
    // The lower-case row shows that labels match by exact case. An unlisted or empty label still
    // yields an error, of kind Unknown, so a refusal is never lost.
    const std::pair<std::string, ExchangeErrorKind> rows[] = {
        {"BALANCE_NOT_ENOUGH", ExchangeErrorKind::InsufficientFunds},
        {"ORDER_CLOSED", ExchangeErrorKind::InvalidOrder},
        {"AMOUNT_TOO_LITTLE", ExchangeErrorKind::InvalidOrder},
        {"NOT_FOUND", ExchangeErrorKind::UnviableParameter},
        {"READ_ONLY", ExchangeErrorKind::Authentication},
        {"balance_not_enough", ExchangeErrorKind::Unknown},
        {"", ExchangeErrorKind::Unknown},
    };
    for (const Exchange exchange : {exchanges::GateIoSpot, exchanges::GateIoSpotMargin}) {
        for (const auto& [label, kind] : rows) {
            const auto error = ri_vevizidav::gateio::error_from_response(
                market_labels(exchange), 400, R"({"label":")" + label + R"(","message":"m","extra":1})");
            // The unlisted "extra" member in the body must not stop it from being read, hence an
            // error is required for every row.
            ASSERT_TRUE(error) << label;
            EXPECT_EQ(error->kind(), kind) << label;
            // The message joins label and text, as in "ORDER_CLOSED: m". With an empty label the
            // text stands alone, without a leading colon.
            EXPECT_EQ(error->message, label.empty() ? "m" : label + ": m");
        }
    }
    // The futures markets keep their own table.
    EXPECT_EQ(ri_vevizidav::gateio::label_kind(market_labels(exchanges::GateIoLinear), "ORDER_CLOSED"),
              ExchangeErrorKind::Unknown);
}

TEST(GateIoSpotAccount, BalancesCarryTheMarket) {
    KN_LOAD_FIXTURE(text, "gateio/unified/accounts.response.json");
    const auto account = json::from_str<ri_vevizidav::gateio::models::MarginAccountBalanceResultResponse>(*text);
    ASSERT_TRUE(account) << account.error().display();
    const auto balances = ri_vevizidav::gateio::models::to_unified_balance(*account, exchanges::GateIoSpotMargin);
    // Without this check an empty result would skip the loop below and pass with nothing compared.
    ASSERT_FALSE(balances.empty());
    for (const auto& balance : balances) {
        EXPECT_EQ(balance.exchange, exchanges::GateIoSpotMargin);
        // The margin balance is the coin's equity in the answer. at() throws for a coin the
        // account does not hold, so a conversion that renamed a coin would fail here as well.
        EXPECT_EQ(balance.margin_balance, account->balances.at(balance.coin).equity);
    }
}

}  // namespace
}  // namespace models_spot_models_test
