#pragma once

// The headers of every Zoomex REST request, fixed per market and free of credentials: the key, time and signature
// travel in the signed query (signing.h), so no "X-BAPI-*" header goes out. Linear: "Content-Type:
// application/json" on a request with a body (a placement), none otherwise; inverse: "Content-Type:
// application/x-www-form-urlencoded". The builder holds no key material beyond the API key.

#include <cstdint>
#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/zoomex/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"

namespace ri_vevizidav::zoomex {

class HeadersBuilderZoomex {
public:
    HeadersBuilderZoomex(ApiType api_type, std::string api_key, std::uint64_t recv_window)
        : api_type_(api_type), api_key_(std::move(api_key)), recv_window_(recv_window) {}

    // The market's header set, whatever the request.
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;

    ApiType api_type() const { return api_type_; }
    const std::string& api_key() const { return api_key_; }
    std::uint64_t recv_window() const { return recv_window_; }

private:
    ApiType api_type_;
    std::string api_key_;
    std::uint64_t recv_window_;
};

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderZoomex>);

}  // namespace ri_vevizidav::zoomex

// HeadersBuilderZoomex { api_type: LinearContract, api_key: "key", recv_window: 1500 }
template <>
struct platform::text::Debug<ri_vevizidav::zoomex::HeadersBuilderZoomex> {
    static void write(std::string& out, const ri_vevizidav::zoomex::HeadersBuilderZoomex& b) {
        DebugStruct(out, "HeadersBuilderZoomex")
            .field("api_type", b.api_type())
            .field("api_key", b.api_key())
            .field("recv_window", b.recv_window())
            .finish();
    }
};
