/*
 * Answers Binance REST requests for tests out of one State that the test and the server's answers
 * share under its mutex. A request is matched first against the scripted failures, then against
 * the listen-key routes, then checked for its signature unless its route is public, and only after
 * that answered from a computed answer or a stored body. The serving functions read recorded
 * fixtures, derive further bodies from them and store them route by route. Routes, answers and
 * bodies are looked up anew for each request, so a test can change them between two requests.
 */
#include "support/binance_stand_in.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "support/fixtures.h"
#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

// The payload is signed byte for byte, so it has to be the query text as it was sent, still
// percent-encoded; the digest of a decoded copy would differ wherever a character had been
// escaped.
std::string binance_signature(std::string_view secret, std::string_view payload) {
    return hmac_sha256_hex(secret, payload);
}

// Splitting comes before decoding, so an encoded separator stays inside its value: "symbol=A%26B"
// gives one pair with the value "A&B", where decoding first would have made two parameters of it.
std::vector<std::pair<std::string, std::string>> query_parameters(std::string_view target) {
    auto out = query_pairs(target);
    // The binding is by reference, so the pairs are decoded in place and keep the order they had
    // in the query.
    for (auto& [name, value] : out) {
        name = percent_decoded(name);
        value = percent_decoded(value);
    }
    return out;
}

namespace {

// The recorded position mode ({"dualSidePosition":true}) as a one-way account answers it: the account a test starts
// with trades in one-way mode, Binance's default.
void one_way(std::string& position_mode) {
    // The text is searched, not parsed: the first "true" becomes "false" without quotes, so the
    // member stays a JSON boolean. A body that holds no "true" is left as it is.
    const std::string hedge = "true";
    if (const auto at = position_mode.find(hedge); at != std::string::npos)
        position_mode.replace(at, hedge.size(), "false");
}

}  // namespace

// The mutex, the scripted failures and the count of refused requests come from the base. The
// members here are read in answer under that mutex, so a change from the test's side has to take
// it too, as the setters below do.
struct BinanceStandIn::State : StandInState<ScriptedResponse> {
    std::string api_key;
    std::string api_secret;
    // Keyed by method, a space and the path without its query, the form route_of gives a request;
    // a key with another spelling would never be found.
    std::map<std::string, std::string> bodies;
    // Looked up before the bodies, so a function set for a route hides its stored body for as long
    // as it is there.
    std::map<std::string, std::function<std::string(const RecordedRequest&)>> answers;
    // Routes that may be asked without a signature; a request on one of them that does carry a
    // signature is still checked.
    std::set<std::string> public_routes;
    // Listen-key routes and the keys handed out so far (a new one per call).
    std::set<std::string> listen_key_routes;
    std::vector<std::string> listen_keys;

    // The key header, no body, a timestamp, and the last parameter "signature" over the query before it.
    bool signature_ok(const RecordedRequest& request) const {
        // Gives the signature and the exact text it covers; when the query does not have that form
        // there is nothing to compare, and the request is refused.
        const auto signed_part = signed_query(request.target, "signature");
        if (!signed_part) return false;
        const auto params = query_parameters(request.target);
        // Only the presence of a timestamp with some value is asked for. It is not compared with a
        // clock, so a test can sign with a fixed time.
        const bool stamped = std::any_of(params.begin(), params.end(),
                                         [](const auto& p) { return p.first == "timestamp" && !p.second.empty(); });
        // The digest is made over the query text as it arrived and not over the decoded parameters
        // above, since the client signed the encoded form.
        return header_of(request, "X-MBX-APIKEY") == api_key && request.body.empty() && stamped &&
               signed_part->signature == binance_signature(api_secret, signed_part->signed_text);
    }

