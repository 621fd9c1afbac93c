/*
 * Appends the content type and the API key to the caller's list, keeping the entries already
 * there; the request itself goes unread.
 */
#include "ri_vevizidav/binance/headers_builder.h"

namespace ri_vevizidav::binance {

void ApiKeyHeadersBuilder::build_headers(zq_core::client::rest::HeaderList& headers,
                                         const zq_core::client::rest::RequestToSign&) const {
    headers.push_back(zq_core::client::rest::HeaderField{"Content-Type", "application/json"});
    headers.push_back(zq_core::client::rest::HeaderField{"X-MBX-APIKEY", api_key_});
}

}  // namespace ri_vevizidav::binance
