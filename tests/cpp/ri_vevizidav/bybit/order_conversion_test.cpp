// Bybit order answers as unified orders: fields taken from the answer or the request, option instrument names,
// order queries by category, and batch entries judged by their own outcome.

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/option_symbol.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "support/fixtures.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::models {
namespace order_conversion_test {
namespace {

namespace json = platform::json;
using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::ExtraParams;
using zq_core::domain::OrderRequest;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::TimeInForce;

// Turns Bybit answers, built in memory or read from fixtures, into unified orders through
// to_unified_order and to_unified_orders, and compares the resulting fields. Place and amend
// answers carry just ids, so the request supplies the other fields; a cancel answer has no
// request, and a query entry brings its own data. The single-order forms give one order. The list
// form for queries fails or succeeds as a whole, while the batch form gives a separate success or
// error for each entry.
OrderRequest order_request(CurrencyPair pair, std::optional<ExtraParams> extra = std::nullopt) {
    OrderRequest request;
    request.currency_pair = std::move(pair);
    request.side = OrderSide::Sell;
    request.order_type = OrderType::limit();
    request.time_in_force = TimeInForce::IOC;
    request.quantity = 0.5;
    request.price = 40000.0;
    request.reduce_only = true;
    // Differs from the link ids passed to placed(), so a check on client_order_id shows whether
    // the answer or the request was the source.
    request.client_order_id = zq_core::domain::ClientOrderId("request-id");
    request.extra_params = std::move(extra);
    return request;
}

// Fills in the result alone; the other members of the response keep their defaults. Tests that
// look at nothing but the symbol pass an empty link.
Response<CreateOrderResult> placed(std::string id, std::string link) {
    Response<CreateOrderResult> response;
    response.result = CreateOrderResult{std::move(id), std::move(link)};
    return response;
}

TEST(BybitOrderConversion, PlaceAmendCancel) {
    const auto order = to_unified_order(placed("1", "ex-link"), order_request({"BTC", "USDT"}), exchanges::BybitLinear);
    EXPECT_EQ(order.exchange_order_id.value, "1");
    EXPECT_EQ(order.client_order_id.value, "ex-link");  // the exchange's, not the request's
    EXPECT_EQ(order.symbol, "BTC/USDT");
    EXPECT_EQ(order.time_in_force, TimeInForce::IOC);
    EXPECT_EQ(order.side, OrderSide::Sell);
    EXPECT_EQ(order.order_type, OrderType::limit());
    EXPECT_EQ(order.price, 40000.0);
    EXPECT_EQ(order.quantity, 0.5);
    EXPECT_EQ(order.is_reduce_only, true);
    EXPECT_EQ(order.exchange, exchanges::BybitLinear);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(order.orig, (CreateOrderResult{"1", "ex-link"}));

    // Option parameters do not by themselves produce an option name: with BybitSpot the symbol
    // stays "BTC/USDT". It is the exchange argument that selects the instrument form.
    const ExtraParams option_params{{"option_price", "40000"}, {"option_type", "call"}};
    // An empty second coin gives the first coin alone, with no trailing slash.
    EXPECT_EQ(to_unified_order(placed("1", ""), order_request({"BTC", ""}), exchanges::BybitLinear).symbol, "BTC");
    EXPECT_EQ(
        to_unified_order(placed("1", ""), order_request({"BTC", "USDT"}, option_params), exchanges::BybitSpot).symbol,
        "BTC/USDT");

    ReplaceOrderRequest amend;
    amend.currency_pair = {"ETH", "USDT"};
    amend.side = OrderSide::Buy;
    amend.quantity = 2.0;
    amend.price = 1500.5;
    // Type and time in force are set here so that the nullopt checks below prove they are left out
    // of the amended order, unlike side, price and quantity, which are taken from the request.
    amend.order_type = OrderType::market();
    amend.time_in_force = TimeInForce::FOK;
    Response<ReplaceOrderResult> amended;
    amended.result = {"2", "l"};
    const auto replaced = to_unified_order(amended, amend, exchanges::BybitLinear);
    EXPECT_EQ(replaced.symbol, "ETH/USDT");
    EXPECT_EQ(replaced.side, OrderSide::Buy);
    EXPECT_EQ(replaced.price, 1500.5);
    EXPECT_EQ(replaced.quantity, 2.0);
    EXPECT_EQ(replaced.time_in_force, std::nullopt);
    EXPECT_EQ(replaced.order_type, std::nullopt);

    Response<CancelOrderResult> cancelled;
    cancelled.result = {"3", "c"};
    // There is no request to draw on, so side, price and the reduce-only flag must stay unset. A
    // default such as 0 or false would read as a fact about the order.
    const auto cancel = to_unified_order(cancelled, exchanges::BybitInverse);
    EXPECT_EQ(cancel.exchange_order_id.value, "3");
    EXPECT_EQ(cancel.exchange, exchanges::BybitInverse);
    EXPECT_EQ(cancel.symbol, std::nullopt);
    EXPECT_EQ(cancel.side, std::nullopt);
    EXPECT_EQ(cancel.price, std::nullopt);
    EXPECT_EQ(cancel.is_reduce_only, std::nullopt);
}

// The name is coin, day, strike and type joined by dashes. A part that is missing or does not read
// leaves its place empty but keeps its dash, so "BTC---C" still shows that the type is known and
// the day and strike are not.
TEST(BybitOrderConversion, OptionInstrumentNames) {
    // 2024-01-05 and 2023-12-29, UTC.
    const std::string jan5 = "1704412800000";
    // Milliseconds since the epoch: this is 19720 days and 8 hours, and the hours do not show in
    // the name. The January value is exactly 19727 days, midnight UTC, so a conversion in a time
    // zone west of UTC would give 4JAN24 and fail.
    const std::string dec29 = "1703836800000";
    struct Case {
        std::optional<ExtraParams> params;
        std::string symbol;
    };
    // The type becomes one capital letter whether given as "call", "Put" or "C", and a one-digit
    // day is not padded: "5JAN24". The pair's second coin, USDT, appears in none of the names.
    const Case cases[] = {
        {std::nullopt, "BTC---"},
        {ExtraParams{{"option_price", "40000"}}, "BTC--40000-"},
        {ExtraParams{{"option_price", "40000"}, {"option_delivery_date", dec29}, {"option_type", "call"}},
         "BTC-29DEC23-40000-C"},
        {ExtraParams{{"option_price", "40000"}, {"option_delivery_date", jan5}, {"option_type", "Put"}},
         "BTC-5JAN24-40000-P"},
        {ExtraParams{{"option_delivery_date", "not a time"}, {"option_type", "C"}}, "BTC---C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            to_unified_order(placed("1", ""), order_request({"BTC", "USDT"}, c.params), exchanges::BybitOption).symbol,
            c.symbol);
    }
}

// The second entry starts as a copy of the first, so both share symbol, side, price and a time in
// force of GTC. They differ in id and order type, and the second alone has fill figures, which
// lets the tests tell absent fills from reported ones.
GetOrderResult query_result() {
    GetOrderData first;
    first.order_id = "a";
    first.order_link_id = "la";
    first.symbol = "BTCUSDT";
    first.price = 100.0;
    first.qty = 2.0;
    first.side = OrderSide::Sell;
    first.time_in_force = TimeInForce::GTC;
    first.order_type = OrderType::block_trade_limit();
    first.reduce_only = true;
    GetOrderData second = first;
    second.order_id = "b";
    second.order_type = OrderType::market();
    second.cum_exec_qty = 0.004;
    second.cum_exec_value = 104.0;
    second.avg_price = 26000.0;
    return GetOrderResult{"cursor", "linear", {first, second}};
}

TEST(BybitOrderConversion, OrderQueries) {
    const GetOrderResult result = query_result();
    // The single form takes the first entry of the list, here "a", and ignores the second.
    const auto one = to_unified_order(result);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->exchange_order_id.value, "a");
    EXPECT_EQ(one->time_in_force, TimeInForce::PostOnly);  // a block-trade limit order
    EXPECT_EQ(one->symbol, "BTCUSDT");
    EXPECT_EQ(one->exchange, exchanges::BybitLinear);
    // Each order keeps the answer as it told that order: its own entry.
    EXPECT_EQ(one->orig, (GetOrderResult{"cursor", "linear", {result.list.front()}}));

