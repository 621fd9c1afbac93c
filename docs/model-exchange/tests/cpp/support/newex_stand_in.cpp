// Newex's signature check and answers (newex_stand_in.h).

#include "support/newex_stand_in.h"

#include <mutex>

#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

// What the answers depend on. answer() holds the inherited mutex from start to end, because it
// takes scripted failures, counts refusals and records placed orders.
struct NewexStandIn::State : StandInState<ScriptedResponse> {
    std::string api_key;
    std::string api_secret;
    PlacedOrderIds orders{7000};

    // The signed text is joined without separators, in this order: timestamp, method, target,
    // body. A placement stamped 1700000000000 signs 1700000000000POST/v1/order followed directly
    // by its JSON.
    bool signed_right(const RecordedRequest& request) const {
        const std::string timestamp = header_of(request, "NEWEX-TIMESTAMP");
        return header_of(request, "NEWEX-API-KEY") == api_key &&
               stamped_within(timestamp, std::chrono::milliseconds(1), std::chrono::seconds(30)) &&
               header_of(request, "NEWEX-SIGNATURE") ==
                   hmac_sha256_hex(api_secret, timestamp + request.method + request.target + request.body);
    }

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        const std::string path = path_of(request.target);
        // Taken before the signature check, so a scripted failure answers even a badly signed
        // request, which is then not counted as refused.
        if (auto scripted = failures.take_for(request)) return std::move(*scripted);
        if (!signed_right(request)) {
            ++refused;
            return json_answer(R"({"code":10003,"msg":"invalid signature","data":null})", 401);
        }
        if (path == "/v1/instruments") return fixture_answer("newex/instruments.response.json");
        if (path == "/v1/orders/open") return fixture_answer("newex/open-orders.response.json");
        if (path == "/v1/order") {
            // The id is recorded under the client order id for later cancellations: if the first
            // placement carries "c-9", it gets 7000, and cancelling "c-9" answers 7000.
            const std::string id = orders.place(json_text(json_of(request.body), "clientOrderId"));
            return json_answer(R"({"code":0,"msg":"OK","data":{"orderId":")" + id + "\"}}");
        }
        if (path == "/v1/order/cancel") {
            // (the model's API: rewrite) The order its "orderId" names, or the one its "clientOrderId" was placed with.
            const auto body = json_of(request.body);
            // "orderId" wins when both are given and is echoed without a check that it was ever
            // placed; a "clientOrderId" nothing was placed with gives nullopt and the 30004
            // answer.
            const auto id = json_text(body, "orderId").empty() ? orders.of(json_text(body, "clientOrderId"))
                                                               : std::optional(json_text(body, "orderId"));
            if (!id) return json_answer(R"({"code":30004,"msg":"order not found","data":null})");
            return json_answer(R"({"code":0,"msg":"OK","data":{"orderId":")" + *id + "\"}}");
        }
        return json_answer(R"({"code":404,"msg":"not found","data":null})", 404);
    }
};

NewexStandIn::NewexStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    // Filled in before answer_with hands the state over, so no request is checked against an empty
    // key.
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    answer_with(state_);
}

NewexStandIn::~NewexStandIn() = default;

}  // namespace support
