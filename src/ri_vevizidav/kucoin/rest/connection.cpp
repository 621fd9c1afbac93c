/*
 * Holds the non-template parts of the KuCoin connection.
 */
#include "ri_vevizidav/kucoin/rest/connection.h"

#include "platform/text/float.h"
#include "zq_core/client/rest/market_opening.h"

// The one instantiation behind the header's `extern template`; without it, code using the
// connection could fail to link.
template class zq_core::client::rest::MarketConnection<ri_vevizidav::kucoin::RestClient>;

namespace ri_vevizidav::kucoin {

HeadersBuilderKucoin account_signer(KucoinMarket api_type, AccountSetup& account) {
    return HeadersBuilderKucoin(api_type, std::move(account.api_key), std::move(account.api_secret),
                                std::move(account.api_passphrase));
}

std::string float_text(double value) { return platform::text::float_display(value); }

}  // namespace ri_vevizidav::kucoin
