/*
 * Signs requests with a key prepared once from the decoded secret. Each build takes the current
 * time, composes the signing text from it and the request, and appends the headers to the caller's
 * list. Nothing in the signer changes after it is made.
 */
#include "ri_vevizidav/paradigm/headers_builder.h"

#include "zq_core/utils/base64.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::paradigm {

using zq_core::client::rest::HttpMethod;

// Decoding happens here, so a malformed secret fails at construction and not at the first request.
std::expected<HeaderBuilderParadigm, zq_core::domain::GeneralError> HeaderBuilderParadigm::make(
    std::string api_key, std::string_view api_secret, std::uint64_t recv_window) {
    auto secret = zq_core::utils::base64_decode(api_secret);
    if (!secret)
        return std::unexpected(zq_core::domain::GeneralError("Invalid Paradigm API secret: not standard Base64"));
    return HeaderBuilderParadigm(std::move(api_key), zq_core::utils::signing_key(*secret), recv_window);
}

// The third line feed is written even without a body: a GET of "/v1/fs/orders" at 1700000000000
// signs "1700000000000\nGET\n/v1/fs/orders\n".
std::string HeaderBuilderParadigm::signing_text(std::string_view timestamp,
                                                const zq_core::client::rest::RequestToSign& request) {
    const bool has_body = request.method != HttpMethod::Get && request.method != HttpMethod::Delete;
    std::string text;
    text.append(timestamp).push_back('\n');
    text.append(platform::net::http::method_text(request.method)).push_back('\n');
    text.append(request.path);
    if (!request.query.empty()) text.append("?").append(request.query);
    text.push_back('\n');
    if (has_body) text.append(request.body);
    return text;
}

void HeaderBuilderParadigm::build_headers(zq_core::client::rest::HeaderList& headers,
                                          const zq_core::client::rest::RequestToSign& request) const {
    build_headers_at(headers, request, std::to_string(zq_core::utils::now_millis()));
}

void HeaderBuilderParadigm::build_headers_at(zq_core::client::rest::HeaderList& headers,
                                             const zq_core::client::rest::RequestToSign& request,
                                             std::string_view timestamp) const {
    headers.push_back({"Paradigm-API-Timestamp", std::string(timestamp)});
    // Signs the very timestamp text sent above; a second clock reading could differ and break the
    // signature.
    headers.push_back({"Paradigm-API-Signature", rkey_.sign_base64(signing_text(timestamp, request))});
    headers.push_back({"Authorization", "Bearer " + api_key_});
    headers.push_back({"Content-Type", "application/json"});
}

}  // namespace ri_vevizidav::paradigm
