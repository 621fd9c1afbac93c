#include "support/bitmart_stand_in.h"

#include <map>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace support {

const char* const bitmart_eth_usdt_symbol =
    R"({"symbol":"ETH_USDT","status":"trading","base_asset":"ETH","quote_asset":"USDT","quote_increment":"0.01",)"
    R"("base_min_size":"0.001","price_min_precision":"2","price_max_precision":"6","min_buy_amount":"5",)"
    R"("min_sell_amount":"5","expiration":"NA"})";

bool BitmartStandIn::serve_recorded_spot_bodies() {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET /spot/v1/symbols/details", "bitmart/spot/07-trading-pair-details"},
        {"POST /api/v3/order", "binance/spot/order/new.result"},
        {"DELETE /api/v3/order", "binance/spot/order/cancel"},
        {"GET /api/v3/openOrders", "binance/spot/order/open-orders"},
        {"GET /api/v3/depth", "bitmart/spot/depth.written"},
        {"GET /sapi/v1/capital/config/getall", "binance/spot/wallet/capital-config-getall"}};
    std::map<std::string, std::string> bodies;
    for (const auto& [route, name] : routes) {
        auto body = read_fixture(name + ".response.json");
        if (!body) return false;
        bodies[route] = std::move(*body);
    }
    std::string& details = bodies["GET /spot/v1/symbols/details"];
    const auto list_end = details.rfind(']');
    if (list_end == std::string::npos) return false;
    details.insert(list_end, std::string(",") + bitmart_eth_usdt_symbol);
    bodies["DELETE /api/v3/openOrders"] = "[" + bodies["DELETE /api/v3/order"] + "]";
    for (auto& [route, body] : bodies) set_body(route, std::move(body));
    set_public("GET /spot/v1/symbols/details");
    set_public("GET /api/v3/depth");
    return true;
}

}  // namespace support
