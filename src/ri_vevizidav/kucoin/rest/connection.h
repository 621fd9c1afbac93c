#pragma once

// One KuCoin market's signed REST connection: the shared market connection (REST client with KuCoin's signer and
// error hook, host, raw-answer log under the market's target; zq_core/client/rest/market_connection.h) and the
// market's row. Every request of the KuCoin market clients goes through the shared connection's `get`, `del` and
// `post`: the address is built from the host, the path and the query (encoded, signed as sent), the raw answer is
// logged at debug level, and failures become general errors.
//
//     auto opened = open_connection(spot_market, cache, std::move(account));
//     auto reply = co_await opened->connection.get("/api/v1/accounts", &params, "get_account_balance", "Get Balance");

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "ri_vevizidav/kucoin/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::kucoin::RestClient>;

namespace ri_vevizidav::kucoin {

using zq_core::client::rest::read_body;
using zq_core::client::rest::RestResponse;

struct AccountSetup {
    std::string api_key;
    std::string api_secret;
    std::string api_passphrase;
    std::optional<std::string> client_id;  // none: the market's default id
    zq_core::domain::Environment environment;
    ClientSettings settings;
};

// What every KuCoin request shares, whatever the market: the shared connection with KuCoin's signer, whose `get`,
// `del` and `post` address a request from the host, a path and the query.
using SignedConnection = zq_core::client::rest::MarketConnection<RestClient>;

// The signed connection of one market, with the market's row (Market for spot and spot margin, FuturesMarket for
// the futures).
template <class Row>
using RowConnection = zq_core::client::rest::RowConnection<RestClient, Row>;

using Connection = RowConnection<Market>;
using FuturesConnection = RowConnection<FuturesMarket>;

// The signer of `account` for the market `api_type`; its secret and passphrase are moved out of the account.
HeadersBuilderKucoin account_signer(KucoinMarket api_type, AccountSetup& account);

// A market's connection, its client id and its instrument list's cache key
// (zq_core/client/rest/market_opening.h): the client id the account's or the market's default ("kucoin-spot"), the
// host the settings' or the environment's; the cache key is the environment's REST host, "_", the row's suffix.
template <class Row>
Result<zq_core::client::rest::OpenedConnection<RowConnection<Row>>> open_connection(
    const Row& market, const zq_core::domain::SharedCache& cache, AccountSetup account) {
    auto signer = account_signer(market.api_type, account);
    return zq_core::client::rest::open_market_connection<RowConnection<Row>>(
        market, std::move(signer), account.environment, std::move(account.client_id), cache,
        std::move(account.settings));
}

using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;

// A number sent as text: the shortest decimal that reads back to the value, never in exponent form (100, 0.001).
std::string float_text(double value);

}  // namespace ri_vevizidav::kucoin
