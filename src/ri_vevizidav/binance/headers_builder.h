#pragma once

// The headers of every Binance REST request: the JSON content type and the API key. Binance signs the query,
// not the headers (see signing.h), so the builder holds no key material beyond the API key itself.

#include <cstdint>
#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"

namespace ri_vevizidav::binance {

class HeadersBuilderBinance {
public:
    // The receive window of the REST clients when none is configured; equal to Binance's own default, so it is
    // never sent.
    static constexpr std::uint64_t default_recv_window = 5000;
    // The receive window of the user-data-stream message builders.
    static constexpr std::uint64_t stream_recv_window = 3000;

    HeadersBuilderBinance(ApiType api_type, std::string api_key, std::uint64_t recv_window)
        : api_type_(api_type), api_key_(std::move(api_key)), recv_window_(recv_window) {}

    // Appends "Content-Type: application/json" and "X-MBX-APIKEY: <api key>", whatever the request.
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

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderBinance>);

}  // namespace ri_vevizidav::binance

// HeadersBuilderBinance { api_type: LinearContract, api_key: "key", recv_window: 5000 }
template <>
struct platform::text::Debug<ri_vevizidav::binance::HeadersBuilderBinance> {
    static void write(std::string& out, const ri_vevizidav::binance::HeadersBuilderBinance& b) {
        DebugStruct(out, "HeadersBuilderBinance")
            .field("api_type", b.api_type())
            .field("api_key", b.api_key())
            .field("recv_window", b.recv_window())
            .finish();
    }
};
