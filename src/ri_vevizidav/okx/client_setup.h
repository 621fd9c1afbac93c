#pragma once

// What building any OKX market client takes, before its own conversions: the environment check (Testnet is
// refused), the endpoint-override check, the client id, the signer and REST connection, the host, and the
// market's instrument list from the shared cache or from OKX.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/okx/rest_support.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::okx {

// The market a client serves and where its instruments come from.
struct MarketSetup {
    ApiType api_type;
    zq_core::domain::Exchange exchange;
    std::string_view inst_type;                    // "instType" of the instrument request
    std::string_view cache_suffix;                 // the cache key is host + "_" + suffix
    std::span<const std::string_view> families{};  // one instrument request per family, in order
    std::string_view target;                       // the client's log target
};

struct AccountSetup {
    std::string api_key;
    std::string api_secret;
    std::string api_passphrase;
    std::optional<std::string> client_id;  // none: the market's default id
    zq_core::domain::Environment environment;
    ClientSettings settings;
};

struct OpenedMarket {
    RestClient rest_client;
    std::string base_url;
    std::string client_id;
    std::vector<models::SymbolInfoResult> instruments;
};

Task<OpenedMarket> open_market(const MarketSetup& market, zq_core::domain::SharedCache cache, AccountSetup account);

}  // namespace ri_vevizidav::okx
