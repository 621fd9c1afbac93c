#pragma once

// The request addresses of the Zoomex clients. A private request carries its credentials in the query: "api_key",
// "recv_window" and "timestamp" (taken once per operation) join the caller's parameters in name order, and "sign"
// (lower-case hex HMAC-SHA256 of the query before it, under the client's prepared key) comes last. Every name and
// value is percent-encoded by the core query builder first, so the signed text is the sent text and caller text
// cannot add parameters. A public request carries the caller's parameters alone.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "ri_vevizidav/zoomex/endpoints.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::zoomex {

// Whether an address carries the credentials and "sign" (private operations) or neither (the symbol list).
enum class Signing : bool { Public = false, Signed = true };

// What signs a query: the API key and receive window sent in it, and the prepared key of the API secret.
struct QuerySigner {
    std::string api_key;
    std::uint64_t recv_window = 0;
    zq_core::utils::HmacSha256Key key;
};

// "https://" + host + path, then the query; with Signed, the three credential parameters are put into `params`
// (replacing entries of those names) and "sign" appended. Fails for a host or path that does not form an address.
std::expected<std::string, zq_core::domain::GeneralError> signed_url(std::string_view host, std::string_view path,
                                                                     QueryParams& params, const QuerySigner& signer,
                                                                     Signing signing);
// As signed_url, at the given time (the signing vectors).
std::expected<std::string, zq_core::domain::GeneralError> signed_url_at(std::string_view host, std::string_view path,
                                                                        QueryParams& params, const QuerySigner& signer,
                                                                        Signing signing,
                                                                        std::uint64_t timestamp_millis);

}  // namespace ri_vevizidav::zoomex
