#include "support/zoomex_stand_in.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "support/binance_stand_in.h"  // the same query signature: hex HMAC-SHA256 of the query before it
#include "support/fixtures.h"
#include "support/request_parts.h"

namespace support {

namespace {

constexpr std::string_view bad_sign_body =
    R"({"ret_code":10004,"ret_msg":"error sign!","ext_code":"","ext_info":"","result":null,"time_now":"0"})";

bool is_linear_path(std::string_view path) { return path.ends_with("/usdt"); }
bool is_inverse_path(std::string_view path) { return path.ends_with("/inverse"); }

bool linear_headers(const RecordedRequest& request) {
    for (const char* empty : {"X-BAPI-API-KEY", "X-BAPI-API-TIMESTAMP", "X-BAPI-API-SIGN", "X-BAPI-API-RECV-WINDOW"}) {
        const bool present = std::any_of(request.headers.begin(), request.headers.end(),
                                         [&](const auto& h) { return h.first == empty && h.second.empty(); });
        if (!present) return false;
    }
    return header_of(request, "X-BAPI-SIGN-TYPE") == "2";
}

bool inverse_headers(const RecordedRequest& request) {
    return header_of(request, "Content-Type") == "application/x-www-form-urlencoded";
}

}  // namespace

ScriptedResponse zoomex_answer(unsigned status, std::string body) {
    ScriptedResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = std::move(body);
    return response;
}

struct ZoomexStandIn::State : StandInState<ScriptedResponse> {
    std::string api_key;
    std::string api_secret;
    std::map<std::string, std::string> bodies;

    bool signature_ok(const RecordedRequest& request, std::string_view path) const {
        const auto signed_part = signed_query(request.target, "sign");
        if (!signed_part) return false;
        const auto params = query_of(request.target);
        if (!params.contains("recv_window")) return false;
        if (!query_stamped_within(request.target, "timestamp", std::chrono::milliseconds(1),
                                  std::chrono::seconds(60))) {
            return false;
        }
        if (!params.contains("api_key") || params.at("api_key") != api_key) return false;
        if (is_linear_path(path) && !linear_headers(request)) return false;
        if (is_inverse_path(path) && !inverse_headers(request)) return false;
        if (!is_linear_path(path) && !is_inverse_path(path) && !linear_headers(request) && !inverse_headers(request)) {
            return false;
        }
        return signed_part->signature == binance_signature(api_secret, signed_part->signed_text);
    }

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = path_of(request.target);
        const std::string route = route_of(request);
        if (path.starts_with("/private/") && !signature_ok(request, path)) {
            ++refused;
            return zoomex_answer(200, std::string(bad_sign_body));
        }
        if (auto scripted = failures.take(route)) return std::move(*scripted);
        const auto body = bodies.find(route);
        if (body == bodies.end()) return zoomex_answer(404, R"({"ret_code":10001,"ret_msg":"no such route"})");
        return zoomex_answer(200, body->second);
    }
};

ZoomexStandIn::ZoomexStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    answer_with(state_, zoomex_answer(503, ""));
}

ZoomexStandIn::~ZoomexStandIn() = default;

bool ZoomexStandIn::serve_recorded_bodies() {
    const std::pair<const char*, const char*> routes[] = {
        {"GET /public/v1/symbols", "zoomex/market/symbols.response.json"},
        {"POST /private/v1/order/create/usdt", "zoomex/order/create.usdt.response.json"},
        {"POST /private/v1/order/create/inverse", "zoomex/order/create.inverse.response.json"},
        {"POST /private/v1/order/cancel/usdt", "zoomex/order/cancel.response.json"},
        {"POST /private/v1/order/cancel/inverse", "zoomex/order/cancel.response.json"},
        {"GET /private/v1/order/list/usdt", "zoomex/order/list.usdt.response.json"},
        {"GET /private/v1/order/list/inverse", "zoomex/order/list.inverse.response.json"},
        {"GET /private/v1/asset/wallet/balance", "zoomex/account/wallet-balance.response.json"},
    };
    for (const auto& [route, file] : routes) {
        auto body = read_fixture(file);
        if (!body) return false;
        set_body(route, std::move(*body));
    }
    return true;
}

void ZoomexStandIn::set_body(std::string route, std::string body) {
    std::lock_guard lock(state_->mutex);
    state_->bodies[std::move(route)] = std::move(body);
}

}  // namespace support
