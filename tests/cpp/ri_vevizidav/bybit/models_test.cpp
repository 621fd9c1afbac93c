// Bybit's recorded v5 answers read into the Bybit records, and the reading rules that decide whether an answer
// is taken or refused.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/account.h"
#include "ri_vevizidav/bybit/models/batch.h"
#include "ri_vevizidav/bybit/models/funding_rate.h"
#include "ri_vevizidav/bybit/models/instrument.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/position.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "ri_vevizidav/bybit/models/wallet.h"
#include "support/fixtures.h"

namespace ri_vevizidav::bybit::models {
namespace {

namespace json = platform::json;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;
using zq_core::domain::TimeInForce;

#define LOAD_BYBIT(var, relative) KN_LOAD_FIXTURE(var, std::string("bybit/v5/") + (relative))

template <class T>
T read_ok(const std::string& text) {
    auto read = json::from_str<T>(text);
    EXPECT_TRUE(read.has_value()) << read.error().display();
    return read.value_or(T{});
}

template <class T>
std::string read_error(const std::string& text) {
    auto read = json::from_str<T>(text);
    if (read) return "(read)";
    return read.error().message();
}

TEST(BybitRecords, OrderAnswers) {
    LOAD_BYBIT(create, "order/create.response.json");
    const auto placed = read_ok<Response<CreateOrderResult>>(*create);
    EXPECT_EQ(placed.ret_code, 0);
    EXPECT_EQ(placed.ret_msg, "OK");
    EXPECT_EQ(placed.result, (CreateOrderResult{"1321003749386327552", "spot-test-postonly"}));
    EXPECT_TRUE(placed.ret_ext_info.empty());
    EXPECT_EQ(placed.time, 1672211918471u);

    LOAD_BYBIT(amend, "order/amend.response.json");
    EXPECT_FALSE(read_ok<Response<ReplaceOrderResult>>(*amend).result.order_id.empty());
    LOAD_BYBIT(cancel, "order/cancel.response.json");
    EXPECT_FALSE(read_ok<Response<CancelOrderResult>>(*cancel).result.order_id.empty());

    LOAD_BYBIT(realtime, "order/realtime.response.json");
    const auto orders = read_ok<Response<GetOrderResult>>(*realtime).result;
    EXPECT_EQ(orders.category, "linear");
    EXPECT_EQ(orders.next_page_cursor, "page_args%3Dfd4300ae-7847-404e-b947-b46980a4d140%26symbol%3D6%26");
    ASSERT_EQ(orders.list.size(), 1u);
    const GetOrderData& order = orders.list[0];
    EXPECT_EQ(order.order_id, "fd4300ae-7847-404e-b947-b46980a4d140");
    EXPECT_EQ(order.order_link_id, "test-000005");
    EXPECT_EQ(order.price, 1600.0);
    EXPECT_EQ(order.qty, 0.1);
    EXPECT_EQ(order.side, OrderSide::Buy);
    EXPECT_EQ(order.position_idx, 1u);
    EXPECT_EQ(order.avg_price, 0.0);
    EXPECT_EQ(order.order_iv, std::nullopt);               // ""
    EXPECT_EQ(order.last_price_on_created, std::nullopt);  // ""
    EXPECT_EQ(order.time_in_force, TimeInForce::GTC);
    EXPECT_EQ(order.order_type, OrderType::limit());
    EXPECT_EQ(order.take_profit, 2500.0);
    EXPECT_FALSE(order.reduce_only);
    EXPECT_EQ(order.created_time, 1684738540559u);
}

TEST(BybitRecords, OrderEntryRules) {
    LOAD_BYBIT(realtime, "order/realtime.response.json");
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = *realtime;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    using R = Response<GetOrderResult>;
    EXPECT_EQ(read_error<R>(with(R"("avgPrice": "0",)", R"("avgPrice": null,)")).substr(0, 13), "invalid type:");
    EXPECT_EQ(read_error<R>(with(R"("avgPrice": "0",)", "")), "missing field `avgPrice`");
    EXPECT_EQ(read_ok<R>(with(R"("orderIv": "",)", R"("orderIv": "UNKNOWN",)")).result.list[0].order_iv, std::nullopt);
    EXPECT_EQ(read_ok<R>(with(R"("orderIv": "",)", R"("orderIv": null,)")).result.list[0].order_iv, std::nullopt);
    EXPECT_EQ(read_error<R>(with(R"("orderIv": "",)", "")), "missing field `orderIv`");
    EXPECT_EQ(
        read_ok<R>(with(R"("createdTime": "1684738540559")", R"("createdTime": "INF")")).result.list[0].created_time,
        std::numeric_limits<std::uint64_t>::max());
    EXPECT_NE(read_error<R>(with(R"("positionIdx": 1,)", R"("positionIdx": "1",)")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("reduceOnly": false,)", R"("reduceOnly": "false",)")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("orderType": "Limit",)", R"("orderType": "StopMarket",)")), "(read)");
    EXPECT_EQ(read_error<R>(
                  with(R"("orderId": "fd4300ae-7847-404e-b947-b46980a4d140",)", R"("orderId": "a", "orderId": "a",)")),
              "duplicate field `orderId`");
}

TEST(BybitRecords, Envelope) {
    using R = Response<CreateOrderResult>;
    const std::string result = R"({"orderId":"1","orderLinkId":"c"})";
    auto body = [&](const std::string& code, const std::string& ext, const std::string& time) {
        return R"({"retCode":)" + code + R"(,"retMsg":"OK","result":)" + result + R"(,"retExtInfo":)" + ext +
               R"(,"time":)" + time + "}";
    };
    EXPECT_EQ(read_ok<R>(body("-2147483648", "{}", "18446744073709551615")).ret_code, INT32_MIN);
    EXPECT_NE(read_error<R>(body("2147483648", "{}", "0")), "(read)");
    EXPECT_NE(read_error<R>(body("\"0\"", "{}", "0")), "(read)");
    EXPECT_NE(read_error<R>(body("0.0", "{}", "0")), "(read)");
    EXPECT_NE(read_error<R>(body("0", "{}", "-1")), "(read)");
    EXPECT_NE(read_error<R>(body("0", "null", "0")), "(read)");
    const auto ext = read_ok<R>(body("0", R"({"list":[{"code":0}],"a":null,"a":1})", "0")).ret_ext_info;
    ASSERT_EQ(ext.size(), 2u);
    EXPECT_TRUE(ext.at("list").is_array());
    EXPECT_EQ(ext.at("a"), json::Value(1));  // a repeated member keeps its last value

    EXPECT_EQ(
        read_error<R>(
            R"({"ret_code":0,"ret_msg":"OK","result":{"orderId":"1","orderLinkId":"c"},"retExtInfo":{},"time":1})"),
        "missing field `retCode`");
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"result":{"orderId":"1","orderLinkId":"c"},"retExtInfo":{}})"),
              "missing field `retMsg`");
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"retMsg":"","result":null,"retExtInfo":{},"time":1})").substr(0, 13),
              "invalid type:");
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"retCode":0})"), "duplicate field `retCode`");
    EXPECT_EQ(read_error<R>(R"([0,"OK",{"orderId":"1","orderLinkId":"c"}])"),
              "invalid length 3, expected struct Response with 5 elements");
    EXPECT_EQ(read_ok<R>(R"([0,"OK",["1","c"],{},7])").result, (CreateOrderResult{"1", "c"}));
    EXPECT_NE(read_error<R>(body("0", "{}", "0") + " x"), "(read)");
    EXPECT_EQ(read_error<R>(R"({"retCode":0,"retMsg":"OK","result":{"orderId":"1"},"retExtInfo":{},"time":1})"),
              "missing field `orderLinkId`");
}

