#pragma once

// Redirection of built-in service origins, for tests, the offline demo and mirrors.
// KESTRELON_ENDPOINT_OVERRIDES holds comma-separated `from=to` origin pairs, e.g.
//   https://api.bybit.com=https://127.0.0.1:18443,wss://stream.bybit.com=wss://127.0.0.1:18444
// URL builders pass every URL through `apply_endpoint_overrides`. TLS rules stay in force for the new
// origin: it must present a certificate the client trusts. A malformed entry is an error, never skipped: a
// request meant for a stand-in must not reach the real service because of a typo. Clients that use the
// overrides refuse to be built while the setting holds one (`check_endpoint_overrides`).

#include <expected>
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
    std::vector<std::string> malformed;  // entries that are not origin pairs
};

ParsedEndpointOverrides parse_endpoint_overrides(std::string_view text);

// The URL with its origin replaced by the first override whose `from` is exactly its origin; else unchanged.
std::string rewrite_origin(std::string_view url, std::span<const EndpointOverride> overrides);

// "KESTRELON_ENDPOINT_OVERRIDES holds a malformed entry: `x` (expected scheme://host[:port]=scheme://host[:port])"
std::string malformed_overrides_text(std::span<const std::string> malformed);

// The overrides of this process, read from the environment once; the first call logs a warning naming each
// active override, or an error naming the malformed entries. The error text names every malformed entry.
const std::expected<std::vector<EndpointOverride>, std::string>& active_endpoint_overrides();

// Succeeds when the process's setting has no malformed entry.
std::expected<void, std::string> check_endpoint_overrides();

// The URL with the process's overrides applied, or the error of a malformed setting.
std::expected<std::string, std::string> apply_endpoint_overrides(std::string_view url);

}  // namespace platform::net::http
