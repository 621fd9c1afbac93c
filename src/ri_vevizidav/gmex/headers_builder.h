#pragma once

// The headers of every Gmex request: Gmex signs nothing, the account's API key travels in its own "api-key" header
// beside the JSON content type, the same on every attempt. The key is the account's only credential: the debug form
// never shows it.

#include <string>

#include "platform/text/debug.h"
#include "ri_vevizidav/gmex/endpoints.h"
#include "zq_core/client/rest/headers_builder.h"

namespace ri_vevizidav::gmex {

class HeadersBuilderGmex {
public:
    explicit HeadersBuilderGmex(std::string api_key) : api_key_(std::move(api_key)) {}

    // Content-Type "application/json", then "api-key".
    void build_headers(zq_core::client::rest::HeaderList& headers,
                       const zq_core::client::rest::RequestToSign& request) const;

    static constexpr ApiType api_type() { return ApiType::Spot; }

private:
    std::string api_key_;
};

static_assert(zq_core::client::rest::HeadersBuilder<HeadersBuilderGmex>);

}  // namespace ri_vevizidav::gmex

// HeadersBuilderGmex { api_type: Spot, api_key: ***, parameter_map: {} }
template <>
struct platform::text::Debug<ri_vevizidav::gmex::HeadersBuilderGmex> {
    static void write(std::string& out, const ri_vevizidav::gmex::HeadersBuilderGmex& b) {
        DebugStruct(out, "HeadersBuilderGmex")
            .field("api_type", b.api_type())
            .field("api_key", Verbatim{"***"})
            .field("parameter_map", Verbatim{"{}"})
            .finish();
    }
};
