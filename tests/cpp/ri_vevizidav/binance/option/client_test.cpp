#include "ri_vevizidav/binance/option/rest/client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/log/capture_sink.h"
#include "ri_vevizidav/binance/option/models/account.h"
#include "ri_vevizidav/binance/option/models/symbol_rules.h"
#include "ri_vevizidav/binance/client_fixture.h"
#include "support/fixtures.h"

namespace {

using namespace ri_vevizidav::binance::option::rest;
using namespace zq_core::domain;
namespace option_models = ri_vevizidav::binance::option::models;
namespace json = platform::json;

constexpr const char* expiry_2024_03_29 = "1711699200000";

using support::query_map;

ExtraParams option_params(std::string date, std::string price, std::string type) {
    return ExtraParams{{"option_delivery_date", std::move(date)},
                       {"option_price", std::move(price)},
                       {"option_type", std::move(type)}};
}

option_models::SymbolInfoResult recorded_exchange_info() {
    auto text = support::read_fixture("binance/options/general/exchange-info.response.json");
    EXPECT_TRUE(text) << "missing fixture";
    if (!text) return {};
    auto info = json::from_str<option_models::SymbolInfoResult>(*text);
    EXPECT_TRUE(info) << platform::text::display(info.error());
    return info ? *info : option_models::SymbolInfoResult{};
}

TEST(BinanceOptionModels, ExchangeInformationConvertsAndReadsBackFromItsWrittenForm) {
    const auto info = recorded_exchange_info();
    auto table = option_models::to_unified_symbol_info(info);
    ASSERT_TRUE(table) << table.error().message();
    ASSERT_EQ(table->size(), 3u);
    const auto& call = table->at("BTC-240329-70000-C");
    EXPECT_EQ(call.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(call.price_precision, 1);     // tick 0.1
    EXPECT_EQ(call.quantity_precision, 2);  // step 0.01
    EXPECT_EQ(call.tick_size, 0.1);
    EXPECT_EQ(call.min_qty, 0.01);
    EXPECT_EQ(call.max_qty, 50.0);
    EXPECT_EQ(call.min_amount, call.min_qty);
    EXPECT_EQ(call.max_amount, call.max_qty);
    EXPECT_EQ(call.exchange, Exchange::BinanceOption);
    EXPECT_FALSE(call.quanto_multiplier);
    ASSERT_TRUE(call.option_info);
    EXPECT_EQ(call.option_info->price, 70000.0);
    EXPECT_EQ(call.option_info->option_type, OptionType::Call);
    EXPECT_EQ(call.option_info->settle_coin, "USDT");
    EXPECT_EQ(platform::text::format_rfc3339(call.option_info->delivery_time), "2024-03-29T08:00:00Z");
    const auto& put = table->at("ETH-240329-3500-P");
    EXPECT_EQ(put.option_info->option_type, OptionType::Put);
    EXPECT_EQ(put.quantity_precision, 0);

    // The cached form: snake-case keys, numbers as text, the unread filter kind kept; it reads back equal.
    const std::string written = json::to_string(info);
    EXPECT_NE(written.find(R"("option_symbols":[{"contract_id":1,"expiry_date":1596096000000,)"), std::string::npos);
    EXPECT_NE(written.find("POSITION_RISK_CONTROL"), std::string::npos);
    auto again = json::from_str<option_models::SymbolInfoResult>(written);
    ASSERT_TRUE(again) << platform::text::display(again.error());
    EXPECT_EQ(*again, info);
}

TEST(BinanceOptionModels, ExpiryIsReadExactlyBeyondSixtyFourBits) {
    auto text = support::read_fixture("binance/options/general/exchange-info.response.json");
    ASSERT_TRUE(text);
    const std::string widest = "340282366920938463463374607431768211455";  // 2^128 - 1
    struct Case {
        std::string expiry;
        bool reads;
    };
    const std::vector<Case> cases = {
        {widest, true},
        {"18446744073709551616", true},  // 2^64
        {"340282366920938463463374607431768211456", false},
        {"-1", false},
        {"1711699200000.5", false},
        {"\"1711699200000\"", false},
    };
    for (const auto& c : cases) {
        std::string body = *text;
        const auto at = body.find("1711699200000");
        body.replace(at, std::string_view("1711699200000").size(), c.expiry);
        auto info = json::from_str<option_models::SymbolInfoResult>(body);
        ASSERT_EQ(info.has_value(), c.reads) << c.expiry;
        if (!c.reads) continue;
        // Written back digit for digit; the conversion refuses a time it cannot hold, naming the symbol.
        EXPECT_NE(json::to_string(*info).find(c.expiry), std::string::npos);
        auto table = option_models::to_unified_symbol_info(*info);
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().message(), "Invalid expiryDate of BTC-240329-70000-C: out of range");
    }
}

TEST(BinanceOptionModels, SymbolConversionFailureTable) {
    const auto info = recorded_exchange_info();
    struct Case {
        std::string symbol;
        std::string filters;
        std::string message;
    };
    const std::string both = R"([{"filterType":"PRICE_FILTER","minPrice":"5","maxPrice":"10","tickSize":"5"},)"
                             R"({"filterType":"LOT_SIZE","minQty":"1","maxQty":"10","stepSize":"1"}])";
    const std::vector<Case> cases = {
        {"BTC-240329-70000", both, "Failed to extract option info from symbol BTC-240329-70000"},
        {"BTC-240329-70000-C", "[]", "Unable to find 'minQty' in SymbolFilters"},
        {"BTC-240329-70000-C", R"([{"filterType":"MARKET_LOT_SIZE","minQty":"1","maxQty":"10","stepSize":"1"}])",
         "Unable to find 'minQty' in SymbolFilters"},
        {"BTC-240329-70000-C", R"([{"filterType":"LOT_SIZE","minQty":"1","maxQty":"10","stepSize":"1"}])",
         "Unable to find 'minPrice' in SymbolFilters"},
        {"BTC-240329-abc-C", both, "invalid float literal"},
        {"BTC-240329--C", both, "cannot parse float from empty string"},
    };
    for (const auto& c : cases) {
        auto broken = info;
        broken.option_symbols[1].symbol = c.symbol;
        auto filters = json::from_str<std::vector<option_models::SymbolFilters>>(c.filters);
        ASSERT_TRUE(filters);
        broken.option_symbols[1].filters = *filters;
        auto converted = option_models::to_unified_symbol_info(broken);
        ASSERT_FALSE(converted) << c.symbol;
        EXPECT_EQ(converted.error().message(), c.message);
    }
    // A symbol text with further dashes keeps them in the kind part; the strike may be in exponent form.
    auto odd = info;
    odd.option_symbols[1].symbol = "BTC-240329-7e4-C-X";
    auto converted = option_models::to_unified_symbol_info(odd);
    ASSERT_TRUE(converted) << converted.error().message();
    EXPECT_EQ(converted->at("BTC-240329-7e4-C-X").option_info->price, 70000.0);
}

TEST(BinanceOptionModels, PositionConversionTable) {
    KN_LOAD_FIXTURE(text, "binance/options/position/position.response.json");
    auto recorded = json::from_str<std::vector<option_models::PositionRisk>>(*text);
    ASSERT_TRUE(recorded) << platform::text::display(recorded.error());
    const auto info = recorded_exchange_info();
    auto table = option_models::to_unified_symbol_info(info);
    ASSERT_TRUE(table);

    // The recorded short: 0.1 contracts at 1000.
    auto short_call = option_models::into_unified((*recorded)[0], Exchange::BinanceOption, *table);
    ASSERT_TRUE(short_call) << short_call.error().message();
    EXPECT_EQ(short_call->symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(short_call->position_side, PositionSide::HedgeShort);
    EXPECT_EQ(short_call->quantity, 0.1);
    EXPECT_EQ(short_call->value, 100.0);
    EXPECT_EQ(short_call->initial_margin, 100.0);
    EXPECT_EQ(short_call->unrealized_pnl, -5.00138);
    EXPECT_EQ(short_call->leverage, 1.0);
    EXPECT_EQ(short_call->liquidation_price, 0.0);
    EXPECT_EQ(short_call->margin, PositionMargin::Cross);
    EXPECT_FALSE(short_call->cumulative_realized_pnl);
    EXPECT_EQ(platform::text::format_rfc3339(*short_call->updated_time, platform::text::FractionDigits::Millis),
              "2025-11-11T14:50:54.561Z");

    struct Case {
        std::string side;
        std::string quantity;
        std::string cost;  // the premium: never the quantity
        PositionSide expected;
        double size;
    };
    const std::vector<Case> cases = {
        {"LONG", "2", "-150", PositionSide::HedgeLong, 2},
        {"LONG", "-2", "150", PositionSide::HedgeLong, 2},
        {"SHORT", "3", "0", PositionSide::HedgeShort, 3},
        {"BOTH", "1.5", "10", PositionSide::OneWayLong, 1.5},
        {"BOTH", "-1.5", "10", PositionSide::OneWayShort, 1.5},
        {"LONG", "0", "10", PositionSide::Closed, 0},
        {"BOTH", "-0", "10", PositionSide::Closed, 0},
        {"SHORT", "NaN", "10", PositionSide::HedgeShort, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        const std::string record = R"({"entryPrice":"30","symbol":"BTC-240329-70000-C","side":")" + c.side +
                                   R"(","quantity":")" + c.quantity +
                                   R"(","reducibleQty":"0","markValue":"0","ror":"0","unrealizedPNL":"1",)"
                                   R"("markPrice":"31","strikePrice":"70000","positionCost":")" +
                                   c.cost +
                                   R"(","expiryDate":1711699200000,"priceScale":1,"quantityScale":2,)"
                                   R"("optionSide":"CALL","quoteAsset":"USDT","time":1711699200000})";
        auto position = json::from_str<option_models::PositionRisk>(record);
        ASSERT_TRUE(position) << platform::text::display(position.error());
        auto unified = option_models::into_unified(*position, Exchange::BinanceOption, *table);
        ASSERT_TRUE(unified) << unified.error().message();
        EXPECT_EQ(unified->position_side, c.expected) << c.side << " " << c.quantity;
        if (std::isnan(c.size)) continue;
        EXPECT_EQ(unified->quantity, c.size);
        EXPECT_EQ(unified->value, c.size * 30);
        EXPECT_EQ(unified->initial_margin, unified->value);
    }

    auto unknown = (*recorded)[0];
    unknown.symbol = "BTC-991231-1-C";
    unknown.position_side = option_models::EventPositionSide::Both;
    unknown.quantity = std::numeric_limits<double>::quiet_NaN();
    auto missing = option_models::into_unified(unknown, Exchange::BinanceOption, *table);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "Symbol BTC-991231-1-C not found");  // looked up before the side
    unknown.symbol = "BTC-240329-70000-C";
    auto undetermined = option_models::into_unified(unknown, Exchange::BinanceOption, *table);
    ASSERT_FALSE(undetermined);
    EXPECT_EQ(undetermined.error().message(), "Unable to determine position side");
}