    const auto all = to_unified_orders(result);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    // The same entry came out as PostOnly from the single form above; the list form keeps the GTC
    // that the entry states.
    EXPECT_EQ((*all)[0].time_in_force, TimeInForce::GTC);
    EXPECT_EQ((*all)[1].exchange_order_id.value, "b");
    EXPECT_EQ((*all)[1].order_type, OrderType::market());
    EXPECT_EQ((*all)[1].orig, (GetOrderResult{"cursor", "linear", {result.list.back()}}));
    // What an open order has filled already: a run that starts meanwhile counts only what fills after.
    EXPECT_EQ((*all)[1].filled_quantity, 0.004);
    EXPECT_EQ((*all)[1].filled_value, 104.0);
    EXPECT_EQ((*all)[1].average_price, 26000.0);
    // Fill figures absent from the entry stay unset instead of becoming 0, which would claim that
    // nothing has filled.
    EXPECT_EQ((*all)[0].filled_quantity, std::nullopt);

    for (const auto& [category, exchange] :
         {std::pair{"spot", exchanges::BybitSpot}, std::pair{"inverse", exchanges::BybitInverse},
          std::pair{"option", exchanges::BybitOption}}) {
        EXPECT_EQ(exchange_of_category(category), exchange);
    }
    GetOrderResult unknown = result;
    // The quotes inside the name show that the error message escapes the category text.
    unknown.category = "Spot \"x\"";
    EXPECT_EQ(to_unified_order(unknown).error().message(), R"(Unknown category: "Spot \"x\"")");
    unknown.list.clear();
    // With the list empty and the category unknown, the two forms report different errors: the
    // single form looks for an entry first, the list form checks the category first. With a known
    // category an empty list is an ordinary answer holding no orders.
    EXPECT_EQ(to_unified_order(unknown).error().message(), "Exchange returned an empty result");
    EXPECT_EQ(to_unified_orders(unknown).error().message(), R"(Unknown category: "Spot \"x\"")");
    unknown.category = "linear";
    EXPECT_TRUE(to_unified_orders(unknown)->empty());