    // The lock is held for the whole answer. Functions given to set_answer therefore run one at a
    // time and under the lock, and must not call set_body, listen_keys or another member that
    // locks the same mutex.
    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string route = route_of(request);
        // Taken before any check, so a scripted answer also meets a request with a wrong key or
        // signature, and that request is not counted as refused.
        if (auto scripted = failures.take(route)) return std::move(*scripted);
        // These routes carry the key header but no signature, so they have to be settled before
        // the signature check, which would refuse them.
        if (listen_key_routes.contains(route)) {
            // API key header, no query and no body: answered with a new key each time.
            if (header_of(request, "X-MBX-APIKEY") != api_key || !request.body.empty() ||
                request.target.find('?') != std::string::npos) {
                ++refused;
                return json_answer(R"({"code":-2015,"msg":"Invalid API-key, IP, or permissions for action."})", 401);
            }
            // The number is the count of keys so far plus one, taken before the new key is added:
            // the first begins with "lk1", the second with "lk2". A test can tell from it which
            // call a key came from.
            listen_keys.push_back("lk" + std::to_string(listen_keys.size() + 1) + "-pQ7sT2vX");
            return json_answer(R"({"listenKey":")" + listen_keys.back() + "\"}");
        }
        // A public route is excused only when no signature is sent. With one, the request falls to
        // the check below, so a client that signs a public call wrongly is still noticed.
        const bool is_public = public_routes.contains(route) && request.target.find("signature=") == std::string::npos;
        if (!is_public && !signature_ok(request)) {
            ++refused;
            return json_answer(R"({"code":-1022,"msg":"Signature for this request is not valid."})", 400);
        }
        // The function sees the request only after it has passed the checks, so it can rely on a
        // signed query unless the route is public.
        if (const auto made = answers.find(route); made != answers.end()) return json_answer(made->second(request));
        const auto body = bodies.find(route);
        // An unset route is answered with 404 and not counted as refused, which keeps a forgotten
        // fixture apart from a signing error in a test's figures.
        if (body == bodies.end()) return json_answer(R"({"code":-1000,"msg":"no such route"})", 404);
        return json_answer(body->second);
    }
};

// The state is filled before answer_with hands it over, so no request can meet an empty key. Only
// the public routes of the USD-M market are entered here; the other markets add theirs with
// set_public when their bodies are served.
BinanceStandIn::BinanceStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    state_->public_routes = {"GET /fapi/v1/exchangeInfo", "GET /fapi/v1/depth", "GET /fapi/v1/premiumIndex"};
    answer_with(state_);
}

BinanceStandIn::~BinanceStandIn() = default;

// A second call for the same route replaces the first body, which is how serve_venue_usdm_bodies
// puts its longer lists over the recorded ones.
void BinanceStandIn::set_body(std::string route, std::string body) {
    std::lock_guard lock(state_->mutex);
    state_->bodies[std::move(route)] = std::move(body);
}

// The bodies are gathered in a local map and stored only at the end, so a fixture that cannot be
// read returns false with the bodies served until then unchanged.
bool BinanceStandIn::serve_recorded_usdm_bodies() {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET /fapi/v1/exchangeInfo", "general/exchange-info"},
        {"POST /fapi/v1/order", "order/new"},
        {"PUT /fapi/v1/order", "order/modify"},
        {"DELETE /fapi/v1/order", "order/cancel"},
        {"DELETE /fapi/v1/allOpenOrders", "order/cancel-all"},
        {"GET /fapi/v1/openOrders", "order/open-orders"},
        {"GET /fapi/v2/positionRisk", "position/position-risk-v2"},
        {"GET /fapi/v1/positionSide/dual", "position/position-side-dual.get"},
        {"GET /fapi/v2/account", "account/account-v2"},
        {"GET /fapi/v1/depth", "market/depth"},
        {"GET /fapi/v1/premiumIndex", "market/premium-index"}};
    // Held by route so that the batch bodies below can be put together from the single-order ones
    // before these are moved away.
    std::map<std::string, std::string> bodies;
    for (const auto& [route, name] : routes) {
        auto body = read_fixture("binance/usdm/" + name + ".response.json");
        if (!body) return false;
        bodies[route] = std::move(*body);
    }
    one_way(bodies["GET /fapi/v1/positionSide/dual"]);
    // A batch answer is an array with one entry for each order: the recorded placement first, then
    // a refusal with its own code. A client therefore has to read each entry's outcome and cannot
    // judge the batch by its status of 200.
    bodies["POST /fapi/v1/batchOrders"] =
        "[" + bodies["POST /fapi/v1/order"] + R"(,{"code":-2019,"msg":"Margin is insufficient."}])";
    bodies["PUT /fapi/v1/batchOrders"] = "[" + bodies["PUT /fapi/v1/order"] + "]";
    bodies["DELETE /fapi/v1/batchOrders"] = "[" + bodies["DELETE /fapi/v1/order"] + "]";
    // The moves empty the local bodies, so whatever is derived from them has to be built above
    // this loop.
    for (auto& [route, body] : bodies) set_body(route, std::move(body));
    return true;
}

