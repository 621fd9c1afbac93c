#pragma once

// The request addresses of the Binance clients. Every parameter name and value is percent-encoded by the core
// query builder, "timestamp" (taken once per operation) joins them in name order, and "signature" (hex
// HMAC-SHA256 of the query as sent, under the client's prepared key) comes last. No "recvWindow" is sent:
// Binance's default equals the clients' 5000 ms.

#include <expected>
#include <map>
#include <string>
#include <string_view>

#include "zq_core/domain/general_error.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::binance {

using QueryParams = std::map<std::string, std::string>;

// Whether an address carries "timestamp" and "signature" (private operations) or neither (public data).
enum class Signing : bool { Public = false, Signed = true };

// "https://" + host + path, then the query; with Signed, "timestamp" is put into `params` and the signature
// appended. Fails for a host or path that does not form an address.
std::expected<std::string, zq_core::domain::GeneralError> signed_url(std::string_view host, std::string_view path,
                                                                     QueryParams& params,
                                                                     const zq_core::utils::HmacSha256Key& key,
                                                                     Signing signing);

}  // namespace ri_vevizidav::binance