TEST(BybitRecords, PositionList) {
    LOAD_BYBIT(body, "position/list.inverse.response.json");
    const auto positions = read_ok<Response<GetPositionResult>>(*body).result;
    EXPECT_EQ(positions.category, "inverse");
    ASSERT_EQ(positions.list.size(), 1u);
    const PositionInfo& p = positions.list[0];
    EXPECT_EQ(p.position_index, 0);  // "positionIdx"
    EXPECT_EQ(p.symbol, "BTCUSD");
    EXPECT_EQ(p.side, "Sell");
    EXPECT_EQ(p.size, 300.0);
    EXPECT_EQ(p.average_entry_price, 27464.50441675);  // "avgPrice"
    EXPECT_EQ(p.leverage, 10.0);
    EXPECT_EQ(p.liquidation_price, std::nullopt);  // "liqPrice": ""
    EXPECT_EQ(p.bankruptcy_price, 999999.0);       // "bustPrice"
    EXPECT_EQ(p.position_im, 0.00010923);          // "positionIM"
    EXPECT_EQ(p.auto_add_margin, 1);
    EXPECT_EQ(p.updated_time, 1697673600012u);
    EXPECT_EQ(p.position_status, "Normal");

    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = *body;
        return text.replace(text.find(from), from.size(), to);
    };
    using R = Response<GetPositionResult>;
    EXPECT_EQ(read_error<R>(with(R"("positionIdx": 0,)", R"("positionIdx": 0, "positionIndex": 0,)")),
              "duplicate field `positionIndex`");
    EXPECT_EQ(read_error<R>(with(R"("markPrice": "28224.50",)", "")), "missing field `markPrice`");
    EXPECT_NE(read_error<R>(with(R"("markPrice": "28224.50",)", R"("markPrice": 28224.5,)")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("size": "300",)", R"("size": "",)")), "(read)");
    EXPECT_EQ(read_ok<R>(with(R"("autoAddMargin": 1,)", "")).result.list[0].auto_add_margin, std::nullopt);
    EXPECT_NE(read_error<R>(with(R"("autoAddMargin": 1,)", R"("autoAddMargin": 256,)")), "(read)");
}

TEST(BybitRecords, StreamPosition) {
    LOAD_BYBIT(body, "ws/private/position.push.json");
    using Message = PrivateWsResponse<Position>;
    const Message message = read_ok<Message>(*body);
    EXPECT_EQ(message.topic, "position");
    EXPECT_EQ(message.creation_time, 1697682317044u);
    ASSERT_EQ(message.data.size(), 1u);
    const Position& p = message.data[0];
    EXPECT_EQ(p.position_index, 2);
    EXPECT_EQ(p.side, "");
    EXPECT_EQ(p.leverage, 10.0);
    EXPECT_EQ(p.position_im, 0.0);
    EXPECT_EQ(p.liquidation_price, 0.0);
    EXPECT_EQ(p.bankruptcy_price, std::nullopt);
    EXPECT_EQ(p.cum_realised_pnl, -25.06579337);
    EXPECT_EQ(p.updated_time, 1697682317038u);
    EXPECT_TRUE(p.is_linear());
    EXPECT_FALSE(p.is_inverse());

    const std::string base = R"({"positionIdx":0,"tradeMode":0,"riskId":1,"symbol":"BTCUSDT","side":"Buy","size":"1",)"
                             R"("entryPrice":"2","markPrice":"3","positionValue":"2","positionIM":"","positionMM":"",)"
                             R"("unrealisedPnl":"0","cumRealisedPnl":"0","createdTime":"1","updatedTime":"2",)"
                             R"("tpslMode":"Full","positionStatus":"Normal")";
    const Position minimal = read_ok<Position>(base + "}");
    EXPECT_EQ(minimal.leverage, std::nullopt);
    EXPECT_EQ(minimal.take_profit, std::nullopt);
    EXPECT_EQ(minimal.category, std::nullopt);
    EXPECT_TRUE(minimal.is_linear());
    EXPECT_EQ(read_ok<Position>(base + R"(,"takeProfit":"1,000.5"})").take_profit, 1000.5);
    EXPECT_EQ(read_ok<Position>(base + R"(,"takeProfit":1.5})").take_profit, 1.5);
    EXPECT_EQ(read_ok<Position>(base + R"(,"category":"Linear"})").is_linear(), false);
    EXPECT_EQ(read_error<Position>(base + R"(,"positionIndex":0})"), "duplicate field `positionIndex`");
    EXPECT_NE(read_error<Position>(base + R"(,"riskId":"1"})"), "(read)");
    std::string without_im = base;
    without_im.erase(without_im.find(R"("positionIM":"",)"), 16);
    EXPECT_EQ(read_error<Position>(without_im + "}"), "missing field `positionIm`");
    std::string numeric_size = base;
    numeric_size.replace(numeric_size.find(R"("size":"1")"), 10, R"("size":0.01)");
    EXPECT_NE(read_error<Position>(numeric_size + "}"), "(read)");
}

TEST(BybitRecords, WalletFeeRateAccountAndTickers) {
    LOAD_BYBIT(wallet, "account/wallet-balance.response.json");
    const auto balances = read_ok<Response<GetBalanceResult>>(*wallet).result;
    ASSERT_EQ(balances.list.size(), 1u);
    EXPECT_EQ(balances.list[0].account_type, "UNIFIED");
    EXPECT_EQ(balances.list[0].total_margin_balance, 3.00326056);
    ASSERT_EQ(balances.list[0].coin.size(), 1u);
    EXPECT_EQ(balances.list[0].coin[0].coin, "BTC");
    EXPECT_EQ(balances.list[0].coin[0].available_to_borrow, 3.0);
    EXPECT_EQ(balances.list[0].coin[0].bonus, "0");

    const std::string coin = R"({"coin":"USDT","equity":"x","usdValue":"","walletBalance":12,"borrowAmount":null,)"
                             R"("availableToBorrow":"UNKNOWN","availableToWithdraw":"1,234.5","accruedInterest":"INF",)"
                             R"("totalOrderIM":"","totalPositionIM":"","totalPositionMM":"","unrealisedPnl":"",)"
                             R"("cumRealisedPnl":""})";
    EXPECT_EQ(read_error<GetBalanceData>(coin), "error while parsing a float");
    std::string good_coin = coin;
    good_coin.replace(good_coin.find(R"("equity":"x")"), 12, R"("equity":"1")");
    const auto c = read_ok<GetBalanceData>(good_coin);
    EXPECT_EQ(c.wallet_balance, 12.0);
    EXPECT_EQ(c.borrow_amount, std::nullopt);
    EXPECT_EQ(c.available_to_borrow, std::nullopt);
    EXPECT_EQ(c.available_to_withdraw, 1234.5);
    EXPECT_EQ(c.accrued_interest, std::numeric_limits<double>::infinity());
    EXPECT_EQ(c.bonus, std::nullopt);
    std::string no_wallet = good_coin;
    no_wallet.erase(no_wallet.find(R"("walletBalance":12,)"), 19);
    EXPECT_EQ(read_error<GetBalanceData>(no_wallet), "missing field `walletBalance`");

    LOAD_BYBIT(fee, "account/fee-rate.response.json");
    const auto fees = read_ok<Response<FeeRateResponse>>(*fee).result;
    EXPECT_EQ(fees.category, std::nullopt);
    ASSERT_EQ(fees.list.size(), 1u);
    EXPECT_EQ(fees.list[0], (FeeRateResult{"ETHUSDT", 0.0006, 0.0001}));
    EXPECT_EQ(read_error<FeeRateResponse>("[]"), "invalid length 0, expected struct FeeRateResponse with 2 elements");

    LOAD_BYBIT(info, "account/info.response.json");
    const auto account = read_ok<AccountInfoResponse>(*info);
    EXPECT_EQ(account.result.margin_mode, "REGULAR_MARGIN");
    EXPECT_EQ(account.result.unified_margin_status, 4);
    EXPECT_EQ(account.result.time_window, 10u);
    EXPECT_EQ(account.result.updated_time, 1697078946000u);
    std::string numeric_time = *info;
    numeric_time.replace(numeric_time.find(R"("1697078946000")"), 15, "1697078946000");
    EXPECT_NE(read_error<AccountInfoResponse>(numeric_time), "(read)");

    LOAD_BYBIT(tickers, "market/tickers.inverse.response.json");
    const auto rates = read_ok<Response<GetFundingRateResult>>(*tickers).result;
    ASSERT_EQ(rates.list.size(), 1u);
    EXPECT_EQ(rates.list[0].symbol, "BTCUSD");
    EXPECT_EQ(rates.list[0].funding_rate, 0.0001);
    EXPECT_EQ(rates.list[0].mark_price, 114898.43);
    EXPECT_EQ(rates.list[0].next_funding_time, 1760371200000u);
    EXPECT_EQ(rates.list[0].delivery_time, "0");
    EXPECT_EQ(read_error<GetFundingRateResult>("{}"), "missing field `category`");
}

TEST(BybitRecords, BatchAnswers) {
    LOAD_BYBIT(create, "order/create-batch.response.json");
    const auto created = read_ok<Response<CreateBatchOrderInfo>>(*create);
    ASSERT_EQ(created.result.list.size(), 2u);
    EXPECT_EQ(created.result.list[1],
              (CreateBatchOrderResult{"1666800494330512129", "spot-atom-03", "spot", "ATOMUSDT", "1713434102752"}));
    LOAD_BYBIT(amend, "order/amend-batch.response.json");
    EXPECT_FALSE(read_ok<Response<ReplaceBatchOrderInfo>>(*amend).result.list.empty());
    LOAD_BYBIT(cancel, "order/cancel-batch.response.json");
    EXPECT_EQ(read_ok<Response<CancelBatchOrderInfo>>(*cancel).result.list.size(), 2u);

    EXPECT_EQ(read_error<CreateBatchOrderResult>(R"({"orderId":"1","orderLinkId":"","category":"spot","symbol":"X"})"),
              "missing field `createAt`");
    EXPECT_EQ(read_ok<CancelBatchOrderResult>(R"(["1","c","spot","X"])"),
              (CancelBatchOrderResult{"1", "c", "spot", "X"}));
    EXPECT_EQ(read_error<CreateBatchOrderResult>(R"(["1","c","spot","X"])"),
              "invalid length 4, expected struct CreateBatchOrderResult with 5 elements");
    EXPECT_EQ(read_error<CancelBatchOrderInfo>("[]"),
              "invalid length 0, expected struct CancelBatchOrderInfo with 1 element");
    // One bad entry fails the whole answer.
    EXPECT_NE(
        read_error<CancelBatchOrderInfo>(R"({"list":[{"orderId":"1","orderLinkId":"","category":"spot","symbol":"X"},)"
                                         R"({"orderId":"1","orderLinkId":"","category":"spot","symbol":5}]})"),
        "(read)");
    // Items are written with Bybit's keys, in declaration order.
    EXPECT_EQ(json::to_string(created.result.list[0]),
              R"({"orderId":"1666800494330512128","orderLinkId":"spot-btc-03","category":"spot","symbol":"BTCUSDT",)"
              R"("createAt":"1713434102752"})");
    EXPECT_EQ(json::to_string(CreateOrderResult{"1", ""}), R"({"orderId":"1","orderLinkId":""})");
}

TEST(BybitRecords, InstrumentLists) {
    LOAD_BYBIT(linear, "market/instruments-info.linear.response.json");
    const auto futures = read_ok<Response<GetFuturesSymbolResult>>(*linear).result;
    ASSERT_EQ(futures.list.size(), 1u);
    const GetFuturesSymbolData& btc = futures.list[0];
    EXPECT_EQ(btc.symbol, "BTCUSDT");
    EXPECT_EQ(btc.launch_time, 1585526400000u);
    EXPECT_EQ(btc.delivery_fee_rate, "");
    EXPECT_EQ(btc.price_scale, 2.0);
    EXPECT_EQ(btc.leverage_filter.max_leverage, 100.0);
    EXPECT_EQ(btc.price_filter.tick_size, 0.1);
    EXPECT_EQ(btc.lot_size_filter.max_order_qty, 1190.0);
    EXPECT_EQ(btc.lot_size_filter.min_order_qty, 0.001);
    EXPECT_TRUE(btc.unified_margin_trade);
    EXPECT_EQ(btc.funding_interval, 480u);

    LOAD_BYBIT(prelisting, "market/instruments-info.linear-prelisting.response.json");
    EXPECT_EQ(read_ok<Response<GetFuturesSymbolResult>>(*prelisting).result.list.size(), 1u);

    LOAD_BYBIT(spot, "market/instruments-info.spot.response.json");
    const auto spots = read_ok<Response<GetSpotSymbolResult>>(*spot).result;
    ASSERT_EQ(spots.list.size(), 1u);
    EXPECT_EQ(spots.list[0].lot_size_filter.base_precision, 0.000001);
    EXPECT_EQ(spots.list[0].lot_size_filter.max_order_amt, 8000000.0);
    EXPECT_EQ(spots.list[0].innovation, "0");

    LOAD_BYBIT(option, "market/instruments-info.option.response.json");
    const auto options = read_ok<Response<GetOptionSymbolResult>>(*option).result;
    ASSERT_EQ(options.list.size(), 1u);
    EXPECT_EQ(options.list[0].options_type, "Put");
    EXPECT_EQ(options.list[0].delivery_time, 1774598400000.0);
    EXPECT_EQ(options.list[0].lot_size_filter.qty_step, 0.01);

    // The cached form reads back to the same records.
    for (const auto& text : {json::to_string(futures)}) EXPECT_EQ(read_ok<GetFuturesSymbolResult>(text), futures);
    EXPECT_EQ(read_ok<GetSpotSymbolResult>(json::to_string(spots)), spots);
    EXPECT_EQ(read_ok<GetOptionSymbolResult>(json::to_string(options)), options);
}

TEST(BybitRecords, InstrumentFieldRules) {
    EXPECT_EQ(json::to_string(GetSpotPriceFilter{0.01}), R"({"tickSize":"0.01"})");
    const std::string written = json::to_string(GetSpotSymbolData{});
    EXPECT_LT(written.find("lotSizeFilter"), written.find("priceFilter"));
    const std::string futures_written = json::to_string(GetFuturesSymbolData{});
    EXPECT_LT(futures_written.find("priceFilter"), futures_written.find("lotSizeFilter"));

    using P = GetLinearPriceFilter;
    EXPECT_EQ(read_ok<P>(R"({"minPrice":"0.01","maxPrice":5,"tickSize":"1,000"})"), (P{0.01, 5.0, 1000.0}));
    EXPECT_EQ(read_ok<P>(R"({"minPrice":"1e-3","maxPrice":"INF","tickSize":"infinity","x":{"y":[1]}})").min_price,
              0.001);
    EXPECT_EQ(read_ok<P>(R"(["0.1","100","0.5"])"), (P{0.1, 100.0, 0.5}));
    EXPECT_EQ(read_error<P>(R"(["0.1"])"), "invalid length 1, expected struct GetLinearPriceFilter with 3 elements");
    EXPECT_EQ(read_error<P>(R"({"minPrice":null,"maxPrice":5,"tickSize":1})"),
              "data did not match any variant of untagged enum StringOrFloat");
    EXPECT_NE(read_error<P>(R"({"minPrice":" 1","maxPrice":5,"tickSize":1})"), "(read)");
    EXPECT_EQ(read_error<P>(R"({"minPrice":1,"maxPrice":5,"TickSize":1})"), "missing field `tickSize`");
    EXPECT_EQ(read_error<P>(R"({"minPrice":1,"minPrice":1})"), "duplicate field `minPrice`");
    EXPECT_EQ(read_error<GetSpotPriceFilter>("[]"),
              "invalid length 0, expected struct GetSpotPriceFilter with 1 element");
    EXPECT_EQ(read_error<GetLinearLotSizeFilter>(R"({"maxOrderQty":1,"minOrderQty":1,"qtyStep":1})"),
              "missing field `postOnlyMaxOrderQty`");

    // Infinity is cached as "inf" and reads back.
    const P infinite{0.0, std::numeric_limits<double>::infinity(), 0.5};
    EXPECT_EQ(json::to_string(infinite), R"({"minPrice":"0","maxPrice":"inf","tickSize":"0.5"})");
    EXPECT_EQ(read_ok<P>(json::to_string(infinite)), infinite);

    LOAD_BYBIT(linear, "market/instruments-info.linear.response.json");
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = *linear;
        return text.replace(text.find(from), from.size(), to);
    };
    using R = Response<GetFuturesSymbolResult>;
    EXPECT_NE(read_error<R>(with(R"("unifiedMarginTrade": true)", R"("unifiedMarginTrade": "true")")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("fundingInterval": 480)", R"("fundingInterval": "480")")), "(read)");
    EXPECT_NE(read_error<R>(with(R"("launchTime": "1585526400000")", R"("launchTime": "inf")")), "(read)");
    EXPECT_EQ(read_ok<R>(with(R"("launchTime": "1585526400000")", R"("launchTime": "INF")")).result.list[0].launch_time,
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_NE(read_error<R>(with(R"("deliveryFeeRate": "")", R"("deliveryFeeRate": 0)")), "(read)");
    EXPECT_EQ(read_error<R>(with(R"("contractType": "LinearPerpetual",)", "")), "missing field `contractType`");
}

}  // namespace
}  // namespace ri_vevizidav::bybit::models
