#pragma once

// The signer of every Bybit REST request: adds Bybit's authentication headers to each attempt, signing
// timestamp + API key + receive window + payload (the query as sent for GET and DELETE, the body as sent
// otherwise) with HMAC-SHA256. The secret is turned into a prepared HMAC key when the signer is made and is
// not kept; the debug form shows the key's algorithm only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"
#include "ri_vevizidav/bybit/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"
#include "zq_core/utils/hmac_key.h"

namespace ri_vevizidav::bybit {

class HeadersBuilderBybit {
public:
    // The receive windows the clients use when none is configured.
    static constexpr std::uint64_t default_recv_window = 15000;
    static constexpr std::uint64_t default_spot_recv_window = 5000;

    HeadersBuilderBybit(ApiType api_type, std::string api_key, std::string api_secret, std::uint64_t recv_window);

    // Appends the headers of one attempt, timestamped now.
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;

    // As build_headers, with the given timestamp (milliseconds since the epoch).
    void build_headers_at(zq_core::client::rest::HeaderList& headers,
                          const zq_core::client::rest::RequestToSign& request, std::uint64_t timestamp_millis) const;

    // Lower-case hex HMAC-SHA256 of `text` under the prepared key (64 characters).
    std::string sign(std::string_view text) const;

    ApiType api_type() const { return api_type_; }
    const std::string& api_key() const { return api_key_; }
    std::uint64_t recv_window() const { return recv_window_; }
    const std::map<std::string, std::string>& parameter_map() const { return parameter_map_; }

private:
    ApiType api_type_;
    std::string api_key_;
    std::uint64_t recv_window_;
    zq_core::utils::HmacSha256Key rkey_;
    std::map<std::string, std::string> parameter_map_;
};

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderBybit>);

}  // namespace ri_vevizidav::bybit

// HeadersBuilderBybit { api_type: LinearV5, api_key: "key", recv_window: 15000, rkey: HMAC_SHA256,
// parameter_map: {} }
template <>
struct platform::text::Debug<ri_vevizidav::bybit::HeadersBuilderBybit> {
    static void write(std::string& out, const ri_vevizidav::bybit::HeadersBuilderBybit& b) {
        DebugStruct(out, "HeadersBuilderBybit")
            .field("api_type", b.api_type())
            .field("api_key", b.api_key())
            .field("recv_window", b.recv_window())
            .field_with("rkey", [](std::string& o) { o.append("HMAC_SHA256"); })
            .field("parameter_map", b.parameter_map())
            .finish();
    }
};
