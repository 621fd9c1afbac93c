/*
 * Serves Bitmart's own detail routes beside the Binance-form routes through the state and checks
 * of BinanceStandIn. Spot and futures bodies come from fixtures, whose symbol and contract lists
 * are lengthened by one written entry each. For futures, keep_futures_orders can then put
 * functions over three of the stored bodies, and these share one book of orders, so that a
 * placement shows up in the open orders until a cancel-all removes it.
 */
#include "support/bitmart_stand_in.h"

#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/free_value.h"
#include "platform/json/write.h"
#include "support/fixtures.h"

namespace support {

// A bare JSON object, put as text into the recorded list by serve_recorded_spot_bodies, which adds
// the comma before it; a syntax error here would break the whole answer.
const char* const bitmart_eth_usdt_symbol =
    R"({"symbol":"ETH_USDT","status":"trading","base_asset":"ETH","quote_asset":"USDT","quote_increment":"0.01",)"
    R"("base_min_size":"0.001","price_min_precision":"2","price_max_precision":"6","min_buy_amount":"5",)"
    R"("min_sell_amount":"5","expiration":"NA"})";

const char* const bitmart_btc_usd_contract =
    R"({"symbol":"BTCUSD","product_type":1,"open_timestamp":1594080000000,"expire_timestamp":0,)"
    R"("settle_timestamp":0,"base_asset":"BTC","quote_asset":"USD","last_price":"67123.5","volume_24h":"1000",)"
    R"("turnover_24h":"67123500","index_price":"67120.5","index_name":"BTCUSD","contract_size":"1",)"
    R"("min_leverage":"1","max_leverage":"100","price_precision":"0.5","vol_precision":"1","max_volume":"10000",)"
    R"("min_volume":"1","funding_rate":"0.0001","expected_funding_rate":"0.0001","open_interest":"100",)"
    R"("open_interest_value":"6712350"})";

// The Binance-form routes are filled first and the contract list is added after them. When only
// the contract fixture is unreadable, this returns false with the USD-M bodies already stored.
bool BitmartStandIn::serve_recorded_futures_bodies() {
    if (!serve_venue_usdm_bodies()) return false;
    auto contracts = read_fixture("bitmart/futures/01-contract-details.response.json");
    if (!contracts) return false;
    // The last bracket of the body is taken as the end of the contract list, so the list has to be
    // the last array in the recorded answer.
    contracts->insert(contracts->rfind(']'), std::string(",") + bitmart_btc_usd_contract);
    set_body("GET /contract/public/details", std::move(*contracts));
    set_public("GET /contract/public/details");
    // This route is already among those the constructor makes public; as they form a set, adding
    // it again changes nothing.
    set_public("GET /fapi/v1/depth");
    return true;
}

namespace {

// One kept futures order: the USD-M order record of the placement's parameters.
platform::json::Value kept_order(const std::vector<std::pair<std::string, std::string>>& params, std::uint64_t id) {
    // Gives the first parameter of that name, or the text for an absent one. A parameter that was
    // sent empty stays empty and does not get the default.
    const auto param = [&](std::string_view key, std::string_view absent) {
        for (const auto& [name, value] : params) {
            if (name == key) return value;
        }
        return std::string(absent);
    };
    // A placement without a client order id gets one made from its number: order 1 becomes "bm-1".
    const std::string client_id = param("newClientOrderId", "bm-" + std::to_string(id));
    // Prices and amounts stay the texts that were sent, while the id is a number and the flags are
    // booleans. A flag is true only for exactly "true", so any other spelling reads as false.
    return platform::json::Value::Object{{"avgPrice", "0"},
                                         {"clientOrderId", client_id},
                                         {"closePosition", param("closePosition", "false") == "true"},
                                         {"cumQty", "0"},
                                         {"cumQuote", "0"},
                                         {"executedQty", "0"},
                                         {"orderId", id},
                                         {"origQty", param("quantity", "0")},
                                         {"origType", param("type", "")},
                                         {"positionSide", param("positionSide", "BOTH")},
                                         {"price", param("price", "0")},
                                         {"priceProtect", false},
                                         {"reduceOnly", param("reduceOnly", "false") == "true"},
                                         {"side", param("side", "")},
                                         {"status", "NEW"},
                                         {"stopPrice", param("stopPrice", "0")},
                                         {"symbol", param("symbol", "")},
                                         {"time", 1700000000000},
                                         {"timeInForce", param("timeInForce", "GTC")},
                                         {"type", param("type", "")},
                                         {"updateTime", 1700000000000},
                                         {"workingType", "CONTRACT_PRICE"}};
}

// An absent symbol gives the empty text, which the open-orders answer below takes as a request for
// every kept order.
std::string symbol_of(const RecordedRequest& request) {
    for (const auto& [name, value] : query_parameters(request.target)) {
        if (name == "symbol") return value;
    }
    return "";
}

}  // namespace

// The three functions replace the stored bodies of their routes, since computed answers are looked
// up first. A single cancel has no function here, so it still gives its recorded answer and leaves
// the book as it is.
void BitmartStandIn::keep_futures_orders() {
    struct Book {
        std::vector<platform::json::Value> orders;
        std::uint64_t next_id = 1;
    };
    // The answers run one request at a time (set_answer).
    auto book = std::make_shared<Book>();
    set_answer("POST /fapi/v1/order", [book](const RecordedRequest& request) {
        // The number is given out and raised in one step, so ids run 1, 2, 3 and are not used
        // again after a cancel-all.
        book->orders.push_back(kept_order(query_parameters(request.target), book->next_id++));
        return platform::json::to_string(book->orders.back());
    });
    set_answer("GET /fapi/v1/openOrders", [book](const RecordedRequest& request) {
        const std::string symbol = symbol_of(request);
        platform::json::Value::Array listed;
        for (const auto& order : book->orders) {
            // The two dereferences are unchecked; they hold because kept_order gives each order a
            // "symbol" that is a text.
            if (symbol.empty() || *order.find("symbol")->if_string() == symbol) listed.push_back(order);
        }
        return platform::json::to_string(platform::json::Value(std::move(listed)));
    });
    set_answer("DELETE /fapi/v1/allOpenOrders", [book](const RecordedRequest& request) {
        const std::string symbol = symbol_of(request);
        // Only an exact match is removed. Unlike the open-orders answer, a request without a
        // symbol does not stand for all orders here, as the empty text equals no named symbol.
        std::erase_if(book->orders, [&](const auto& order) { return *order.find("symbol")->if_string() == symbol; });
        return std::string(R"({"code":200,"msg":"The operation of cancel all open order is done."})");
    });
}

// Hides the Binance function of the same name, which is not virtual: which of the two runs depends
// on the type it is called through.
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
    // Checked before the insert, because inserting at npos would throw instead of letting this
    // return false.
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
