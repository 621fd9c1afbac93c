#include <gtest/gtest.h>

#include <cmath>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "ri_vevizidav/binance/error_handler.h"
#include "ri_vevizidav/binance/linear/models/account.h"
#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/linear/models/symbol_rules.h"
#include "ri_vevizidav/binance/models/order_book.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "support/binance_stand_in.h"
#include "support/fixtures.h"
#include "zq_core/utils/hmac.h"

namespace {

namespace json = platform::json;
namespace bm = ri_vevizidav::binance::models;
using namespace ri_vevizidav::binance;
using namespace ri_vevizidav::binance::linear::models;
using namespace zq_core::domain;

TEST(BinanceSigning, DocumentedVectorsThroughOurSignerAndTheStandInsChecker) {
    KN_LOAD_FIXTURE(text, "binance/spot/auth/hmac-vectors.json");
    auto doc = json::from_str<json::Value>(*text);
    ASSERT_TRUE(doc);
    const std::string secret = *doc->find("secretKey")->if_string();
    const zq_core::utils::HmacSha256Key key(secret);
    const auto& vectors = *doc->find("vectors")->if_array();
    ASSERT_EQ(vectors.size(), 5u);
    for (const auto& v : vectors) {
        const std::string payload = *v.find("payload")->if_string();
        EXPECT_EQ(key.sign_hex(payload), *v.find("signature")->if_string()) << payload;
        EXPECT_EQ(support::binance_signature(secret, payload), *v.find("signature")->if_string()) << payload;
    }
}

TEST(BinanceEndpoints, HostsKeysAndRefusals) {
    EXPECT_EQ(get_url(ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest).value(), "fapi.binance.com");
    EXPECT_EQ(get_url(ApiType::Spot, Environment::Mainnet, EndpointKind::WebsocketPrivate).value(),
              "stream.binance.com:443/ws");
    EXPECT_EQ(get_url(ApiType::InverseContract, Environment::Testnet, EndpointKind::Rest).value(),
              get_url(ApiType::LinearContract, Environment::Testnet, EndpointKind::Rest).value());
    EXPECT_NE(symbol_info_cache_key(ApiType::InverseContract, Environment::Testnet, EndpointKind::Rest, "symbol_info"),
              symbol_info_cache_key(ApiType::LinearContract, Environment::Testnet, EndpointKind::Rest, "symbol_info"));
    EXPECT_EQ(
        symbol_info_cache_key(ApiType::LinearContract, Environment::Mainnet, EndpointKind::Rest, "symbol_info").value(),
        "fapi.binance.com_linear_contract_symbol_info");
    EXPECT_EQ(default_ws_client_id(ApiType::Option, EndpointKind::WebsocketPrivate),
              "binance-option-websocket-private");
    EXPECT_EQ(get_url(ApiType::Spot, Environment::Demo, EndpointKind::Rest).error().message(),
              "not implemented: Demo environment is not supported on Binance");
    EXPECT_EQ(get_url(ApiType::Option, Environment::Testnet, EndpointKind::Rest).error().message(),
              "not implemented: Testnet environment is not supported on Binance options");
}

TEST(BinanceErrorHook, StatusAndBodyTable) {
    struct Case {
        std::uint16_t status;
        std::string body;
        std::optional<ExchangeErrorKind> kind;
        std::optional<std::int64_t> code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {200, R"({"code":200,"msg":"The operation of cancel all open order is done."})", {}, {}, ""},
        {200, R"({"code":0,"msg":"ok"})", {}, {}, ""},
        {200, R"({"orderId":1})", {}, {}, ""},
        {200, R"({"code":-2011,"msg":"Unknown order sent."})", ExchangeErrorKind::Unknown, -2011,
         "Unknown order sent."},
        {400, R"({"code":-1015,"msg":"x"})", ExchangeErrorKind::RateLimit, -1003, "TOO_MANY_REQUETS"},
        {400, R"({"code":-2015,"msg":"bad key"})", ExchangeErrorKind::Authentication, -2015, "bad key"},
        {400, R"({"code":-1014,"msg":"m"})", ExchangeErrorKind::OrderNotFound, -1014, "m"},
        {400, R"({"code":-1004,"msg":"m"})", ExchangeErrorKind::ServiceUnavailable, -1004, "m"},
        {400, R"({"code":-1106,"msg":"m"})", ExchangeErrorKind::UnviableParameter, -1106, "m"},
        {400, R"({"code":-1107,"msg":"m"})", ExchangeErrorKind::Unknown, -1107, "m"},
        {400, R"({"code":-1136,"msg":"m"})", ExchangeErrorKind::InvalidOrder, -1136, "m"},
        {400, R"({"code":-1021,"msg":"Timestamp for this request is outside of the recvWindow."})",
         ExchangeErrorKind::Unknown, -1021, "Timestamp for this request is outside of the recvWindow."},
        {502,
         "<html>bad gateway</html>",
         ExchangeErrorKind::Unknown,
         {},
         "status 502, content: <html>bad gateway</html>"},
        {400,
         R"({"code":"-1100","msg":"m"})",
         ExchangeErrorKind::Unknown,
         {},
         R"(status 400, content: {"code":"-1100","msg":"m"})"},
    };
    for (const auto& c : cases) {
        const auto error = error_from_response(c.status, c.body);
        ASSERT_EQ(error.has_value(), c.kind.has_value()) << c.body;
        if (!error) continue;
        EXPECT_EQ(error->kind(), *c.kind) << c.body;
        EXPECT_EQ(error->code, c.code) << c.body;
        EXPECT_EQ(error->message, c.message) << c.body;
    }
    const auto long_body = error_from_response(500, std::string(4000, 'x'));
    EXPECT_EQ(long_body->message.size(), std::string("status 500, content: ").size() + 1500);
}

TEST(BinanceFilters, EachKindUnknownKindAndTheCacheRoundTrip) {
    KN_LOAD_FIXTURE(text, "binance/usdm/general/exchange-info.response.json");
    auto info = json::from_str<SymbolInfoResult>(*text);
    ASSERT_TRUE(info) << info.error().display();
    const auto& btc = info->symbols.at(0);
    ASSERT_EQ(btc.symbol_filters.size(), 8u);
    EXPECT_EQ(btc.symbol_filters[0].get_if<bm::PriceFilter>()->tick_size, 0.1);
    EXPECT_EQ(btc.symbol_filters[1].get_if<bm::LotSize>()->step_size, 0.001);
    EXPECT_EQ(btc.symbol_filters[2].get_if<bm::MarketLotSize>()->max_qty, 120.0);
    EXPECT_EQ(btc.symbol_filters[3].get_if<bm::MaxNumOrders>()->limit, 200u);
    EXPECT_EQ(btc.symbol_filters[5].get_if<bm::MinNotional>()->notional, 100.0);
    EXPECT_EQ(btc.symbol_filters[6].get_if<bm::PercentPrice>()->multiplier_decimal, 4u);
    ASSERT_TRUE(std::holds_alternative<bm::OpaqueFilter>(btc.symbol_filters[7].filter));

    const std::string cached = json::to_string(*info);
    EXPECT_NE(cached.find(R"("symbol_filters":[{"filterType":"PRICE_FILTER","minPrice":"556.8")"), std::string::npos);
    EXPECT_NE(cached.find(R"({"filterType":"POSITION_RISK_CONTROL","positionControlSide":"NONE"})"), std::string::npos);
    auto back = json::from_str<SymbolInfoResult>(cached);
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(*back, *info);

    auto table = to_unified_symbol_info(*info);
    ASSERT_TRUE(table) << table.error().message();
    const auto& unified = table->at("BTCUSDT");
    EXPECT_EQ(unified.symbol, CurrencyPair("BTC", "USDT"));
    EXPECT_EQ(unified.price_precision, 1);     // tick 0.10
    EXPECT_EQ(unified.quantity_precision, 3);  // step 0.001
    EXPECT_EQ(unified.max_qty, 120.0);
    EXPECT_EQ(unified.min_amount, 100.0);

    // A filter without a known tag still fails when its own fields are wrong; a missing LOT_SIZE fails by name.
    EXPECT_FALSE(json::from_str<SymbolFilters>(R"({"filterType":"LOT_SIZE","minQty":"1"})"));
    SymbolInfoResult no_lot = *info;
    no_lot.symbols[0].symbol_filters.erase(no_lot.symbols[0].symbol_filters.begin() + 1);
    EXPECT_EQ(to_unified_symbol_info(no_lot).error().message(), "Unable to find 'minQty' in SymbolFilters");
    SymbolInfoResult infinite = *info;
    infinite.symbols[1].symbol_filters[0] = *json::from_str<SymbolFilters>(
        R"({"filterType":"PRICE_FILTER","minPrice":"1","maxPrice":"2","tickSize":"INF"})");
    EXPECT_EQ(to_unified_symbol_info(infinite).error().message().rfind("Invalid tickSize of ETHUSDT: ", 0), 0u);
}

TEST(BinanceOrderRecords, AnswerTextsTable) {
    struct Case {
        std::string type;
        std::string side;
        std::string tif;
        OrderType expected_type;
        TimeInForce expected_tif;
    };
    const std::vector<Case> cases = {
        {"LIMIT", "BUY", "GTX", OrderType::limit(), TimeInForce::PostOnly},
        {"MARKET", "SELL", "GTE_GTC", OrderType::market(), TimeInForce::GTC},
        {"STOP", "BUY", "GTD", OrderType::stop_limit(Direction::Up, 9300), TimeInForce::UNKNOWN},
        {"TAKE_PROFIT", "BUY", "GTC", OrderType::stop_limit(Direction::Down, 9300), TimeInForce::GTC},
        {"STOP_MARKET", "SELL", "GTC", OrderType::stop_market(Direction::Down, 9300), TimeInForce::GTC},
        {"TAKE_PROFIT_MARKET", "SELL", "GTC", OrderType::stop_market(Direction::Up, 9300), TimeInForce::GTC},
        {"TRAILING_STOP_MARKET", "BUY", "GTC", OrderType::stop_market(Direction::Up, 9300), TimeInForce::GTC},
    };
    KN_LOAD_FIXTURE(text, "binance/usdm/order/cancel.response.json");
    for (const auto& c : cases) {
        auto doc = json::from_str<json::Value>(*text);
        (*doc->if_object())["type"] = json::Value(c.type);
        (*doc->if_object())["side"] = json::Value(c.side);
        (*doc->if_object())["timeInForce"] = json::Value(c.tif);
        auto record = read_order<CancelOrderResult>(json::to_string(*doc));
        ASSERT_TRUE(record) << c.type << ": " << record.error().display();
        EXPECT_EQ(record->order_type, c.expected_type) << c.type << c.side;
        EXPECT_EQ(record->time_in_force, c.expected_tif) << c.tif;
        // The written record reads back to itself (the stop kinds in the core's form).
        EXPECT_EQ(read_order<CancelOrderResult>(json::to_string(*record)).value(), *record) << c.type;
    }
}

TEST(BinanceOrderRecords, RecordedAnswersConvert) {
    KN_LOAD_FIXTURE(placed, "binance/usdm/order/new.response.json");
    auto record = read_order<CreateOrderResult>(*placed);
    ASSERT_TRUE(record) << record.error().display();
    auto order = bm::to_unified_order(*record);
    EXPECT_EQ(order.exchange_order_id.value, "22542179");
    EXPECT_EQ(order.client_order_id.value, "testOrder");
    EXPECT_EQ(order.price, 0.0);
    EXPECT_EQ(order.quantity, 10.0);
    EXPECT_EQ(order.is_reduce_only, false);
    EXPECT_EQ(order.exchange, Exchange::BinanceLinear);
    EXPECT_EQ(order.orig, *record);

    KN_LOAD_FIXTURE(amended, "binance/usdm/order/modify.response.json");
    EXPECT_TRUE(read_order<ReplaceOrderResult>(*amended)) << read_order<ReplaceOrderResult>(*amended).error().display();
    KN_LOAD_FIXTURE(open, "binance/usdm/order/open-orders.response.json");
    auto orders = read_orders<GetOrderResult>(*open);
    ASSERT_TRUE(orders) << orders.error().display();
    EXPECT_EQ(orders->at(0).order_type, OrderType::stop_market(Direction::Up, 9300));
    EXPECT_EQ(json::from_str<CreateOrderResult>(R"({"clientOrderId":"a"})").error().message(),
              "missing field `executed_qty`");
}

TEST(BinancePositionsAndMarketData, RecordedAnswersConvert) {
    bm::SymbolInfoMap table;
    table["BTCUSDT"].symbol = CurrencyPair("BTC", "USDT");
    KN_LOAD_FIXTURE(risk, "binance/usdm/position/position-risk-v2.response.json");
    auto positions = json::from_str<std::vector<bm::PositionRisk>>(*risk);
    ASSERT_TRUE(positions) << positions.error().display();
    auto closed = bm::into_unified(positions->at(0), Exchange::BinanceLinear, table);
    ASSERT_TRUE(closed) << closed.error().message();
    EXPECT_EQ(closed->position_side, PositionSide::Closed);
    EXPECT_EQ(closed->margin, PositionMargin::Isolated);

    bm::PositionRisk shorted = positions->at(0);
    shorted.position_amount = -0.5;
    shorted.entry_price = 100;
    shorted.margin_type = "cross";
    auto short_position = bm::into_unified(shorted, Exchange::BinanceLinear, table);
    EXPECT_EQ(short_position->position_side, PositionSide::OneWayShort);
    EXPECT_EQ(short_position->initial_margin, 5.0);
    shorted.margin_type = "ISOLATED";
    EXPECT_EQ(bm::into_unified(shorted, Exchange::BinanceLinear, table).error().message(),
              "Unknown margin type: ISOLATED");
    shorted.update_time = 18446744073709551615ull;
    shorted.margin_type = "cross";
    EXPECT_EQ(
        bm::into_unified(shorted, Exchange::BinanceLinear, table).error().message().rfind("Invalid updateTime", 0), 0u);

    KN_LOAD_FIXTURE(depth, "binance/usdm/market/depth.response.json");
    auto book = json::from_str<bm::OrderBookSnapshot>(*depth);
    ASSERT_TRUE(book) << book.error().display();
    EXPECT_EQ(bm::into_unified(*book, table, Exchange::BinanceLinear).error().message(), "Symbol not found");
    book->symbol = "BTCUSDT";
    auto unified = bm::into_unified(*book, table, Exchange::BinanceLinear);
    ASSERT_TRUE(unified);
    EXPECT_EQ(unified->asks.at(0).price, 4.000002);
    EXPECT_FALSE(json::from_str<bm::OrderBookSnapshot>(R"({"lastUpdateId":1,"bids":[[1,2]],"asks":[]})"));

    KN_LOAD_FIXTURE(premium, "binance/usdm/market/premium-index.response.json");
    auto rate = json::from_str<FundingRateData>(*premium);
    ASSERT_TRUE(rate);
    EXPECT_EQ(to_unified_funding_rate(*rate, Exchange::BinanceLinear, table)->funding_rate, 0.00038246);
    EXPECT_EQ(to_unified_funding_rate(*rate, Exchange::BinanceLinear, {}).error().message(),
              "cannot find symbol info for symbol: BTCUSDT");

    KN_LOAD_FIXTURE(account, "binance/usdm/account/account-v2.response.json");
    auto balance = json::from_str<GetBalanceResult>(*account);
    ASSERT_TRUE(balance) << balance.error().display();
    auto balances = to_unified_balance(std::move(*balance));
    ASSERT_EQ(balances.size(), 1u);
    EXPECT_EQ(balances[0].coin, "USDT");
    EXPECT_EQ(balances[0].available_balance, 23.72469206);
}

}  // namespace
