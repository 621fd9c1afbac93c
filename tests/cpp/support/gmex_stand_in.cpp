#include "support/gmex_stand_in.h"

#include <deque>
#include <map>
#include <mutex>

#include "support/request_parts.h"

namespace support {

struct GmexStandIn::State {
    mutable std::mutex mutex;
    std::string api_key;
    std::map<std::string, std::deque<ScriptedResponse>> failures;
    std::size_t refused = 0;
    std::uint64_t next_order_id = 9000;

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = request.target.substr(0, request.target.find('?'));
        auto failure = failures.find(path);
        if (failure != failures.end() && !failure->second.empty()) {
            ScriptedResponse scripted = std::move(failure->second.front());
            failure->second.pop_front();
            return scripted;
        }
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

GmexStandIn::GmexStandIn(const TestCa& ca, std::string api_key)
    : server_(std::make_unique<HttpsStandIn>(ca)), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    std::weak_ptr<State> weak = state_;
    server_->set_responder([weak](const RecordedRequest& request) {
        auto state = weak.lock();
        if (!state) return ScriptedResponse{};
        return state->answer(request);
    });
}

GmexStandIn::~GmexStandIn() = default;

std::string GmexStandIn::origin() const { return server_->origin(); }
std::string GmexStandIn::host() const { return "127.0.0.1:" + std::to_string(server_->port()); }

void GmexStandIn::fail_next(std::string path, ScriptedResponse answer) {
    std::lock_guard lock(state_->mutex);
    state_->failures[std::move(path)].push_back(std::move(answer));
}

void GmexStandIn::fault_next(std::string path, AnswerFault fault) { server_->fault_next(std::move(path), fault); }

std::vector<RecordedRequest> GmexStandIn::requests(std::string_view path) const {
    return requests_on(server_->requests(), path);
}

std::size_t GmexStandIn::refused_requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->refused;
}

}  // namespace support
