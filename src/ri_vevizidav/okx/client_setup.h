#pragma once

// The one construction path of every OKX market client: the environment check (Testnet is refused), the
// endpoint-override check, the client id, the signer and REST connection, the host, and the market's instrument
// list (read as the market's own instrument record) from the shared cache or from OKX.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
    bool logs_instrument_address = false;          // INFO "Base url: <address>" before each instrument request
};

// Settings beside the account: transport limits, and a host that replaces the environment's (for mirrors and
// tests; normally absent, with redirection done by KESTRELON_ENDPOINT_OVERRIDES).
struct ClientSettings {
    zq_core::client::rest::ExchangeClientSettings rest;
    std::optional<std::string> rest_host;
};

struct AccountSetup {
    std::string api_key;
    std::string api_secret;
    std::string api_passphrase;
    std::optional<std::string> client_id;  // none: the market's default id
    zq_core::domain::Environment environment;
    ClientSettings settings;
};

// What a market client holds before it loads its instruments: the signed REST connection, the REST host, the
// client id and the cache key of its instrument list.
struct Connection {
    RestClient rest;
    std::string base_url;
    std::string client_id;
    std::string cache_key;
};

// Refuses an environment OKX does not serve, a malformed endpoint-override setting (it would send the requests to
// the real exchange) and a missing cache; client id: the account's or the market's default; cache key: the
// environment's REST host, "_", the market's suffix.
Result<Connection> connect(const MarketSetup& market, const zq_core::domain::SharedCache& cache, AccountSetup account);

template <class Record>
struct OpenedMarket {
    RestClient rest_client;
    std::string base_url;
    std::string client_id;
    std::vector<Record> instruments;
};

// The connection, then the market's instruments as records of `Record`.
template <class Record>
Task<OpenedMarket<Record>> open_market(MarketSetup market, zq_core::domain::SharedCache cache, AccountSetup account) {
    const zq_core::domain::Environment environment = account.environment;
    auto connection = connect(market, cache, std::move(account));
    if (!connection) co_return std::unexpected(std::move(connection.error()));
    auto instruments = co_await load_instruments<Record>(connection->rest, connection->base_url, environment,
                                                         market.inst_type, *cache, connection->cache_key, market.target,
                                                         market.families, market.logs_instrument_address);
    if (!instruments) co_return std::unexpected(std::move(instruments.error()));
    co_return OpenedMarket<Record>{std::move(connection->rest), std::move(connection->base_url),
                                   std::move(connection->client_id), std::move(*instruments)};
}

}  // namespace ri_vevizidav::okx
