#include "ri_vevizidav/binance/signing.h"

#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::binance {

std::expected<std::string, zq_core::domain::GeneralError> signed_url(std::string_view host, std::string_view path,
                                                                     QueryParams& params,
                                                                     const zq_core::utils::HmacSha256Key& key,
                                                                     Signing signing) {
    const bool sign = signing == Signing::Signed;
    return zq_core::utils::build_signed_uri(host, path, params, key, sign, sign);
}

}  // namespace ri_vevizidav::binance