TEST(BinanceOptionModels, OptionSymbolFromPairAndExtrasTable) {
    struct Case {
        std::optional<ExtraParams> extras;
        std::string expected;  // the symbol, or the refusal
        bool refused = false;
    };
    const std::vector<Case> cases = {
        {option_params(expiry_2024_03_29, "70000", "CALL"), "BTC-240329-70000-C"},
        {option_params(expiry_2024_03_29, "70000", "c"), "BTC-240329-70000-C"},
        {option_params(expiry_2024_03_29, "70000", "Put"), "BTC-240329-70000-P"},
        {option_params(expiry_2024_03_29, "70000", "p"), "BTC-240329-70000-P"},
        {option_params(expiry_2024_03_29, "0.5", "call"), "BTC-240329-0.5-C"},
        {std::nullopt, "BTC---"},
        {ExtraParams{{"option_type", "call"}, {"other", "x"}}, "BTC---C"},
        {option_params(expiry_2024_03_29, "70000", "x"), "option_type must be c, call, p or put, not \"x\"", true},
        {option_params(expiry_2024_03_29, "70000", ""), "option_type must be c, call, p or put, not \"\"", true},
        {option_params(expiry_2024_03_29, "70k", "call"), "option_price must be a decimal number, not \"70k\"", true},
        {option_params(expiry_2024_03_29, "inf", "call"), "option_price must be a decimal number, not \"inf\"", true},
        {option_params("2024-03-29", "70000", "call"),
         "option_delivery_date: Invalid delivery date timestamp: 2024-03-29", true},
        {option_params("9223372036854775807", "70000", "call"),
         "option_delivery_date: Timestamp out of range: 9223372036854775807", true},
    };
    for (const auto& c : cases) {
        auto symbol = option_symbol("BTC", c.extras);
        if (c.refused) {
            ASSERT_FALSE(symbol) << c.expected;
            EXPECT_EQ(symbol.error().message(), c.expected);
        } else {
            ASSERT_TRUE(symbol) << symbol.error().message();
            EXPECT_EQ(*symbol, c.expected);
        }
    }
}

