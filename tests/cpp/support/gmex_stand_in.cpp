#include "support/gmex_stand_in.h"

#include <mutex>

#include "support/request_parts.h"

namespace support {

struct GmexStandIn::State {
    mutable std::mutex mutex;
    std::string api_key;
    FailureScript<ScriptedResponse> failures;
    std::size_t refused = 0;
    std::uint64_t next_order_id = 9000;

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (auto scripted = failures.take(path)) return std::move(*scripted);
        if (header_of(request, "api-key") != api_key || header_of(request, "Content-Type") != "application/json") {
            ++refused;
            return json_answer(R"({"code":401,"message":"invalid api-key","data":null})", 401);
        }
        if (path == "/api/open/exchange/getMarketList") return fixture_answer("gmex/market-list.response.json");
        if (path == "/api/open/exchange/storeEntrust") {
            return json_answer(R"({"code":0,"message":"success","data":")" + std::to_string(next_order_id++) + "\"}");
        }
        if (path == "/api/open/exchange/cancelEntrust") return fixture_answer("gmex/cancel-entrust.response.json");
        if (path == "/api/open/exchange/getCurrentEntrust") return fixture_answer("gmex/current-entrust.response.json");
        return json_answer(R"({"code":404,"message":"not found","data":null})", 404);
    }
};

GmexStandIn::GmexStandIn(const TestCa& ca, std::string api_key) : RestStandIn(ca), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    answer_with(state_);
}

GmexStandIn::~GmexStandIn() = default;

void GmexStandIn::fail_next(std::string path, ScriptedResponse answer) {
    std::lock_guard lock(state_->mutex);
    state_->failures.push(std::move(path), std::move(answer));
}

std::size_t GmexStandIn::refused_requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->refused;
}

}  // namespace support
