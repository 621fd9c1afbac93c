#pragma once

// The signer of every KuCoin REST request (API key version 2), for every KuCoin market: adds KuCoin's access headers
// to each attempt. The signed text is the timestamp in milliseconds + method + path + ("?" + query when the sent
// address has one) + (the body when one is sent), all taken from the request as it goes on the wire, signed with
// HMAC-SHA256 and written in Base64. The passphrase travels signed under the same key.
//
// The secret becomes a prepared HMAC key and the passphrase its signed form when the signer is made; neither text
// is kept. The debug form shows the market, the API key, a mask for the passphrase and the key's algorithm.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::kucoin {

class HeadersBuilderKucoin {
public:
    HeadersBuilderKucoin(KucoinMarket api_type, std::string api_key, std::string api_secret,
                         std::string api_passphrase);

    // Appends the headers of one attempt, timestamped now.
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;
    // As build_headers, with the given timestamp (milliseconds since the epoch, as decimal digits).
    void build_headers_at(zq_core::client::rest::HeaderList& headers,
                          const zq_core::client::rest::RequestToSign& request, std::string_view timestamp) const;

    // The text KuCoin signs for one request.
    static std::string signing_text(std::string_view timestamp, const zq_core::client::rest::RequestToSign& request);

    KucoinMarket api_type() const { return api_type_; }
    const std::string& api_key() const { return api_key_; }

private:
    KucoinMarket api_type_;
    std::string api_key_;
    zq_core::utils::HmacSha256Key rkey_;
    std::string signed_passphrase_;  // Base64 HMAC-SHA256 of the passphrase under rkey_
};

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderKucoin>);

}  // namespace ri_vevizidav::kucoin

// HeadersBuilderKucoin { api_type: Spot, api_key: "key", api_passphrase: "********", rkey: HMAC_SHA256 }
template <>
struct platform::text::Debug<ri_vevizidav::kucoin::HeadersBuilderKucoin> {
    static void write(std::string& out, const ri_vevizidav::kucoin::HeadersBuilderKucoin& b) {
        DebugStruct(out, "HeadersBuilderKucoin")
            .field("api_type", b.api_type())
            .field("api_key", b.api_key())
            .field_with("api_passphrase", [](std::string& text) { text.append("\"********\""); })
            .field_with("rkey", [](std::string& text) { text.append("HMAC_SHA256"); })
            .finish();
    }
};