TEST(BinanceOptionModels, OrderAnswersReadAsBinanceDocumentsThem) {
    KN_LOAD_FIXTURE(placed_text, "binance/options/order/new.response.json");
    KN_LOAD_FIXTURE(cancelled_text, "binance/options/order/cancel.response.json");
    KN_LOAD_FIXTURE(open_text, "binance/options/order/open-orders.response.json");
    auto placed = json::from_str<option_models::CreateOrderResult>(*placed_text);
    ASSERT_TRUE(placed) << platform::text::display(placed.error());
    EXPECT_EQ(placed->order_id, 4611875134427365000u);  // beyond a double's exact range
    EXPECT_EQ(placed->order_type.kind, OrderTypeKind::Limit);
    EXPECT_EQ(placed->time_in_force, TimeInForce::GTC);
    auto cancelled = json::from_str<option_models::CancelOrderResult>(*cancelled_text);
    ASSERT_TRUE(cancelled) << platform::text::display(cancelled.error());
    EXPECT_EQ(cancelled->create_time, 1592465880683u);  // sent as "createDate"
    EXPECT_EQ(cancelled->source, "API");
    auto open = json::from_str<std::vector<option_models::GetOrderResult>>(*open_text);
    ASSERT_TRUE(open) << platform::text::display(open.error());
    ASSERT_EQ(open->size(), 1u);

    const auto unified = ri_vevizidav::binance::models::to_unified_order(*placed);
    EXPECT_EQ(unified.exchange_order_id.value, "4611875134427365000");
    EXPECT_EQ(unified.exchange, Exchange::BinanceOption);
    EXPECT_EQ(unified.price, 100.0);
    EXPECT_EQ(unified.quantity, 1.0);
    EXPECT_EQ(unified.is_reduce_only, false);
    // The written record: snake-case keys, amounts as text; it reads back equal.
    const std::string written = json::to_string(*placed);
    EXPECT_NE(written.find(R"("order_id":4611875134427365000,"symbol":"BTC-200730-9000-C","price":"100",)"),
              std::string::npos);
    EXPECT_EQ(written.find("orderId"), std::string::npos);
    EXPECT_EQ(*json::from_str<option_models::CreateOrderResult>(written), *placed);

    // Required fields stay required; both keys of one field are one field twice.
    for (const auto& [body, message] : std::vector<std::pair<std::string, std::string>>{
             {R"({"orderId":1,"order_id":1})", "duplicate field `order_id`"},
             {R"({"orderId":"1"})", "invalid type: string \"1\", expected u64"},
             {R"({"orderId":1,"symbol":"S","price":"1","quantity":"1","executedQty":"0","side":"BUY"})",
              "missing field `order_type`"}}) {
        auto read = json::from_str<option_models::CreateOrderResult>(body);
        ASSERT_FALSE(read) << body;
        EXPECT_EQ(read.error().message(), message);
    }
}

