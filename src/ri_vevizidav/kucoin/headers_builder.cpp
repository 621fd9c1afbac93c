/*
 * Signs KuCoin requests and appends their access headers. The constructor prepares the key and the
 * signed passphrase once; build_headers then takes the current time and hands over to
 * build_headers_at, which signs each request.
 */
#include "ri_vevizidav/kucoin/headers_builder.h"

#include "zq_core/utils/time.h"

namespace ri_vevizidav::kucoin {

using zq_core::client::rest::HeaderField;
using zq_core::client::rest::HeaderList;
using zq_core::client::rest::RequestToSign;

HeadersBuilderKucoin::HeadersBuilderKucoin(KucoinMarket api_type, std::string api_key, std::string api_secret,
                                           std::string api_passphrase)
    : api_type_(api_type),
      api_key_(std::move(api_key)),
      rkey_(zq_core::utils::signing_key(api_secret)),
      signed_passphrase_(rkey_.sign_base64(api_passphrase)) {
    // Wiped only after the initializers above have signed it.
    zq_core::utils::wipe_secret(api_passphrase);
}

std::string HeadersBuilderKucoin::signing_text(std::string_view timestamp, const RequestToSign& request) {
    return zq_core::client::rest::timestamped_request_text(timestamp, request);
}

void HeadersBuilderKucoin::build_headers(HeaderList& headers, const RequestToSign& request) const {
    build_headers_at(headers, request, std::to_string(zq_core::utils::now_millis()));
}

void HeadersBuilderKucoin::build_headers_at(HeaderList& headers, const RequestToSign& request,
                                            std::string_view timestamp) const {
    // A client without keys (public market data, as the local trader loads it) sends no access headers.
    if (api_key_.empty()) {
        headers.push_back(HeaderField{"Content-Type", "application/json"});
        return;
    }
    headers.push_back(HeaderField{"KC-API-KEY", api_key_});
    // The timestamp signed here must be the one sent in KC-API-TIMESTAMP below; reading the clock
    // twice could give two values and a signature that does not match.
    headers.push_back(HeaderField{"KC-API-SIGN", rkey_.sign_base64(signing_text(timestamp, request))});
    headers.push_back(HeaderField{"KC-API-TIMESTAMP", std::string(timestamp)});
    headers.push_back(HeaderField{"KC-API-PASSPHRASE", signed_passphrase_});
    headers.push_back(HeaderField{"KC-API-KEY-VERSION", "2"});
    headers.push_back(HeaderField{"Content-Type", "application/json"});
}

}  // namespace ri_vevizidav::kucoin
