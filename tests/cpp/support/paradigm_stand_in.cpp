/*
 * Answers signed REST requests for strategies, orders and order books, mostly with recorded
 * bodies. State::answer takes each request through a scripted failure if one is queued, then the
 * signature check, then a choice by method and path. Orders are not kept, so a placed order does
 * not change later listings. The paging mode, the failures and the refusal count are used under
 * the state's mutex.
 */
#include "support/paradigm_stand_in.h"

#include <openssl/evp.h>

#include <map>
#include <mutex>

#include "support/request_parts.h"
#include "support/text_codes.h"

namespace support {

namespace {

// EVP_DecodeBlock counts padding as zero bytes, so its length is a multiple of three and the
// padding must be cut off: "TQ==" decodes to 3 bytes, minus 2 leaves the single byte "M".
// Malformed input gives an empty string.
std::string base64_decoded(std::string_view base64) {
    std::string out(base64.size(), '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    if (length < 0) return {};
    std::size_t size = static_cast<std::size_t>(length);
    if (base64.ends_with("==")) {
        size -= 2;
    } else if (base64.ends_with("=")) {
        size -= 1;
    }
    out.resize(size);
    return out;
}

}  // namespace

// The secret is decoded first, because the HMAC key is its raw bytes and not the Base64 text.
// Newlines separate the four parts, and an empty body still leaves the newline after the target.
std::string paradigm_signature(std::string_view secret_base64, std::string_view timestamp, std::string_view method,
                               std::string_view target, std::string_view body) {
    const std::string key = base64_decoded(secret_base64);
    std::string message;
    message.append(timestamp).append("\n").append(method).append("\n").append(target).append("\n").append(body);
    return hmac_sha256_base64(key, message);
}

struct ParadigmStandIn::State : StandInState<ScriptedResponse> {
    std::string api_key;
    std::string api_secret;
    StrategyPaging paging = StrategyPaging::TwoPages;

    // The signature covers the full target, query string included, so changing a cursor needs a
    // new signature. A missing timestamp header refuses the request before any signature is
    // computed.
    bool signed_right(const RecordedRequest& request) const {
        const std::string timestamp = header_of(request, "Paradigm-API-Timestamp");
        return !timestamp.empty() && header_of(request, "Authorization") == "Bearer " + api_key &&
               header_of(request, "Paradigm-API-Signature") ==
                   paradigm_signature(api_secret, timestamp, request.method, request.target, request.body);
    }

    // RepeatingCursor returns "again" whatever cursor is sent, so a client that follows "next"
    // without noticing the repeat would never finish. With TwoPages, no cursor gives page one,
    // "cursor-page-2" gives page two and any other value a 400.
    ScriptedResponse strategies(const std::map<std::string, std::string>& query) const {
        switch (paging) {
            case StrategyPaging::EmptyFirstPage: return json_answer(R"({"prev":null,"next":null,"results":[]})");
            case StrategyPaging::RepeatingCursor: return json_answer(R"({"prev":null,"next":"again","results":[]})");
            case StrategyPaging::TwoPages: break;
        }
        const auto cursor = query.find("cursor");
        if (cursor == query.end()) return fixture_answer("paradigm/strategies.page-1.response.json");
        if (cursor->second == "cursor-page-2") return fixture_answer("paradigm/strategies.page-2.response.json");
        return json_answer(R"({"message":"unknown cursor"})", 400);
    }

    ScriptedResponse answer(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        // Without a '?', find returns npos and substr keeps the whole target.
        const std::string path = request.target.substr(0, request.target.find('?'));
        // Taken before the signature check, so a scripted answer also reaches a wrongly signed
        // request and leaves the refusal count alone.
        if (auto scripted = failures.take(path)) return std::move(*scripted);
        if (!signed_right(request)) {
            ++refused;
            return json_answer(R"({"code":"invalid_signature","message":"Invalid signature"})", 401);
        }
        const auto query = query_of(request.target);
        const bool get = request.method == "GET";
        if (get && path == "/v1/fs/strategies") return strategies(query);
        if (get && path == "/v1/fs/orders") {
            const auto cursor = query.find("cursor");
            if (cursor == query.end()) return fixture_answer("paradigm/orders.page-1.response.json");
            // Unlike for strategies, any cursor value leads to the second page.
            return fixture_answer("paradigm/orders.page-2.response.json");
        }
        if (request.method == "POST" && path == "/v1/fs/orders") return fixture_answer("paradigm/order.response.json");
        if (request.method == "POST" && path.starts_with("/v1/fs/orders/") && path.ends_with("/replace")) {
            return fixture_answer("paradigm/replace.response.json");
        }
        // The prefix match covers cancelling one order by its path as well as cancelling on the
        // collection; both get an empty body.
        if (request.method == "DELETE" && path.starts_with("/v1/fs/orders")) return json_answer("");
        if (get && path.starts_with("/v1/fs/strategies/") && path.ends_with("/order-book")) {
            return fixture_answer("paradigm/order-book.response.json");
        }
        return json_answer(R"({"message":"not found"})", 404);
    }
};

ParadigmStandIn::ParadigmStandIn(const TestCa& ca, std::string api_key, std::string api_secret)
    : ScriptedRestStandIn(ca), state_(std::make_shared<State>()) {
    state_->api_key = std::move(api_key);
    state_->api_secret = std::move(api_secret);
    // Comes after the credentials are filled in, since signed_right reads them for every request
    // it checks.
    answer_with(state_);
}

ParadigmStandIn::~ParadigmStandIn() = default;

// Takes the mutex that answer holds for a whole request, so the mode changes between requests and
// not during one.
void ParadigmStandIn::set_strategy_paging(StrategyPaging paging) {
    std::lock_guard lock(state_->mutex);
    state_->paging = paging;
}

}  // namespace support