TEST(BinanceOptionModels, AccountGivesOneBalancePerAsset) {
    KN_LOAD_FIXTURE(text, "binance/options/account/account-v2.response.json");
    auto account = json::from_str<option_models::GetBalanceResult>(*text);
    ASSERT_TRUE(account) << platform::text::display(account.error());
    EXPECT_FALSE(account->positions);
    const auto balances = option_models::to_unified_balance(std::move(*account));
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].coin, "USDT");
    EXPECT_EQ(balances[0].wallet_balance, 10099.448);
    EXPECT_EQ(balances[0].available_balance, 8725.92524);  // sent as a number
    EXPECT_FALSE(balances[0].initial_margin);
    EXPECT_EQ(balances[1].coin, "BTC");
    EXPECT_EQ(balances[1].exchange, Exchange::BinanceOption);
}

class BinanceOptionClientTest : public support::BinanceClientFixture<Client> {
protected:
    void SetUp() override { ASSERT_TRUE(binance.serve_recorded_option_bodies()); }

    static OrderRequest order(OrderType type, OrderSide side, double qty, double price) {
        OrderRequest r;
        r.currency_pair = CurrencyPair("BTC", "USDT");
        r.order_type = type;
        r.side = side;
        r.quantity = qty;
        r.price = price;
        r.extra_params = option_params(expiry_2024_03_29, "70000", "call");
        return r;
    }
};

