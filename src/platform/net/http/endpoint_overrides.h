#pragma once

// Redirection of built-in service origins, for tests, the offline demo and mirrors.
// KESTRELON_ENDPOINT_OVERRIDES holds comma-separated `from=to` origin pairs, e.g.
//   https://api.bybit.com=https://127.0.0.1:18443,wss://stream.bybit.com=wss://127.0.0.1:18444
// URL builders pass every URL through `apply_endpoint_overrides`. TLS rules stay in force for the new
// origin: it must present a certificate the client trusts.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net::http {

struct EndpointOverride {
    std::string from;  // origin: scheme://host[:port], lower case, no path
    std::string to;

    friend bool operator==(const EndpointOverride&, const EndpointOverride&) = default;
};

struct ParsedEndpointOverrides {
    std::vector<EndpointOverride> overrides;
    std::vector<std::string> malformed;  // entries that were ignored
};

ParsedEndpointOverrides parse_endpoint_overrides(std::string_view text);

// The URL with its origin replaced by the first override whose `from` is exactly its origin; else unchanged.
std::string rewrite_origin(std::string_view url, std::span<const EndpointOverride> overrides);

// The overrides of this process, read from the environment once; the first call logs a warning naming
// each active override and each ignored entry.
const std::vector<EndpointOverride>& active_endpoint_overrides();

std::string apply_endpoint_overrides(std::string_view url);

}  // namespace platform::net::http
