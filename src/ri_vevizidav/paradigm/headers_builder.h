#pragma once

// The signer of every Paradigm REST request. Each attempt is signed afresh: the message is the timestamp (Unix
// milliseconds), the method, the path (with "?" and the query when the address sent has one) and the body sent (empty
// for GET and DELETE), joined by line feeds; the signature is the Base64 HMAC-SHA256 of it, keyed with the
// Base64-decoded API secret. The key travels as the bearer token. The secret is decoded once into a prepared key and
// not kept; a secret that is not canonical standard Base64 refuses the signer. No signature is ever logged, and the
// debug form shows neither the key nor the secret.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/paradigm/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::paradigm {

inline constexpr std::uint64_t default_recv_window = 15000;

class HeaderBuilderParadigm {
public:
    // "Invalid Paradigm API secret: not standard Base64" for a secret that does not decode.
    static std::expected<HeaderBuilderParadigm, zq_core::domain::GeneralError> make(std::string api_key,
                                                                                    std::string_view api_secret,
                                                                                    std::uint64_t recv_window);

    // "Paradigm-API-Timestamp", "Paradigm-API-Signature", "Authorization" "Bearer <key>", Content-Type.
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;
    // As build_headers, at `timestamp` (Unix milliseconds as decimal text).
    void build_headers_at(zq_core::client::rest::HeaderList& headers,
                          const zq_core::client::rest::RequestToSign& request, std::string_view timestamp) const;

    // timestamp "\n" method "\n" path[?query] "\n" body (empty for GET and DELETE).
    static std::string signing_text(std::string_view timestamp, const zq_core::client::rest::RequestToSign& request);

    static constexpr ApiType api_type() { return ApiType::FutureSpreadDashboard; }
    std::uint64_t recv_window() const { return recv_window_; }

private:
    HeaderBuilderParadigm(std::string api_key, zq_core::utils::HmacSha256Key rkey, std::uint64_t recv_window)
        : api_key_(std::move(api_key)), rkey_(std::move(rkey)), recv_window_(recv_window) {}

    std::string api_key_;
    zq_core::utils::HmacSha256Key rkey_;
    std::uint64_t recv_window_;
};

static_assert(zq_core::client::rest::HeadersBuilder<HeaderBuilderParadigm>);

}  // namespace ri_vevizidav::paradigm

// HeaderBuilderParadigm { api_type: FutureSpreadDashboard, api_key: ***, recv_window: 15000, rkey: HMAC_SHA256,
// parameter_map: {} }
template <>
struct platform::text::Debug<ri_vevizidav::paradigm::HeaderBuilderParadigm> {
    static void write(std::string& out, const ri_vevizidav::paradigm::HeaderBuilderParadigm& b) {
        DebugStruct(out, "HeaderBuilderParadigm")
            .field("api_type", b.api_type())
            .field("api_key", Verbatim{"***"})
            .field("recv_window", b.recv_window())
            .field("rkey", Verbatim{"HMAC_SHA256"})
            .field("parameter_map", Verbatim{"{}"})
            .finish();
    }
};