    KN_LOAD_FIXTURE(body, "bybit/v5/order/realtime.response.json");
    const auto read = json::from_str<Response<GetOrderResult>>(*body);
    ASSERT_TRUE(read);
    const auto fixture = to_unified_orders(read->result);
    ASSERT_TRUE(fixture);
    ASSERT_EQ(fixture->size(), 1u);
    EXPECT_EQ((*fixture)[0].price, 1600.0);
    EXPECT_EQ((*fixture)[0].quantity, 0.1);
    EXPECT_EQ((*fixture)[0].filled_quantity, 0.0);
    EXPECT_EQ((*fixture)[0].filled_value, 0.0);
    EXPECT_EQ((*fixture)[0].status, zq_core::domain::OrderStatus::Created);
    // The statuses of an order that ended, as an order asked by its id reports them.
    using S = zq_core::domain::OrderStatus;
    for (const auto& [text, status] : {std::pair{"Filled", S::Filled}, std::pair{"Cancelled", S::Cancelled},
                                       std::pair{"PartiallyFilledCanceled", S::PartiallyFilledCancelled},
                                       std::pair{"Rejected", S::Rejected}, std::pair{"Deactivated", S::Deactivated}}) {
        // A fresh copy of the parsed fixture for each status, so the status text is the one thing
        // that varies. Bybit's "PartiallyFilledCanceled" is spelled with one "l", unlike the
        // enumerator it maps to.
        GetOrderResult ended = read->result;
        ended.list[0].order_status = text;
        EXPECT_EQ((*to_unified_orders(ended))[0].status, status) << text;
    }
    // A spot market buy's "qty" is an amount of USDT: its quantity is in the base coin, what it bought once it has
    // ended, until then that and what the rest of the amount buys at its average price; 0 while nothing says.
    struct Spot {
        const char* status;
        double filled, value, average, quantity;
    };
    // The amount is 100 in each case. Partly filled: 50 is spent, the other 50 at 25000 buys
    // 0.002, and with the 0.002 already bought that makes 0.004. Filled: 99.4 was spent, and the
    // 0.6 left over adds nothing to 0.0039. New: an average price of 0 must not be divided by.
    // EXPECT_EQ compares doubles exactly, so other numbers here may need a tolerance.
    for (const auto& [status, filled, value, average, quantity] :
         {Spot{"Filled", 0.0039, 99.4, 25487.18, 0.0039}, Spot{"PartiallyFilled", 0.002, 50, 25000, 0.004},
          Spot{"New", 0, 0, 0, 0}}) {
        GetOrderResult spot = read->result;
        // The fixture's category is replaced because an amount in "qty" is peculiar to spot market
        // buys; side and type below complete that condition.
        spot.category = "spot";
        GetOrderData& entry = spot.list[0];
        entry.side = OrderSide::Buy;
        entry.order_type = OrderType::market();
        entry.qty = 100;
        entry.price = 0;
        entry.order_status = status;
        entry.cum_exec_qty = filled;
        entry.cum_exec_value = value;
        entry.avg_price = average;
        // With this cleared and the price at 0, the New entry holds no price from which a quantity
        // could be worked out.
        entry.last_price_on_created.reset();
        EXPECT_EQ((*to_unified_orders(spot))[0].quantity, quantity) << status;
        // Placed with "marketUnit" "baseCoin", its "qty" is its quantity.
        entry.market_unit = "baseCoin";
        // Now the fills play no part: the quantity is 0.004 even for the Filled case, which bought
        // 0.0039, and for the New case, which bought nothing.
        entry.qty = 0.004;
        EXPECT_EQ((*to_unified_orders(spot))[0].quantity, 0.004) << status;
    }
}

TEST(BybitOrderConversion, BatchEntriesCarryTheirOwnOutcome) {
    KN_LOAD_FIXTURE(cancel_body, "bybit/v5/order/cancel-batch.response.json");
    const auto cancel = json::from_str<Response<CancelBatchOrderInfo>>(*cancel_body);
    ASSERT_TRUE(cancel);
    // Outcomes are matched to entries by position, and the returned list has one element per
    // entry, failed ones included. Callers can therefore pair each element with what they sent.
    const auto outcomes = to_unified_orders(*cancel, exchanges::BybitSpot);
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_TRUE(outcomes[0]);
    EXPECT_EQ(outcomes[0]->exchange_order_id.value, "1666800494330512128");
    EXPECT_EQ(outcomes[0]->symbol, "BTCUSDT");
    EXPECT_EQ(outcomes[0]->exchange, exchanges::BybitSpot);
    EXPECT_EQ(outcomes[0]->side, std::nullopt);
    EXPECT_EQ(outcomes[0]->orig, cancel->result.list[0]);
    // "Order does not exist." is not a cancelled order.
    ASSERT_FALSE(outcomes[1]);
    EXPECT_EQ(outcomes[1].error().kind(), ExchangeErrorKind::OrderNotFound);
    EXPECT_EQ(outcomes[1].error().message, "Order does not exist.");
    EXPECT_EQ(outcomes[1].error().code, 170213);

    KN_LOAD_FIXTURE(create_body, "bybit/v5/order/create-batch.response.json");
    const auto created = json::from_str<Response<CreateBatchOrderInfo>>(*create_body);
    ASSERT_TRUE(created);
    const auto placed = to_unified_orders(*created, exchanges::BybitLinear);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_TRUE(placed[0] && placed[1]);
    EXPECT_EQ(placed[1]->client_order_id.value, "spot-atom-03");

    // Codes are classified as a reply's are; an entry whose outcome the answer does not state (a code that does not
    // read, past the reported outcomes, or without any) is no success, nor a refusal: the order may or may not have
    // been amended.
    Response<ReplaceBatchOrderInfo> amended;
    // Four entries against the three outcomes below, so the last entry has none at its position.
    amended.result.list = {
        {"1", "a", "linear", "X"}, {"2", "b", "linear", "X"}, {"3", "c", "linear", "X"}, {"4", "d", "linear", "X"}};
    // A code may be a number or a string: 110007 is a refusal and "0" a success. The boolean does
    // not read as a code, so the third entry's outcome counts as unstated.
    auto ext = json::from_str<json::Value>(
        R"({"list":[{"code":110007,"msg":"no money"},{"code":"0","msg":"OK"},{"code":true,"msg":"?"}]})");
    ASSERT_TRUE(ext);
    amended.ret_ext_info["list"] = *ext->find("list");
    const auto replaced = to_unified_orders(amended, exchanges::BybitLinear);
    ASSERT_EQ(replaced.size(), 4u);
    ASSERT_FALSE(replaced[0]);
    EXPECT_EQ(replaced[0].error().kind(), ExchangeErrorKind::InsufficientFunds);
    EXPECT_TRUE(replaced[1]);
    ASSERT_FALSE(replaced[2]);
    EXPECT_EQ(replaced[2].error().kind(), ExchangeErrorKind::ParsingError);
    // The message counts entries from 1, so index 2 is reported as entry 3.
    EXPECT_EQ(replaced[2].error().message, "Unable to parse order: retExtInfo states no outcome for entry 3");
    ASSERT_FALSE(replaced[3]);
    EXPECT_EQ(replaced[3].error().kind(), ExchangeErrorKind::ParsingError);
    EXPECT_EQ(replaced[3].error().message, "Unable to parse order: retExtInfo states no outcome for entry 4");

    // Without the outcome list, none of the four entries may pass as a success, although each
    // still carries its ids.
    amended.ret_ext_info.clear();
    for (const auto& outcome : to_unified_orders(amended, exchanges::BybitLinear)) {
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().kind(), ExchangeErrorKind::ParsingError);
    }
    // With no entries there is nothing to judge, so the absent outcomes cause no error.
    EXPECT_TRUE(to_unified_orders(Response<CreateBatchOrderInfo>{}, exchanges::BybitLinear).empty());
}

}  // namespace
}  // namespace order_conversion_test
}  // namespace ri_vevizidav::bybit::models