// The recorded bodies are stored first and two of them replaced afterwards. The two fixtures are
// read a second time because the first copies have already been moved into the state.
bool BinanceStandIn::serve_venue_usdm_bodies() {
    if (!serve_recorded_usdm_bodies()) return false;
    auto open_orders = read_fixture("binance/usdm/order/open-orders.response.json");
    auto positions = read_fixture("binance/usdm/position/position-risk-v2.response.json");
    if (!open_orders || !positions) return false;
    // The last bracket closes the outer array, so text put before it becomes the last row: "[a]"
    // turns into "[a,b]". The row begins with a comma and so counts on a recorded list that is not
    // empty.
    open_orders->insert(
        open_orders->rfind(']'),
        R"(,{"avgPrice":"0","clientOrderId":"stop9","cumQuote":"0","executedQty":"0","orderId":9,"origQty":"0.002",)"
        R"("origType":"STOP_MARKET","price":"0","reduceOnly":true,"side":"SELL","positionSide":"BOTH",)"
        R"("status":"NEW","stopPrice":"29000","closePosition":false,"symbol":"BTCUSDT","time":1579276756075,)"
        R"("timeInForce":"GTC","type":"STOP_MARKET","updateTime":1579276756075,"workingType":"MARK_PRICE",)"
        R"("priceProtect":false})");
    // The row goes in the same way. Its "positionAmt" is "0", so a client has to pass over it by
    // its amount, or fail on a symbol it cannot find among the contracts.
    positions->insert(
        positions->rfind(']'),
        R"(,{"entryPrice":"0","marginType":"cross","isAutoAddMargin":"false","isolatedMargin":"0","leverage":"20",)"
        R"("liquidationPrice":"0","markPrice":"0.5","maxNotionalValue":"25000","positionAmt":"0","notional":"0",)"
        R"("isolatedWallet":"0","symbol":"XRPUSDT","unRealizedProfit":"0","positionSide":"BOTH","updateTime":0})");
    set_body("GET /fapi/v1/openOrders", std::move(*open_orders));
    set_body("GET /fapi/v2/positionRisk", std::move(*positions));
    return true;
}

// The same steps as for USD-M, on the "/dapi/" paths: read everything, turn the position mode,
// derive the batches, then store.
bool BinanceStandIn::serve_recorded_coinm_bodies() {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET /dapi/v1/exchangeInfo", "general/exchange-info"},
        {"POST /dapi/v1/order", "order/new"},
        {"PUT /dapi/v1/order", "order/modify"},
        {"DELETE /dapi/v1/order", "order/cancel"},
        {"DELETE /dapi/v1/allOpenOrders", "order/cancel-all"},
        {"GET /dapi/v1/openOrders", "order/open-orders"},
        {"GET /dapi/v1/positionRisk", "position/position-risk"},
        {"GET /dapi/v1/positionSide/dual", "position/position-side-dual.get"},
        {"GET /dapi/v1/account", "account/account"},
        {"GET /dapi/v1/premiumIndex", "market/premium-index"}};
    std::map<std::string, std::string> bodies;
    for (const auto& [route, name] : routes) {
        auto body = read_fixture("binance/coinm/" + name + ".response.json");
        if (!body) return false;
        bodies[route] = std::move(*body);
    }
    one_way(bodies["GET /dapi/v1/positionSide/dual"]);
    bodies["POST /dapi/v1/batchOrders"] =
        "[" + bodies["POST /dapi/v1/order"] + R"(,{"code":-2019,"msg":"Margin is insufficient."}])";
    bodies["PUT /dapi/v1/batchOrders"] = "[" + bodies["PUT /dapi/v1/order"] + "]";
    bodies["DELETE /dapi/v1/batchOrders"] = "[" + bodies["DELETE /dapi/v1/order"] + "]";
    for (auto& [route, body] : bodies) set_body(route, std::move(body));
    // Without these two calls the routes would ask for a signature, as the constructor lists only
    // "/fapi/" routes as public.
    set_public("GET /dapi/v1/exchangeInfo");
    set_public("GET /dapi/v1/premiumIndex");
    return true;
}