TEST_F(BinanceOptionClientTest, BuiltOnceThroughTheCacheAndNeverForATestNetwork) {
    for (const Environment environment : {Environment::Testnet, Environment::Demo}) {
        auto refused = build(environment);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(),
                  environment == Environment::Testnet
                      ? "not implemented: Testnet environment is not supported on Binance options"
                      : "not implemented: Demo environment is not supported on Binance");
    }
    EXPECT_TRUE(binance.requests().empty());

    auto first = build();
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->client_id(), "binance-option");
    EXPECT_EQ(first->rest_client().headers_builder().recv_window(), 5000u);
    auto second = build();
    ASSERT_TRUE(second);
    EXPECT_EQ(binance.requests("/eapi/v1/exchangeInfo").size(), 1u);
    EXPECT_EQ(second->unified_symbol_info(), first->unified_symbol_info());
    EXPECT_EQ(binance.requests("/eapi/v1/exchangeInfo")[0].target, "/eapi/v1/exchangeInfo");  // no query at all

    auto all = first->find_symbol_info(std::nullopt, option_params("x", "y", "z"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);
    auto one = first->find_symbol_info(CurrencyPair("BTC", "USD"), option_params(expiry_2024_03_29, "70000", "C"));
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->size() == 1 && one->contains("BTC-240329-70000-C"));
    auto none = first->find_symbol_info(CurrencyPair("BTC", "USDT"), std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "Unable to find symbol info for BTC---");
}

