/*
 * Builds the header list of a REST request and, when an API key is set, signs it. The public entry
 * reads the clock and hands over to the timed variant, which joins the request into one text,
 * signs it with the key prepared at construction and appends the result. The methods are const and
 * change only the caller's list.
 */
#include "ri_vevizidav/gateio/headers_builder.h"

#include "platform/log/log.h"
#include "platform/net/http/method.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::gateio {

using zq_core::client::rest::HeaderField;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RequestToSign;

// `api_secret` is used only to derive `key_`, so each request signs without preparing the key
// again.
HeadersBuilderGateIo::HeadersBuilderGateIo(ApiType api_type, std::string api_key, std::string api_secret,
                                           std::uint64_t recv_window)
    : api_type_(api_type),
      api_key_(std::move(api_key)),
      recv_window_(recv_window),
      key_(zq_core::utils::signing_key<zq_core::utils::HmacHash::Sha512>(api_secret)) {}

std::string HeadersBuilderGateIo::signed_text(std::string_view method, std::string_view path, std::string_view query,
                                              std::string_view body, std::string_view timestamp) {
    const std::string body_digest = zq_core::utils::sha512_hex(body);
    std::string text;
    text.reserve(method.size() + path.size() + query.size() + body_digest.size() + timestamp.size() + 4);
    // An empty query still leaves its own line, as in "GET\n<path>\n\n<digest>\n<time>", and an
    // empty body still contributes a digest.
    text.append(method).append("\n").append(path).append("\n").append(query).append("\n");
    text.append(body_digest).append("\n").append(timestamp);
    return text;
}

void HeadersBuilderGateIo::build_headers(HeaderList& headers, const RequestToSign& request) const {
    build_headers_at(headers, request, zq_core::utils::now_secs());
}

void HeadersBuilderGateIo::build_headers_at(HeaderList& headers, const RequestToSign& request,
                                            std::uint64_t timestamp_secs) const {
    if ((request.method == HttpMethod::Get || request.method == HttpMethod::Delete) && !request.query.empty()) {
        KN_LOG_INFO("ri_vevizidav::gateio::headers_builder", "query_string {}",
                    platform::text::debug(std::string(request.query)));
    }
    if (!api_key_.empty()) {
        // One string serves both the signed text and the "Timestamp" header: reading the clock a
        // second time could make them differ and invalidate the signature.
        const std::string timestamp = std::to_string(timestamp_secs);
        const std::string text = signed_text(platform::net::http::method_text(request.method), request.path,
                                             request.query, request.body, timestamp);
        headers.push_back(HeaderField{"KEY", api_key_});
        headers.push_back(HeaderField{"SIGN", sign(text)});
        headers.push_back(HeaderField{"Timestamp", timestamp});
    }
    headers.push_back(HeaderField{"Content-Type", "application/json"});
    headers.push_back(HeaderField{"Accept", "application/json"});
}

}  // namespace ri_vevizidav::gateio
