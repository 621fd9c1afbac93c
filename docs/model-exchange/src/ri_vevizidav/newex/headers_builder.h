#pragma once

// The signer of every Newex REST request. The exchange's own: its header names and its recipe, (the model's API:
// rewrite) the lower-case hex HMAC-SHA256 under the secret of timestamp (milliseconds) + method + path + ("?" + query)
// + the body as sent (the kit's `timestamped_request_text`). The secret becomes a prepared key and is not kept; the
// debug form shows no credential.

#include <string>

#include "platform/text/debug.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::newex {

class HeadersBuilderNewex {
public:
    HeadersBuilderNewex(std::string api_key, std::string api_secret);

    // (the model's API: rewrite) "NEWEX-API-KEY", "NEWEX-TIMESTAMP", "NEWEX-SIGNATURE", then the JSON content type;
    // timestamped now.
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;

private:
    std::string api_key_;
    zq_core::utils::HmacSha256Key key_;
};

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderNewex>);

}  // namespace ri_vevizidav::newex

// HeadersBuilderNewex { api_key: ***, key: HMAC_SHA256 }
template <>
struct platform::text::Debug<ri_vevizidav::newex::HeadersBuilderNewex> {
    static void write(std::string& out, const ri_vevizidav::newex::HeadersBuilderNewex&) {
        DebugStruct(out, "HeadersBuilderNewex")
            .field("api_key", Verbatim{"***"})
            .field("key", Verbatim{"HMAC_SHA256"})
            .finish();
    }
};
