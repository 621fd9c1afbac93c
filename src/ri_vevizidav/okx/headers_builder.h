#pragma once

// The signer of every OKX REST request, for every OKX market: adds OKX's access headers to each attempt. The
// signed text is timestamp + method + path + ("?" + query when the sent address has one) + (the body when one is
// sent), all taken from the request as it goes on the wire, signed with HMAC-SHA256 and written in Base64. The
// "environment" entry of the call's header parameters ("mainnet" or "demo", as the client's environment writes)
// sets the simulated-trading flag; a call without it, or with any other value, is refused before sending. A
// signer without an API key (public data only) adds the flag and the content type alone.
//
// The secret is turned into a prepared HMAC key when the signer is made and is not kept; the passphrase goes into
// its header only. The debug form shows the market and the API key alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/okx/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/domain/environment.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::okx {

// The header parameters every OKX operation hands the REST layer: "environment" = the environment's JSON text.
zq_core::client::rest::HeaderParams environment_params(zq_core::domain::Environment environment);

class HeadersBuilderOkx {
public:
    HeadersBuilderOkx(ApiType api_type, std::string api_key, std::string api_secret, std::string api_passphrase);

    // Appends the headers of one attempt, timestamped now; the refusal text when the call cannot be signed.
    std::optional<std::string> build_headers(zq_core::client::rest::HeaderList& headers,
                                             const zq_core::client::rest::RequestToSign& request) const;

    // As build_headers, with the given RFC 3339 timestamp ("2020-12-08T09:08:57.715Z").
    std::optional<std::string> build_headers_at(zq_core::client::rest::HeaderList& headers,
                                                const zq_core::client::rest::RequestToSign& request,
                                                std::string_view timestamp) const;

    // The text OKX signs for one request.
    static std::string signing_text(std::string_view timestamp, const zq_core::client::rest::RequestToSign& request);

    ApiType api_type() const { return api_type_; }
    const std::string& api_key() const { return api_key_; }

private:
    ApiType api_type_;
    std::string api_key_;
    std::string api_passphrase_;
    zq_core::utils::HmacSha256Key rkey_;
};

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderOkx>);

}  // namespace ri_vevizidav::okx

// HeadersBuilderOkx { api_type: LinearContract, api_key: "key", .. }
template <>
struct platform::text::Debug<ri_vevizidav::okx::HeadersBuilderOkx> {
    static void write(std::string& out, const ri_vevizidav::okx::HeadersBuilderOkx& b) {
        DebugStruct(out, "HeadersBuilderOkx")
            .field("api_type", b.api_type())
            .field("api_key", b.api_key())
            .finish_non_exhaustive();
    }
};
