#pragma once

// The address of one REST request, for every exchange: "https://" + host + path, then "?" and the query when it
// has parameters. Names and values are percent-encoded by the core query builder (zq_core/utils/uri_query_builder.h),
// so the query signed is the query sent and caller text cannot add parameters. The address is the exchange's own:
// the REST framework redirects its origin (KESTRELON_ENDPOINT_OVERRIDES) when it sends the request, so it is
// redirected once, there.
//
//     build_url("api.bybit.com", "/v5/order/realtime", params)   // single values, in ascending name order
//     build_url("www.okx.com", "/api/v5/account/balance", nullptr, &lists)   // ccy=BTC,ETH
//     stamped_query("api.newex.com", "/v1/account", params)   // ...&timestamp=<now, ms>: signed in a header

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

using QueryParams = std::map<std::string, std::string>;
// Parameters that carry a list in one value, each item encoded and joined by a literal "," (ccy=BTC,ETH).
using QueryLists = std::map<std::string, std::vector<std::string>>;

// The single values in ascending name order, then the lists in theirs. Fails for a host or path that do not
// form an address.
std::expected<std::string, domain::GeneralError> build_url(std::string_view host, std::string_view path,
                                                           const QueryParams* params = nullptr,
                                                           const QueryLists* lists = nullptr);
inline std::expected<std::string, domain::GeneralError> build_url(std::string_view host, std::string_view path,
                                                                  const QueryParams& params) {
    return build_url(host, path, &params);
}

// The address of a query that carries its time stamp and is signed in a header (the headers builder signs the query
// as sent, `RequestToSign::query`): `params` with `timestamp` (replacing an entry of that name) the time now in
// milliseconds since the Unix epoch, then as build_url. Taken once per operation, its attempts send the same. A query
// signed in itself takes its time stamp with its signature (zq_core/utils/uri_query_builder.h, `build_signed_uri`).
std::expected<std::string, domain::GeneralError> stamped_query(std::string_view host, std::string_view path,
                                                               QueryParams params,
                                                               std::string_view timestamp = "timestamp");
// As stamped_query, stamped `millis`.
std::expected<std::string, domain::GeneralError> stamped_query_at(std::string_view host, std::string_view path,
                                                                  QueryParams params, std::uint64_t millis,
                                                                  std::string_view timestamp = "timestamp");

}  // namespace zq_core::client::rest