TEST_F(BinanceOptionClientTest, PlacementRequestToQueryTable) {
    auto client = build();
    ASSERT_TRUE(client) << client.error().message();
    struct Case {
        OrderRequest request;
        std::map<std::string, std::string> expected;  // besides timestamp and signature
    };
    OrderRequest limit = order(OrderType::limit(), OrderSide::Buy, 1.239, 1234.56);
    limit.client_order_id = ClientOrderId("opt-1");
    OrderRequest post_only = order(OrderType::limit(), OrderSide::Sell, 2, 500);
    post_only.post_only = true;
    post_only.time_in_force = TimeInForce::IOC;
    OrderRequest market = order(OrderType::market(), OrderSide::Sell, 0.019, 999);
    market.reduce_only = true;
    market.extra_params->emplace("isMmp", "true");
    market.extra_params->emplace("newOrderRespType", "RESULT");
    market.extra_params->emplace("other", "x");
    OrderRequest hedged = order(OrderType::market(), OrderSide::Buy, 1, 0);
    hedged.reduce_only = true;
    hedged.hedge_mode = true;
    OrderRequest put = order(OrderType::limit_maker(), OrderSide::Buy, 2.7, 12.5);
    put.currency_pair = CurrencyPair("ETH", "USD");  // the quote takes no part
    put.extra_params = option_params(expiry_2024_03_29, "3500", "PUT");
    const std::vector<Case> cases = {
        {limit,
         {{"clientOrderId", "opt-1"},
          {"price", "1234.56"},
          {"quantity", "1.23"},
          {"side", "BUY"},
          {"symbol", "BTC-240329-70000-C"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
        {post_only,
         {{"postOnly", "true"},
          {"price", "500"},
          {"quantity", "2"},
          {"side", "SELL"},
          {"symbol", "BTC-240329-70000-C"},
          {"timeInForce", "IOC"},
          {"type", "LIMIT"}}},
        {market,
         {{"isMmp", "true"},
          {"newOrderRespType", "RESULT"},
          {"quantity", "0.01"},
          {"reduceOnly", "true"},
          {"side", "SELL"},
          {"symbol", "BTC-240329-70000-C"},
          {"type", "MARKET"}}},
        {hedged, {{"quantity", "1"}, {"side", "BUY"}, {"symbol", "BTC-240329-70000-C"}, {"type", "MARKET"}}},
        {put,
         {{"postOnly", "true"},
          {"price", "12.5"},
          {"quantity", "2"},
          {"side", "BUY"},
          {"symbol", "ETH-240329-3500-P"},
          {"timeInForce", "GTC"},
          {"type", "LIMIT"}}},
    };
    for (const auto& c : cases) {
        const auto before = binance.requests("/eapi/v1/order").size();
        auto placed = run([&] { return client->place_order(c.request); });
        ASSERT_TRUE(placed) << placed.error().message();
        EXPECT_EQ(placed->exchange, Exchange::BinanceOption);
        EXPECT_EQ(placed->exchange_order_id.value, "4611875134427365000");
        const auto sent = binance.requests("/eapi/v1/order");
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().method, "POST");
        auto params = query_map(sent.back());
        EXPECT_FALSE(params["timestamp"].empty());
        params.erase("timestamp");
        params.erase("signature");
        EXPECT_EQ(params, c.expected) << platform::text::debug(c.request);
    }
    EXPECT_EQ(binance.bad_signatures(), 0u);
}

TEST_F(BinanceOptionClientTest, PlacementRefusalsSendNothing) {
    auto client = build();
    ASSERT_TRUE(client);
    OrderRequest unlisted = order(OrderType::limit(), OrderSide::Buy, 1, 10);
    unlisted.extra_params = option_params(expiry_2024_03_29, "71000", "call");
    OrderRequest no_strike = order(OrderType::limit(), OrderSide::Buy, 1, 10);
    no_strike.extra_params->erase("option_price");
    OrderRequest typo = order(OrderType::limit(), OrderSide::Buy, 1, 10);
    (*typo.extra_params)["option_type"] = "cal";
    OrderRequest protected_order = order(OrderType::limit(), OrderSide::Buy, 1, 10);
    (*protected_order.extra_params)["takeProfit"] = "12";
    const std::string invalid_pair =
        "This currency pair is invalid: " + platform::text::debug(CurrencyPair("BTC", "USDT"));
    const std::vector<std::pair<OrderRequest, std::string>> cases = {
        {unlisted, invalid_pair},
        {no_strike, invalid_pair},
        {typo, "option_type must be c, call, p or put, not \"cal\""},
        {protected_order, "BinanceOption does not support takeProfit: the order is not placed without it"},
        {order(OrderType::limit(), OrderSide::Buy, 0.009, 10),
         "The quantity is invalid: 0.009, quantity must be within: 0.01 and: 50.0"},
        {order(OrderType::market(), OrderSide::Buy, 50.01, 0),
         "The quantity is invalid: 50.01, quantity must be within: 0.01 and: 50.0"},
    };
    for (const auto& [request, message] : cases) {
        auto placed = run([&] { return client->place_order(request); });
        ASSERT_FALSE(placed);
        EXPECT_EQ(placed.error().message(), message);
    }
    EXPECT_TRUE(binance.requests("/eapi/v1/order").empty());
    // The bounds themselves are accepted.
    EXPECT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 0.01, 10)); }));
    EXPECT_TRUE(run([&] { return client->place_order(order(OrderType::limit(), OrderSide::Buy, 50, 10)); }));
}

