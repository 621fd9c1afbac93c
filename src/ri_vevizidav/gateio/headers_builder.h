#pragma once

// The signer of every Gate.io REST request: adds Gate.io's authentication headers to each attempt. The signed text
// is the method, the path, the query and the lower-case hex SHA-512 of the body, all as sent, and the time in
// seconds, joined by "\n"; the signature is its lower-case hex HMAC-SHA512. The secret is turned into a prepared
// HMAC key when the signer is made and is not kept; the debug form shows the market, the key and the receive window.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::gateio {

class HeadersBuilderGateIo {
public:
    // The receive window the clients use when none is configured (neither signed nor sent).
    static constexpr std::uint64_t default_recv_window = 5000;

    HeadersBuilderGateIo(ApiType api_type, std::string api_key, std::string api_secret, std::uint64_t recv_window);

    // Appends "KEY", "SIGN", "Timestamp", "Content-Type" and "Accept" for one attempt, timestamped now. Without an
    // API key (public data for the local trader) only the content headers.
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;

    // As build_headers, with the given time (seconds since the epoch).
    void build_headers_at(zq_core::client::rest::HeaderList& headers,
                          const zq_core::client::rest::RequestToSign& request, std::uint64_t timestamp_secs) const;

    // method, path, query, hex SHA-512 of body and timestamp, joined by "\n".
    static std::string signed_text(std::string_view method, std::string_view path, std::string_view query,
                                   std::string_view body, std::string_view timestamp);
    // Lower-case hex HMAC-SHA512 of `text` under the prepared key (128 characters).
    std::string sign(std::string_view text) const { return key_.sign_hex(text); }

    ApiType api_type() const { return api_type_; }
    const std::string& api_key() const { return api_key_; }
    std::uint64_t recv_window() const { return recv_window_; }

private:
    ApiType api_type_;
    std::string api_key_;
    std::uint64_t recv_window_;
    zq_core::utils::HmacSha512Key key_;
};

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderGateIo>);

}  // namespace ri_vevizidav::gateio

// HeadersBuilderGateIo { api_type: LinearContract, api_key: "key", recv_window: 5000 }
template <>
struct platform::text::Debug<ri_vevizidav::gateio::HeadersBuilderGateIo> {
    static void write(std::string& out, const ri_vevizidav::gateio::HeadersBuilderGateIo& b) {
        DebugStruct(out, "HeadersBuilderGateIo")
            .field("api_type", b.api_type())
            .field("api_key", b.api_key())
            .field("recv_window", b.recv_window())
            .finish();
    }
};
