/*
 * Appends two fixed headers to the caller's list, leaving its earlier entries alone and ignoring
 * the request.
 */
#include "ri_vevizidav/gmex/headers_builder.h"

namespace ri_vevizidav::gmex {

void HeadersBuilderGmex::build_headers(zq_core::client::rest::HeaderList& headers,
                                       const zq_core::client::rest::RequestToSign&) const {
    headers.push_back({"Content-Type", "application/json"});
    headers.push_back({"api-key", api_key_});
}

}  // namespace ri_vevizidav::gmex
