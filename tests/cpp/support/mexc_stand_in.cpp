#include "support/mexc_stand_in.h"

#include <map>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace support {

// One JSON object without a comma at either end, because it is spliced as text into the "symbols"
// array.
const char* const mexc_btcusdt_symbol =
    R"({"symbol":"BTCUSDT","status":"1","baseAsset":"BTC","baseAssetPrecision":8,"quoteAsset":"USDT",)"
    R"("quotePrecision":2,"quoteAssetPrecision":2,"baseCommissionPrecision":8,"quoteCommissionPrecision":2,)"
    R"("orderTypes":["LIMIT","MARKET","LIMIT_MAKER"],"isSpotTradingAllowed":true,"isMarginTradingAllowed":false,)"
    R"("quoteAmountPrecision":"5","baseSizePrecision":"0.0001","permissions":["SPOT"],"filters":[],)"
    R"("maxQuoteAmount":"2000000","makerCommission":"0","takerCommission":"0.0005",)"
    R"("quoteAmountPrecisionMarket":"5","maxQuoteAmountMarket":"2000000","fullName":"Bitcoin"})";

// Spliced as text behind the recorded contracts, so it has to remain one complete JSON object; the
// separating comma is added where it is inserted.
const char* const mexc_btc_usd_contract =
    R"({"symbol":"BTC_USD","displayName":"BTC_USD SWAP","displayNameEn":"BTC_USD SWAP","positionOpenType":3,)"
    R"("baseCoin":"BTC","quoteCoin":"USD","baseCoinName":"BTC","quoteCoinName":"USD","futureType":1,)"
    R"("settleCoin":"BTC","contractSize":100,"minLeverage":1,"maxLeverage":100,"priceScale":1,"volScale":0,)"
    R"("amountScale":4,"priceUnit":0.1,"volUnit":1,"minVol":1,"maxVol":100000,"bidLimitPriceRate":0.03,)"
    R"("askLimitPriceRate":0.03,"takerFeeRate":0.0006,"makerFeeRate":0.0002,"maintenanceMarginRate":0.005,)"
    R"("initialMarginRate":0.01,"riskBaseVol":10000,"riskIncrVol":10000,"riskIncrMmr":0.005,"riskIncrImr":0.005,)"
    R"("riskLevelLimit":5,"priceCoefficientVariation":0.05,"indexOrigin":["Binance"],"state":0,"isNew":false,)"
    R"("isHot":false,"isHidden":false,"conceptPlate":[],"riskLimitType":"BY_VOLUME","maxNumOrders":[200,50],)"
    R"("marketOrderMaxLevel":15,"marketOrderPriceLimitRate1":0.03,"marketOrderPriceLimitRate2":0.005,)"
    R"("triggerProtect":0.05,"appraisal":0,"showAppraisalCountdown":0,"automaticDelivery":0,"apiAllowed":true,)"
    R"("depthStepList":["0.1","1"],"limitMaxVol":100000,"threshold":"1,000","baseCoinIconUrl":"https://x/btc.png"})";

// The shared USD-M bodies are registered first and the three bodies adapted here after them, so
// that the extended open orders and positions are the ones served.
bool MexcStandIn::serve_recorded_futures_bodies() {
    if (!serve_recorded_usdm_bodies()) return false;
    auto contracts = read_fixture("mexc/futures/market/contract-detail.response.json");
    auto open_orders = read_fixture("binance/usdm/order/open-orders.response.json");
    auto positions = read_fixture("binance/usdm/position/position-risk-v2.response.json");
    if (!contracts || !open_orders || !positions) return false;
    // The insertion is textual: the last ']' of the body has to close the list of contracts, and
    // the list must already hold an entry for the leading comma to be valid. A body without ']'
    // would make insert throw std::out_of_range.
    contracts->insert(contracts->rfind(']'), std::string(",") + mexc_btc_usd_contract);
    // Adds a second kind of order, a reduce-only stop with a "stopPrice" and a "price" of 0, under
    // the same rules for the last ']' and the comma.
    open_orders->insert(
        open_orders->rfind(']'),
        R"(,{"avgPrice":"0","clientOrderId":"stop9","cumQuote":"0","executedQty":"0","orderId":9,"origQty":"0.002",)"
        R"("origType":"STOP_MARKET","price":"0","reduceOnly":true,"side":"SELL","positionSide":"BOTH",)"
        R"("status":"NEW","stopPrice":"29000","closePosition":false,"symbol":"BTCUSDT","time":1579276756075,)"
        R"("timeInForce":"GTC","type":"STOP_MARKET","updateTime":1579276756075,"workingType":"MARK_PRICE",)"
        R"("priceProtect":false})");
    positions->insert(
        positions->rfind(']'),
        R"(,{"entryPrice":"0","marginType":"cross","isAutoAddMargin":"false","isolatedMargin":"0","leverage":"20",)"
        R"("liquidationPrice":"0","markPrice":"0.5","maxNotionalValue":"25000","positionAmt":"0","notional":"0",)"
        R"("isolatedWallet":"0","symbol":"XRPUSDT","unRealizedProfit":"0","positionSide":"BOTH","updateTime":0})");
    set_body("GET /api/v1/contract/detail", std::move(*contracts));
    set_body("GET /fapi/v1/openOrders", std::move(*open_orders));
    set_body("GET /fapi/v2/positionRisk", std::move(*positions));
    set_public("GET /api/v1/contract/detail");
    return true;
}

// All fixtures are read into `bodies` before any route is set, so a false return leaves the routes
// as they were.
bool MexcStandIn::serve_recorded_spot_bodies() {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET /api/v3/exchangeInfo", "mexc/spot/general/exchange-info.symbol"},
        {"POST /api/v3/order", "mexc/spot/order/new"},
        {"DELETE /api/v3/order", "mexc/spot/order/cancel"},
        {"GET /api/v3/openOrders", "mexc/spot/order/open-orders"},
        {"GET /api/v3/depth", "mexc/spot/market/depth"},
        {"GET /sapi/v1/capital/config/getall", "binance/spot/wallet/capital-config-getall"}};
    std::map<std::string, std::string> bodies;
    for (const auto& [route, name] : routes) {
        auto body = read_fixture(name + ".response.json");
        if (!body) return false;
        bodies[route] = std::move(*body);
    }
    // The reference stays valid while further routes are added below, since a std::map does not
    // move its elements.
    std::string& info = bodies["GET /api/v3/exchangeInfo"];
    // The fixture is a single symbol object, so the answer around it is written here: the head up
    // to the opened "symbols" array, the recorded symbol, a comma, the BTCUSDT symbol and the
    // closing "]}".
    info = R"({"timezone":"CST","serverTime":1664416590000,"rateLimits":[],"exchangeFilters":[],"symbols":[)" + info +
           "," + mexc_btcusdt_symbol + "]}";
    // Cancel-all answers with an array, here the single cancel's object in brackets. It must be
    // built before the loop below moves the bodies out.
    bodies["DELETE /api/v3/openOrders"] = "[" + bodies["DELETE /api/v3/order"] + "]";
    for (auto& [route, body] : bodies) set_body(route, std::move(body));
    set_public("GET /api/v3/exchangeInfo");
    set_public("GET /api/v3/depth");
    return true;
}

}  // namespace support
