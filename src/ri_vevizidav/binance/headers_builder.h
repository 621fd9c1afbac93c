#pragma once

// The headers of every REST request in Binance's form: the JSON content type and the API key. Binance signs the
// query, not the headers (see signing.h), so the builder holds no key material beyond the API key itself. Venues
// that take Binance's request form (MEXC) build the same headers under their own name.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"

namespace ri_vevizidav::binance {

class ApiKeyHeadersBuilder {
public:
    // The receive window of the REST clients when none is configured; equal to Binance's own default, so it is
    // never sent.
    static constexpr std::uint64_t default_recv_window = 5000;
    // The receive window of the user-data-stream message builders.
    static constexpr std::uint64_t stream_recv_window = 3000;

    // A builder of the venue's name ("HeadersBuilderMexc") for the market named `api_type_name` ("Spot").
    ApiKeyHeadersBuilder(std::string_view name, std::string_view api_type_name, std::string api_key,
                         std::uint64_t recv_window)
        : name_(name), api_type_name_(api_type_name), api_key_(std::move(api_key)), recv_window_(recv_window) {}

    // Binance's builder ("HeadersBuilderBinance").
    ApiKeyHeadersBuilder(ApiType api_type, std::string api_key, std::uint64_t recv_window)
        : ApiKeyHeadersBuilder("HeadersBuilderBinance", binance::api_type_name(api_type), std::move(api_key),
                               recv_window) {}

    // Appends "Content-Type: application/json" and "X-MBX-APIKEY: <api key>", whatever the request.
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;

    std::string_view name() const { return name_; }
    std::string_view api_type_name() const { return api_type_name_; }
    const std::string& api_key() const { return api_key_; }
    std::uint64_t recv_window() const { return recv_window_; }

private:
    std::string_view name_;
    std::string_view api_type_name_;
    std::string api_key_;
    std::uint64_t recv_window_;
};

using HeadersBuilderBinance = ApiKeyHeadersBuilder;

// Binance's builder of a market, found by the market's API type wherever a venue's connection is opened.
inline ApiKeyHeadersBuilder make_headers_builder(ApiType api_type, std::string api_key, std::uint64_t recv_window) {
    return ApiKeyHeadersBuilder(api_type, std::move(api_key), recv_window);
}

static_assert(zq_core::client::rest::HeadersBuilder<ApiKeyHeadersBuilder>);

}  // namespace ri_vevizidav::binance

// HeadersBuilderBinance { api_type: LinearContract, api_key: "key", recv_window: 5000 }
template <>
struct platform::text::Debug<ri_vevizidav::binance::ApiKeyHeadersBuilder> {
    static void write(std::string& out, const ri_vevizidav::binance::ApiKeyHeadersBuilder& b) {
        DebugStruct(out, b.name())
            .field_with("api_type", [&b](std::string& text) { text.append(b.api_type_name()); })
            .field("api_key", b.api_key())
            .field("recv_window", b.recv_window())
            .finish();
    }
};
