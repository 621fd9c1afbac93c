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

std::string masked_signature(std::string_view url) {
    std::string out(url);
    for (std::size_t at = out.find("signature="); at != std::string::npos; at = out.find("signature=", at + 1)) {
        if (at > 0 && out[at - 1] != '?' && out[at - 1] != '&') continue;
        const std::size_t value = at + 10;
        const std::size_t end = out.find('&', value);
        out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
    }
    return out;
}

}  // namespace ri_vevizidav::binance
