/*
 * Cuts the path and query out of a URL as views, without copying or decoding, and joins the parts
 * of a request into the text to be signed. Both cutters start from the same remainder after the
 * host, so they agree on where the path ends. The views live only as long as the URL's own text.
 */
#include "zq_core/client/rest/headers_builder.h"

namespace zq_core::client::rest {

namespace {

// The part of the URL after its authority and before its fragment.
std::string_view after_authority(std::string_view url) {
    // The fragment goes first, so that a "?" or "/" inside it is not taken for a query or path.
    if (const auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return url;
    const auto rest = url.substr(scheme_end + 3);
    const auto path_start = rest.find_first_of("/?");
    return path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
}

}  // namespace

std::string timestamped_request_text(std::string_view timestamp, const RequestToSign& request) {
    const std::string_view method = platform::net::http::method_text(request.method);
    std::string text;
    text.reserve(timestamp.size() + method.size() + request.path.size() + request.query.size() + request.body.size() +
                 1);
    text.append(timestamp).append(method).append(request.path);
    if (!request.query.empty()) text.append("?").append(request.query);
    text.append(request.body);
    return text;
}

std::string_view url_path(std::string_view url) {
    const bool has_scheme = url.find("://") != std::string_view::npos;
    std::string_view target = after_authority(url);
    const bool has_query = target.find('?') != std::string_view::npos;
    std::string_view path = target.substr(0, target.find('?'));
    if (path.empty() && (has_scheme || has_query)) return "/";
    return path;
}

std::string_view url_query(std::string_view url) {
    std::string_view target = after_authority(url);
    // Only the first "?" separates; a later one stays in the query.
    const auto q = target.find('?');
    return q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
}

}  // namespace zq_core::client::rest
