/*
 * Answers REST requests from a table of JSON bodies keyed by route, after checking the signature
 * of those under "/private/". A test fills the table from fixtures or by hand, can lengthen an
 * order list so that it spans several pages, and can script failures for single routes. Requests
 * and setters share one State under its mutex, so a change applies from the next request on.
 */
#include "support/zoomex_stand_in.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "platform/json/json.h"
#include "support/binance_stand_in.h"  // the same query signature: hex HMAC-SHA256 of the query before it
#include "support/fixtures.h"
#include "support/request_parts.h"

namespace support {

namespace json = platform::json;

namespace {

// Sent with HTTP status 200: the refusal shows only in ret_code, so a client that checks the
// status alone would take it for success.
constexpr std::string_view bad_sign_body =
    R"({"ret_code":10004,"ret_msg":"error sign!","ext_code":"","ext_info":"","result":null,"time_now":"0"})";

bool is_linear_path(std::string_view path) { return path.ends_with("/usdt"); }
bool is_inverse_path(std::string_view path) { return path.ends_with("/inverse"); }

// No "X-BAPI-*" header (the query carries the signature), and a body's JSON content type.
bool linear_headers(const RecordedRequest& request) {
    const bool bapi = std::any_of(request.headers.begin(), request.headers.end(),
                                  [](const auto& h) { return h.first.starts_with("X-BAPI-"); });
    if (bapi) return false;
    // The type must match exactly, so a charset suffix is refused; a request without a body needs
    // none.
    return request.body.empty() || header_of(request, "Content-Type") == "application/json";
}

bool inverse_headers(const RecordedRequest& request) {
    // Asked of bodiless requests too, so a GET of the inverse order list must also carry the form
    // type.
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

// The members take no lock of their own except answer(), which holds the mutex while it calls the
// others; the setters lock it from outside.
struct ZoomexStandIn::State : StandInState<ScriptedResponse> {
    std::string api_key;
    std::string api_secret;
    std::map<std::string, std::string> bodies;
    std::map<std::string, std::size_t> listed;  // more open orders of a list route, after its body's

    // The page of a list route's orders that `params` ask for ("page" from 1, "limit" of 20 without one), in the
    // envelope of its body, with "current_page" and "last_page".
    std::optional<std::string> list_page(const std::string& route, const std::map<std::string, std::string>& params) {
        const auto more = listed.find(route);
        const auto body = bodies.find(route);
        // Without extra orders, or without a usable first order to copy below, the caller falls
        // back to the stored body as it is, whatever page was asked for.
        if (more == listed.end() || body == bodies.end()) return std::nullopt;
        json::Value answer = json_of(body->second);
        auto* result = answer.if_object() != nullptr ? (*answer.if_object())["result"].if_object() : nullptr;
        auto* data = result != nullptr ? (*result)["data"].if_array() : nullptr;
        if (data == nullptr || data->empty()) return std::nullopt;
        // Copied out, because push_back below can reallocate the array and leave a reference
        // dangling. Each added order keeps the fields of this one except its two ids.
        const json::Value first = data->front();
        for (std::size_t i = 0; i < more->second; ++i) {
            json::Value order = first;
            (*order.if_object())["order_id"] = json::Value("listed-" + std::to_string(i + 1));
            (*order.if_object())["order_link_id"] = json::Value("listed-link-" + std::to_string(i + 1));
            data->push_back(std::move(order));
        }
        const auto number = [&](const char* key, std::size_t fallback) {
            const auto found = params.find(key);
            // A missing, zero or non-numeric value reads as 0 and takes the fallback, so page - 1
            // below can't wrap around.
            const std::size_t read = found == params.end() ? 0 : std::strtoull(found->second.c_str(), nullptr, 10);
            return read > 0 ? read : fallback;
        };
        const std::size_t limit = number("limit", 20);
        const std::size_t page = number("page", 1);
        json::Value::Array slice;
        // With 1 order in the body, 49 more and a limit of 20 there are 50 orders: page 3 starts
        // at index 40 and holds 10, and last_page is (50 + 19) / 20 = 3. A page past the end comes
        // back with an empty array.
        for (std::size_t i = (page - 1) * limit; i < data->size() && slice.size() < limit; ++i) {
            slice.push_back((*data)[i]);
        }
        (*result)["current_page"] = json::Value(static_cast<std::uint64_t>(page));
        (*result)["last_page"] = json::Value(static_cast<std::uint64_t>((data->size() + limit - 1) / limit));
        (*result)["data"] = json::Value(std::move(slice));
        return json::to_string(answer);
    }

    bool signature_ok(const RecordedRequest& request, std::string_view path) const {
        const auto signed_part = signed_query(request.target, "sign");
        if (!signed_part) return false;
        const auto params = query_of(request.target);
        // Only the presence of recv_window is checked; its value plays no part in the time check
        // that follows.
        if (!params.contains("recv_window")) return false;
        if (!query_stamped_within(request.target, "timestamp", std::chrono::milliseconds(1),
                                  std::chrono::seconds(60))) {
            return false;
        }
        if (!params.contains("api_key") || params.at("api_key") != api_key) return false;
        if (is_linear_path(path) && !linear_headers(request)) return false;
        if (is_inverse_path(path) && !inverse_headers(request)) return false;
        // A path with neither suffix, such as the wallet balance, may follow either header
        // convention, but must meet one of them.
        if (!is_linear_path(path) && !is_inverse_path(path) && !linear_headers(request) && !inverse_headers(request)) {
            return false;
        }
        // Computed over the query text as it was sent, so the order and encoding of the parameters
        // count.
        return signed_part->signature == binance_signature(api_secret, signed_part->signed_text);
    }

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = path_of(request.target);
        const std::string route = route_of(request);
        // The signature comes before scripted failures, so a badly signed request is counted as
        // refused and doesn't use up a failure meant for a good one.
        if (path.starts_with("/private/") && !signature_ok(request, path)) {
            ++refused;
            return zoomex_answer(200, std::string(bad_sign_body));
        }
        if (auto scripted = failures.take(route)) return std::move(*scripted);
        // Tried before the plain body, which would otherwise answer each page with the same
        // orders.
        if (auto page = list_page(route, query_of(request.target))) return zoomex_answer(200, std::move(*page));
        const auto body = bodies.find(route);
        if (body == bodies.end()) return zoomex_answer(404, R"({"ret_code":10001,"ret_msg":"no such route"})");
        return zoomex_answer(200, body->second);
    }
};

ZoomexStandIn::ZoomexStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    // Set before answer_with receives the state, since answer() compares both with each private
    // request.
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
        // Stops at the first fixture that can't be read; routes earlier in the table keep the
        // bodies already set.
        if (!body) return false;
        // set_body locks the mutex itself, so this loop must not hold it.
        set_body(route, std::move(*body));
    }
    return true;
}

void ZoomexStandIn::list_more_orders(std::string route, std::size_t count) {
    std::lock_guard lock(state_->mutex);
    // The count replaces an earlier one and is not added to it; 0 returns the route to its plain
    // body. The route also needs a body from set_body, or it still answers 404.
    if (count == 0) {
        state_->listed.erase(route);
    } else {
        state_->listed[std::move(route)] = count;
    }
}

void ZoomexStandIn::set_body(std::string route, std::string body) {
    std::lock_guard lock(state_->mutex);
    // A count from list_more_orders stays in force, so later pages are built from the first order
    // of the new body.
    state_->bodies[std::move(route)] = std::move(body);
}

}  // namespace support
