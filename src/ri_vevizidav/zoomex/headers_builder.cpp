/*
 * Appends at most one header, a Content-Type picked by the market and, outside the inverse one, by
 * whether a body is present.
 */
#include "ri_vevizidav/zoomex/headers_builder.h"

#include <string>
#include <string_view>

namespace ri_vevizidav::zoomex {

namespace {

constexpr std::string_view content_type_header = "Content-Type";

}  // namespace

void HeadersBuilderZoomex::build_headers(zq_core::client::rest::HeaderList& headers,
                                         const zq_core::client::rest::RequestToSign& request) const {
    // Tested before the body, so inverse requests carry the form type even with an empty body.
    if (api_type_ == ApiType::InverseContract) {
        headers.push_back({std::string(content_type_header), "application/x-www-form-urlencoded"});
    } else if (!request.body.empty()) {
        headers.push_back({std::string(content_type_header), "application/json"});
    }
}

}  // namespace ri_vevizidav::zoomex
