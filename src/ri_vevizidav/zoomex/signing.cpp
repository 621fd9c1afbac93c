/*
 * Builds the address of a Zoomex request, adding the credentials when the call is signed.
 * signed_url reads the clock and leaves the rest to signed_url_at, which takes the time as an
 * argument, so a fixed time can be given to it.
 */
#include "ri_vevizidav/zoomex/signing.h"

#include "zq_core/utils/time.h"
#include "zq_core/utils/uri_query_builder.h"

namespace ri_vevizidav::zoomex {

std::expected<std::string, zq_core::domain::GeneralError> signed_url_at(std::string_view host, std::string_view path,
                                                                        QueryParams& params, const QuerySigner& signer,
                                                                        Signing signing,
                                                                        std::uint64_t timestamp_millis) {
    const bool sign = signing == Signing::Signed;
    // These have to be in the parameters before the address is built from them. They replace
    // entries of the same name and stay in the caller's own map, as it is taken by reference. A
    // public call gets neither.
    if (sign) {
        params.insert_or_assign("api_key", signer.api_key);
        params.insert_or_assign("recv_window", std::to_string(signer.recv_window));
    }
    // Zoomex names the signature "sign".
    return zq_core::utils::build_signed_uri_at(host, path, params, signer.key, sign, sign, timestamp_millis,
                                               {.signature = "sign"});
}

std::expected<std::string, zq_core::domain::GeneralError> signed_url(std::string_view host, std::string_view path,
                                                                     QueryParams& params, const QuerySigner& signer,
                                                                     Signing signing) {
    return signed_url_at(host, path, params, signer, signing, zq_core::utils::now_millis());
}

}  // namespace ri_vevizidav::zoomex
