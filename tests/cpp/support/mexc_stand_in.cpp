#include "support/mexc_stand_in.h"

#include <map>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace support {

const char* const mexc_btcusdt_symbol =
    R"({"symbol":"BTCUSDT","status":"1","baseAsset":"BTC","baseAssetPrecision":8,"quoteAsset":"USDT",)"
    R"("quotePrecision":2,"quoteAssetPrecision":2,"baseCommissionPrecision":8,"quoteCommissionPrecision":2,)"
    R"("orderTypes":["LIMIT","MARKET","LIMIT_MAKER"],"isSpotTradingAllowed":true,"isMarginTradingAllowed":false,)"
    R"("quoteAmountPrecision":"5","baseSizePrecision":"0.0001","permissions":["SPOT"],"filters":[],)"
    R"("maxQuoteAmount":"2000000","makerCommission":"0","takerCommission":"0.0005",)"
    R"("quoteAmountPrecisionMarket":"5","maxQuoteAmountMarket":"2000000","fullName":"Bitcoin"})";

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
    std::string& info = bodies["GET /api/v3/exchangeInfo"];
    info = R"({"timezone":"CST","serverTime":1664416590000,"rateLimits":[],"exchangeFilters":[],"symbols":[)" + info +
           "," + mexc_btcusdt_symbol + "]}";
    bodies["DELETE /api/v3/openOrders"] = "[" + bodies["DELETE /api/v3/order"] + "]";
    for (auto& [route, body] : bodies) set_body(route, std::move(body));
    set_public("GET /api/v3/exchangeInfo");
    set_public("GET /api/v3/depth");
    return true;
}

}  // namespace support
