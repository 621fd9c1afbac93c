// The spot and spot-margin placement policies side by side: the same request, the entry each market sends (or the
// refusal each gives before sending anything).

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "platform/json/json.h"
#include "ri_vevizidav/okx/rest/market.h"

namespace spot_order_policy_test {
namespace {

using namespace ri_vevizidav::okx;
using namespace zq_core::domain;
namespace json = platform::json;

// Both records share tick size, lot size and maximum, because ETH starts as a copy of BTC; only
// its names and its minimum size change. The lot size is far finer than either minimum, so a
// quantity cut to the minimum size by mistake would show up in the expected entries.
models::spot::InstrumentTable instruments() {
    models::spot::SymbolInfoResult btc;
    btc.instrument_id = "BTC-USDT";
    btc.base_currency = "BTC";
    btc.quote_currency = "USDT";
    btc.tick_size = 0.1;
    btc.lot_size = 0.00000001;
    btc.min_size = 0.0001;
    // The maximum that the out-of-range cases quote. No market maximum is set in this table.
    btc.max_limit_size = 1000000;
    models::spot::SymbolInfoResult eth = btc;
    eth.instrument_id = "ETH-USDT";
    eth.base_currency = "ETH";
    eth.min_size = 0.001;
    return models::spot::instrument_table({btc, eth});
}

// The request that each case starts from. It is valid as it stands: 0.123456 lies between the
// minimum of 0.0001 and the maximum of 1000000, and fits both the lot and the tick size. A case
// therefore needs to change only what it is about, and members it leaves alone, such as the price,
// still hold these values.
OrderRequest limit_buy() {
    OrderRequest r;
    r.currency_pair = CurrencyPair("BTC", "USDT");
    r.side = OrderSide::Buy;
    r.order_type = OrderType::limit();
    r.quantity = 0.123456;
    r.price = 30000.5;
    return r;
}

// The entry as JSON text (members in key order), or the refusal's message.
std::string outcome(const OrderRequest& request, const OrderPolicy& policy) {
    auto entry = order_entry(instruments(), request, policy);
    // The prefix keeps refusals and entries apart in one string, so a case can expect either with
    // the same comparison.
    if (!entry) return "error: " + entry.error().message();
    // The entry is moved out of the local result, which is not used again.
    return json::to_string(json::Value(std::move(*entry)));
}

// One row of the table: change edits a fresh limit_buy request, and spot and margin hold the exact
// text that outcome must return for each policy.
struct Case {
    const char* name;
    std::function<void(OrderRequest&)> change;
    std::string spot;
    std::string margin;
};

TEST(OkxSpotOrderPolicy, SpotAndSpotMarginEntriesSideBySide) {
    // Shared by both markets, as the rule is checked before the quantity is turned into whatever
    // size the market sends: 0.00047 times 2100 is 0.987, below 1.
    const std::string notional =
        "error: The quantity is invalid: 0.00047, in market order the quantity multiply market price must be more "
        "than 1.0";
    // Shared by the two ways an id fails, a character outside letters and digits and a length
    // above 32.
    const std::string bad_id =
        "error: ClientOrderId can only exists a combination of case-sensitive alphanumerics, all numbers, or all "
        "letters of up to 32 characters.";
    // The strings are compared whole, so a member too many is caught just like a missing one.
    // Members stand in key order, and an entry has clOrdId only where its case sets a client order
    // id.
    const Case cases[] = {
        {"limit buy, cut to the lot size (finer than the minimum size)",
         [](OrderRequest& r) { r.client_order_id = ClientOrderId("b15"); },
         R"({"clOrdId":"b15","instId":"BTC-USDT","ordType":"limit","px":"30000.5","side":"buy","sz":"0.123456",)"
         R"("tdMode":"cash"})",
         R"({"ccy":"USDT","clOrdId":"b15","instId":"BTC-USDT","ordType":"limit","px":"30000.5",)"
         R"("quickMgnType":"auto_borrow","side":"buy","sz":"0.123456","tdMode":"cross"})"},
        {"market buy: base quantity, or the quote amount",
         [](OrderRequest& r) {
             // The price is not sent for a market order but still matters. Spot sends the base
             // quantity and says so with tgtCcy, while spot margin sends the quote amount, 0.25
             // times 20000, which is 5000, and names no tgtCcy.
             r.order_type = OrderType::market();
             r.quantity = 0.25;
             r.price = 20000;
         },
         R"({"instId":"BTC-USDT","ordType":"market","side":"buy","sz":"0.25","tdMode":"cash","tgtCcy":"base_ccy"})",
         R"({"ccy":"USDT","instId":"BTC-USDT","ordType":"market","quickMgnType":"auto_borrow","side":"buy",)"
         R"("sz":"5000","tdMode":"cross"})"},
        {"market buy worth exactly 1",
         [](OrderRequest& r) {
             // The boundary of the notional rule: 0.0005 times 2000 is exactly 1, which is
             // accepted, and spot margin then sends that 1 as its size.
             r.order_type = OrderType::market();
             r.quantity = 0.0005;
             r.price = 2000;
         },
         R"({"instId":"BTC-USDT","ordType":"market","side":"buy","sz":"0.0005","tdMode":"cash","tgtCcy":"base_ccy"})",
         R"({"ccy":"USDT","instId":"BTC-USDT","ordType":"market","quickMgnType":"auto_borrow","side":"buy",)"
         R"("sz":"1","tdMode":"cross"})"},
        {"market buy worth less than 1",
         [](OrderRequest& r) {
             // Just under the boundary: 0.00047 times 2100 is 0.987, so both markets refuse.
             r.order_type = OrderType::market();
             r.quantity = 0.00047;
             r.price = 2100;
         },
         notional, notional},
        {"market sell: no notional rule, currency from the side",
         [](OrderRequest& r) {
             // Worth 0.12349 times 0.01, about 0.0012, which a buy would be refused for. A sell
             // keeps its base quantity in both markets and has no tgtCcy. Spot margin's ccy is the
             // base currency ETH here, where a buy has the quote currency USDT.
             r.order_type = OrderType::market();
             r.side = OrderSide::Sell;
             r.currency_pair = CurrencyPair("ETH", "USDT");
             r.quantity = 0.12349;
             r.price = 0.01;
         },
         R"({"instId":"ETH-USDT","ordType":"market","side":"sell","sz":"0.12349","tdMode":"cash"})",
         R"({"ccy":"ETH","instId":"ETH-USDT","ordType":"market","quickMgnType":"auto_borrow","side":"sell",)"
         R"("sz":"0.12349","tdMode":"cross"})"},
        {"post-only market order: no price",
         [](OrderRequest& r) {
             // The request still carries 30000.5 from limit_buy, but a market order sends no px,
             // even when post-only turns its ordType into post_only. The reduce-only and
             // hedge-mode flags leave no trace in either entry.
             r.order_type = OrderType::market();
             r.side = OrderSide::Sell;
             r.post_only = true;
             r.reduce_only = true;
             r.hedge_mode = true;
         },
         R"({"instId":"BTC-USDT","ordType":"post_only","side":"sell","sz":"0.123456","tdMode":"cash"})",
         R"({"ccy":"BTC","instId":"BTC-USDT","ordType":"post_only","quickMgnType":"auto_borrow","side":"sell",)"
         R"("sz":"0.123456","tdMode":"cross"})"},
        {"limit maker without post-only: a post-only order at its price",
         [](OrderRequest& r) { r.order_type = OrderType::limit_maker(); },
         R"({"instId":"BTC-USDT","ordType":"post_only","px":"30000.5","side":"buy","sz":"0.123456","tdMode":"cash"})",
         R"({"ccy":"USDT","instId":"BTC-USDT","ordType":"post_only","px":"30000.5","quickMgnType":"auto_borrow",)"
         R"("side":"buy","sz":"0.123456","tdMode":"cross"})"},
        {"a limit of immediate-or-cancel: OKX's ioc", [](OrderRequest& r) { r.time_in_force = TimeInForce::IOC; },
         R"({"instId":"BTC-USDT","ordType":"ioc","px":"30000.5","side":"buy","sz":"0.123456","tdMode":"cash"})",
         R"({"ccy":"USDT","instId":"BTC-USDT","ordType":"ioc","px":"30000.5","quickMgnType":"auto_borrow",)"
         R"("side":"buy","sz":"0.123456","tdMode":"cross"})"},
        {"extras in key order; borrowing extras are spot margin's; a strategy's stop-loss as OKX's",
         [](OrderRequest& r) {
             // The extras take different routes. takeProfitPrice fills both tpOrdPx and
             // tpTriggerPx, whereas stopLoss fills slTriggerPx and sets slOrdPx to -1. ccy
             // replaces the USDT that spot margin would choose, and also appears in the spot
             // entry. With both borrowing extras given, quickMgnType is auto_repay; spot shows
             // neither. The unknown key is dropped without a refusal, and banAmend passes through.
             r.extra_params = ExtraParams{{"takeProfitPrice", "31000"},
                                          {"auto_repay", "auto_repay"},
                                          {"auto_borrow", "auto_borrow"},
                                          {"ccy", "USDC"},
                                          {"unknown", "x"},
                                          {"banAmend", "true"},
                                          {"stopLoss", "29000"}};
         },
         R"({"banAmend":"true","ccy":"USDC","instId":"BTC-USDT","ordType":"limit","px":"30000.5","side":"buy",)"
         R"("slOrdPx":"-1","slTriggerPx":"29000","sz":"0.123456","tdMode":"cash","tpOrdPx":"31000",)"
         R"("tpTriggerPx":"31000"})",
         R"({"banAmend":"true","ccy":"USDC","instId":"BTC-USDT","ordType":"limit","px":"30000.5",)"
         R"("quickMgnType":"auto_repay","side":"buy","slOrdPx":"-1","slTriggerPx":"29000","sz":"0.123456",)"
         R"("tdMode":"cross","tpOrdPx":"31000","tpTriggerPx":"31000"})"},
        {"a stop-loss above a buy's price would fire at the fill",
         [](OrderRequest& r) {
             // The buy's own price is 30000.5, so a stop at 31000 is on the wrong side of it. The
             // 29000 of the previous case lies below and is accepted.
             r.extra_params = ExtraParams{{"stopLossPrice", "31000"}};
         },
         "error: The sl price is invalid: 31000", "error: The sl price is invalid: 31000"},
        {"an extra tgtCcy replaces base_ccy",
         [](OrderRequest& r) {
             r.order_type = OrderType::market();
             r.quantity = 0.25;
             r.price = 20000;
             r.extra_params = ExtraParams{{"tgtCcy", "quote_ccy"}};
         },
         R"({"instId":"BTC-USDT","ordType":"market","side":"buy","sz":"0.25","tdMode":"cash","tgtCcy":"quote_ccy"})",
         R"({"ccy":"USDT","instId":"BTC-USDT","ordType":"market","quickMgnType":"auto_borrow","side":"buy",)"
         R"("sz":"5000","tdMode":"cross","tgtCcy":"quote_ccy"})"},
        {"client order id with a hyphen", [](OrderRequest& r) { r.client_order_id = ClientOrderId("my-1"); }, bad_id,
         bad_id},
        {"client order id of 33 characters",
         [](OrderRequest& r) { r.client_order_id = ClientOrderId(std::string(33, 'a')); }, bad_id, bad_id},
        {"quantity above the maximum limit size", [](OrderRequest& r) { r.quantity = 1000000.5; },
         "error: The quantity is invalid: 1000000.5, quantity must be within: 0.0001, and: 1000000",
         "error: The quantity is invalid: 1000000.5, quantity must be within: 0.0001, and: 1000000"},
        {"quantity that is not a number", [](OrderRequest& r) { r.quantity = std::nan(""); },
         "error: The quantity is invalid: NaN, quantity must be within: 0.0001, and: 1000000",
         "error: The quantity is invalid: NaN, quantity must be within: 0.0001, and: 1000000"},
        {"the minimum size itself", [](OrderRequest& r) { r.quantity = 0.0001; },
         R"({"instId":"BTC-USDT","ordType":"limit","px":"30000.5","side":"buy","sz":"0.0001","tdMode":"cash"})",
         R"({"ccy":"USDT","instId":"BTC-USDT","ordType":"limit","px":"30000.5","quickMgnType":"auto_borrow",)"
         R"("side":"buy","sz":"0.0001","tdMode":"cross"})"},
        {"a pair without an instrument", [](OrderRequest& r) { r.currency_pair = CurrencyPair("XRP", "USDT"); },
         R"(error: This currency pair is invalid: CurrencyPair { base: "XRP", quote: "USDT" })",
         R"(error: This currency pair is invalid: CurrencyPair { base: "XRP", quote: "USDT" })"},
    };
    // Each case gets its own request, so no change leaks into the next one. Both policies then see
    // the same request, which outcome takes by const reference.
    for (const Case& c : cases) {
        OrderRequest request = limit_buy();
        c.change(request);
        // The case name is streamed so that a failure says which row it belongs to; the expected
        // strings alone are hard to tell apart.
        EXPECT_EQ(outcome(request, spot_policy), c.spot) << c.name;
        EXPECT_EQ(outcome(request, spot_margin_policy), c.margin) << c.name;
    }
}

}  // namespace
}  // namespace spot_order_policy_test
