// Newex's signature recipe and header names (headers_builder.h).

#include "ri_vevizidav/newex/headers_builder.h"

#include "zq_core/utils/time.h"

namespace ri_vevizidav::newex {

using zq_core::client::rest::HeaderList;
using zq_core::client::rest::RequestToSign;

HeadersBuilderNewex::HeadersBuilderNewex(std::string api_key, std::string api_secret)
    : api_key_(std::move(api_key)), key_(zq_core::utils::signing_key(api_secret)) {}

// Appends to the list without clearing it, so headers already there stay.
void HeadersBuilderNewex::build_headers(HeaderList& headers, const RequestToSign& request) const {
    // Read once and used twice, in the header and in the signed text. A second clock read could
    // fall in another millisecond, and the signature would then cover a timestamp that differs
    // from the one sent.
    const std::string timestamp = std::to_string(zq_core::utils::now_millis());
    headers.push_back({"NEWEX-API-KEY", api_key_});
    headers.push_back({"NEWEX-TIMESTAMP", timestamp});
    headers.push_back(
        {"NEWEX-SIGNATURE", key_.sign_hex(zq_core::client::rest::timestamped_request_text(timestamp, request))});
    headers.push_back({"Content-Type", "application/json"});
}

}  // namespace ri_vevizidav::newex