bool BinanceStandIn::serve_recorded_spot_bodies() {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET /api/v3/exchangeInfo", "spot/general/exchange-info"},
        {"POST /api/v3/order", "spot/order/new.result"},
        {"DELETE /api/v3/order", "spot/order/cancel"},
        {"GET /api/v3/openOrders", "spot/order/open-orders"},
        {"GET /api/v3/depth", "spot/market/depth"},
        {"GET /sapi/v1/capital/config/getall", "spot/wallet/capital-config-getall"},
        {"GET /sapi/v1/margin/account", "margin/account/account"},
        {"POST /sapi/v1/margin/order", "margin/order/new"},
        {"DELETE /sapi/v1/margin/order", "margin/order/cancel"},
        {"GET /sapi/v1/margin/openOrders", "margin/order/open-orders"}};
    std::map<std::string, std::string> bodies;
    for (const auto& [route, name] : routes) {
        auto body = read_fixture("binance/" + name + ".response.json");
        if (!body) return false;
        bodies[route] = std::move(*body);
    }
    // A resting stop-limit order beside each recorded open order.
    const std::string stop_row =
        R"({"symbol":"BTCUSDT","orderId":7,"orderListId":-1,"clientOrderId":"stop7","price":"41000","origQty":"0.01",)"
        R"("executedQty":"0","cummulativeQuoteQty":"0","status":"NEW","timeInForce":"GTC","type":"STOP_LOSS_LIMIT",)"
        R"("side":"SELL","stopPrice":"41500","icebergQty":"0","time":1499827319559,"updateTime":1499827319559,)"
        R"("isWorking":false,"origQuoteOrderQty":"0","workingTime":1499827319559,"selfTradePreventionMode":"NONE","isIsolated":false})";
    // The same row goes into the spot and the margin list. It must be added before the loop below
    // moves the bodies into the state.
    for (const char* route : {"GET /api/v3/openOrders", "GET /sapi/v1/margin/openOrders"}) {
        std::string& body = bodies[route];
        body.insert(body.rfind(']'), "," + stop_row);
    }
    // Binance answers a cancel-all on spot with the cancelled orders; the margin answer is read by neither client.
    bodies["DELETE /api/v3/openOrders"] = "[" + bodies["DELETE /api/v3/order"] + "]";
    // Built from the single cancel's body, so both cancel forms tell of the same order.
    bodies["DELETE /sapi/v1/margin/openOrders"] = "[" + bodies["DELETE /sapi/v1/margin/order"] + "]";
    for (auto& [route, body] : bodies) set_body(route, std::move(body));
    set_public("GET /api/v3/exchangeInfo");
    set_public("GET /api/v3/depth");
    return true;
}

// Each body is stored as soon as it is read, so when this returns false the routes ahead of the
// unreadable fixture are already being answered.
bool BinanceStandIn::serve_recorded_option_bodies() {
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET /eapi/v1/exchangeInfo", "general/exchange-info"},
        {"POST /eapi/v1/order", "order/new"},
        {"DELETE /eapi/v1/order", "order/cancel"},
        {"GET /eapi/v1/openOrders", "order/open-orders"},
        {"GET /eapi/v1/position", "position/position"},
        {"GET /eapi/v1/marginAccount", "account/margin-account"}};
    for (const auto& [route, name] : routes) {
        auto body = read_fixture("binance/options/" + name + ".response.json");
        if (!body) return false;
        set_body(route, std::move(*body));
    }
    set_body("DELETE /eapi/v1/allOpenOrders", R"({"code":0,"msg":"success"})");
    set_body("DELETE /eapi/v1/allOpenOrdersByUnderlying", R"({"code":0,"msg":"success","data":0})");
    set_public("GET /eapi/v1/exchangeInfo");
    return true;
}

// The whole set is assigned at once, so calling it again changes nothing. Until it is called,
// requests on these routes go through the signature check like any others.
void BinanceStandIn::serve_listen_keys() {
    std::lock_guard lock(state_->mutex);
    state_->listen_key_routes = {"POST /fapi/v1/listenKey", "POST /dapi/v1/listenKey", "POST /eapi/v1/listenKey"};
}

// A copy is returned, so the caller can look through it while further requests add keys.
std::vector<std::string> BinanceStandIn::listen_keys() const {
    std::lock_guard lock(state_->mutex);
    return state_->listen_keys;
}

void BinanceStandIn::set_answer(std::string route, std::function<std::string(const RecordedRequest&)> answer) {
    std::lock_guard lock(state_->mutex);
    state_->answers[std::move(route)] = std::move(answer);
}

void BinanceStandIn::set_public(std::string route) {
    std::lock_guard lock(state_->mutex);
    state_->public_routes.insert(std::move(route));
}

// Only the scripted answer is set; the route's stored body stays and answers again afterwards.
void BinanceStandIn::fail_once(std::string route, unsigned status, std::string body) {
    fail_next(std::move(route), json_answer(std::move(body), status));
}

void BinanceStandIn::drop_once(std::string route) {
    ScriptedResponse dropped;
    // With this flag the remaining fields of the answer do not matter, so they keep their
    // defaults.
    dropped.close_without_answer = true;
    fail_next(std::move(route), std::move(dropped));
}

}  // namespace support
