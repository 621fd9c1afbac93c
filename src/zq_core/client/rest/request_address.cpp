/*
 * Builds request addresses in layers: `stamped_query` reads the clock, `stamped_query_at` puts
 * that time among the parameters, and `build_url` turns them into the address or an error.
 */
#include "zq_core/client/rest/request_address.h"

#include "zq_core/utils/time.h"
#include "zq_core/utils/uri_query_builder.h"

namespace zq_core::client::rest {

std::expected<std::string, domain::GeneralError> build_url(std::string_view host, std::string_view path,
                                                           const QueryParams* params, const QueryLists* lists) {
    utils::UriQueryBuilder builder(path);
    // A null map adds nothing, so a request may have single values, lists, both or neither.
    if (params != nullptr) {
        for (const auto& [name, value] : *params) builder.add_param(name, value);
    }
    if (lists != nullptr) {
        for (const auto& [name, values] : *lists) builder.add_list_param(name, values, ',');
    }
    return std::move(builder).build(host, true);
}

std::expected<std::string, domain::GeneralError> stamped_query_at(std::string_view host, std::string_view path,
                                                                  QueryParams params, std::uint64_t millis,
                                                                  std::string_view timestamp) {
    // `params` is this call's own copy, so the caller's map stays unstamped. The stamp takes its
    // sorted place: between `symbol` and `volume` for the name `timestamp`.
    params.insert_or_assign(std::string(timestamp), std::to_string(millis));
    return build_url(host, path, &params);
}

std::expected<std::string, domain::GeneralError> stamped_query(std::string_view host, std::string_view path,
                                                               QueryParams params, std::string_view timestamp) {
    return stamped_query_at(host, path, std::move(params), utils::now_millis(), timestamp);
}

}  // namespace zq_core::client::rest
