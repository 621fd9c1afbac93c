#include "ri_vevizidav/zoomex/signing.h"

#include "zq_core/utils/time.h"
#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::zoomex {

std::expected<std::string, zq_core::domain::GeneralError> signed_url_at(std::string_view host, std::string_view path,
                                                                        QueryParams& params, const QuerySigner& signer,
                                                                        Signing signing,
                                                                        std::uint64_t timestamp_millis) {
    if (signing == Signing::Signed) {
        params.insert_or_assign("api_key", signer.api_key);
        params.insert_or_assign("recv_window", std::to_string(signer.recv_window));
        params.insert_or_assign("timestamp", std::to_string(timestamp_millis));
    }
    zq_core::utils::UriQueryBuilder builder(path);
    for (const auto& [name, value] : params) builder.add_param(name, value);
    // Zoomex names the signature "sign" (the core's signed address names it "signature").
    if (signing == Signing::Signed) {
        const std::string signature = signer.key.sign_hex(builder.query());
        builder.add_param("sign", signature);
    }
    return std::move(builder).build(host, true);
}

std::expected<std::string, zq_core::domain::GeneralError> signed_url(std::string_view host, std::string_view path,
                                                                     QueryParams& params, const QuerySigner& signer,
                                                                     Signing signing) {
    return signed_url_at(host, path, params, signer, signing, zq_core::utils::now_millis());
}

}  // namespace ri_vevizidav::zoomex
