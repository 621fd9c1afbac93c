#include "ri_vevizidav/zoomex/headers_builder.h"

#include <span>
#include <string_view>
#include <utility>

namespace ri_vevizidav::zoomex {

namespace {

using Header = std::pair<std::string_view, std::string_view>;

constexpr Header linear_headers[] = {{"X-BAPI-SIGN-TYPE", "2"},
                                     {"X-BAPI-API-KEY", ""},
                                     {"X-BAPI-API-TIMESTAMP", ""},
                                     {"X-BAPI-API-SIGN", ""},
                                     {"X-BAPI-API-RECV-WINDOW", ""}};
constexpr Header inverse_headers[] = {{"Content-Type", "application/x-www-form-urlencoded"}};

std::span<const Header> headers_of(ApiType api_type) {
    if (api_type == ApiType::InverseContract) return inverse_headers;
    return linear_headers;
}

}  // namespace

void HeadersBuilderZoomex::build_headers(zq_core::client::rest::HeaderList& headers,
                                         const zq_core::client::rest::RequestToSign&) const {
    for (const auto& [name, value] : headers_of(api_type_)) {
        headers.push_back(zq_core::client::rest::HeaderField{std::string(name), std::string(value)});
    }
}

}  // namespace ri_vevizidav::zoomex