TEST_F(BinanceOptionClientTest, CancelOpenOrdersPositionsAndBalance) {
    auto client = build();
    ASSERT_TRUE(client);
    const CurrencyPair pair("BTC", "USDT");
    const auto extras = option_params(expiry_2024_03_29, "70000", "call");

    auto no_pair = run([&] {
        return client->cancel_order(CancelOrderRequest{std::nullopt, ExchangeOrderId("1"), extras});
    });
    ASSERT_FALSE(no_pair);
    EXPECT_EQ(no_pair.error().message(), "Symbol is required!");
    for (const OrderId& id : {OrderId(ExchangeOrderId("42")), OrderId(ClientOrderId("mine"))}) {
        auto cancelled = run([&] { return client->cancel_order(CancelOrderRequest{pair, id, extras}); });
        ASSERT_TRUE(cancelled) << cancelled.error().message();
        EXPECT_EQ(cancelled->orig.source, "API");
        auto sent = query_map(binance.requests("/eapi/v1/order").back());
        EXPECT_EQ(sent["symbol"], "BTC-240329-70000-C");
        EXPECT_EQ(sent.count(id.is_exchange() ? "orderId" : "origClientOrderId"), 1u);
        EXPECT_EQ(sent.count(id.is_exchange() ? "origClientOrderId" : "orderId"), 0u);
    }

    // Binance's success report, with the code as a number (the stand-in) and as text (its documentation).
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(pair, extras); }));
    KN_LOAD_FIXTURE(cancel_all, "binance/options/order/cancel-all.response.json");
    binance.set_body("DELETE /eapi/v1/allOpenOrders", *cancel_all);
    ASSERT_TRUE(run([&] { return client->cancel_all_orders(pair, extras); }));
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/allOpenOrders").back())["symbol"], "BTC-240329-70000-C");

    auto open = run([&] {
        return client->get_open_orders(pair, ExtraParams{{"option_delivery_date", expiry_2024_03_29},
                                                         {"option_price", "70000"},
                                                         {"option_type", "c"},
                                                         {"limit", "+010"},
                                                         {"startTime", "1"},
                                                         {"Limit", "5"}});
    });
    ASSERT_TRUE(open && open->size() == 1) << open.error().message();
    EXPECT_EQ((*open)[0].symbol, "BTC-200730-9000-C");
    auto sent = query_map(binance.requests("/eapi/v1/openOrders").back());
    EXPECT_EQ(sent["limit"], "+010");
    EXPECT_EQ(sent["startTime"], "1");
    EXPECT_EQ(sent.count("Limit"), 0u);
    const std::vector<std::pair<std::string, std::string>> limits = {
        {"0", "Invalid limit request params input, only 1 to 1000 are valid!"},
        {"1001", "Invalid limit request params input, only 1 to 1000 are valid!"},
        {"-1", "Unable to parse limit value: \"-1\", error: invalid digit found in string"},
    };
    const auto asked = binance.requests("/eapi/v1/openOrders").size();
    for (const auto& [limit, message] : limits) {
        auto refused = run([&] { return client->get_open_orders(std::nullopt, ExtraParams{{"limit", limit}}); });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), message);
    }
    EXPECT_EQ(binance.requests("/eapi/v1/openOrders").size(), asked);

    auto positions = run([&] { return client->get_open_positions(std::nullopt, std::nullopt); });
    ASSERT_TRUE(positions && positions->size() == 1) << positions.error().message();
    EXPECT_EQ((*positions)[0].position_side, PositionSide::HedgeShort);
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/position").back()).count("symbol"), 0u);
    ASSERT_TRUE(run([&] { return client->get_open_positions(pair, extras); }));
    EXPECT_EQ(query_map(binance.requests("/eapi/v1/position").back())["symbol"], "BTC-240329-70000-C");

    platform::log::ScopedCapture capture;
    auto balances = run([&] { return client->get_account_balance(std::vector<std::string>{"BTC"}, std::nullopt); });
    ASSERT_TRUE(balances && balances->size() == 2) << balances.error().message();
    EXPECT_EQ(query_map(binance.requests("/eapi/v2/account").back()).size(), 2u);  // timestamp, signature
    EXPECT_EQ(capture.sink().count({.level = platform::log::Level::Info,
                                    .target = std::string(log_target),
                                    .contains = "Raw response from [get_account_balance]: "}),
              1u);
    EXPECT_EQ(binance.bad_signatures(), 0u);
}

TEST_F(BinanceOptionClientTest, TheSecretNeverShows) {
    const std::string secret = "planted-option-secret-7731";
    platform::log::ScopedCapture capture;
    auto client = build(Environment::Mainnet, secret);
    ASSERT_TRUE(client);  // the stand-in refuses its signatures, but the exchange information is public
    const std::string debug = platform::text::debug(*client);
    EXPECT_EQ(debug.find(secret), std::string::npos);
    EXPECT_NE(debug.find("rkey: HMAC_SHA256"), std::string::npos);
    auto refused = run([&] { return client->get_open_orders(std::nullopt, std::nullopt); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().find<ExchangeError>()->code, -1022);
    EXPECT_FALSE(capture.sink().logged({.contains = secret}));
    EXPECT_EQ(refused.error().message().find(secret), std::string::npos);
}

}  // namespace
