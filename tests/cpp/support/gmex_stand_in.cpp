/*
 * Each request is handled under one lock in a fixed order: a scripted failure for its path, then
 * the header check, then the route for the path. The constructor creates the state, gives it the
 * key and hands it to the base class, which answers from it.
 */
#include "support/gmex_stand_in.h"

#include <mutex>

#include "support/request_parts.h"

namespace support {

struct GmexStandIn::State : StandInState<ScriptedResponse> {
    std::string api_key;
    PlacedOrderIds orders{9000};

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        // Routes and scripted failures compare the bare path. Without a "?" `find` gives npos and
        // `substr` keeps the whole target.
        const std::string path = request.target.substr(0, request.target.find('?'));
        // Taken before the header check, so a scripted failure also reaches a request with a wrong
        // key, which then does not count in `refused`.
        if (auto scripted = failures.take(path)) return std::move(*scripted);
        if (header_of(request, "api-key") != api_key || header_of(request, "Content-Type") != "application/json") {
            ++refused;
            return json_answer(R"({"code":401,"message":"invalid api-key","data":null})", 401);
        }
        if (path == "/api/open/exchange/getMarketList") return fixture_answer("gmex/market-list.response.json");
        if (path == "/api/open/exchange/storeEntrust") {
            return json_answer(R"({"code":0,"message":"success","data":")" + orders.place() + "\"}");
        }
        if (path == "/api/open/exchange/cancelEntrust") return fixture_answer("gmex/cancel-entrust.response.json");
        if (path == "/api/open/exchange/getCurrentEntrust") return fixture_answer("gmex/current-entrust.response.json");
        return json_answer(R"({"code":404,"message":"not found","data":null})", 404);
    }
};

GmexStandIn::GmexStandIn(const TestCa& ca, std::string api_key)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    answer_with(state_);
}

GmexStandIn::~GmexStandIn() = default;

}  // namespace support
