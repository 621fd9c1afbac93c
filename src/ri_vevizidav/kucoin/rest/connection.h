#pragma once

// One KuCoin market's signed REST connection: the shared market connection (REST client with KuCoin's signer and
// error hook, host, raw-answer log under the market's target; zq_core/client/rest/market_connection.h) and the
// market's row. Every request of the KuCoin market clients goes through it: the address is built from the host,
// the path and the query (encoded, signed as sent), the raw answer is logged at debug level, and failures become
// general errors.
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

// What every KuCoin request shares, whatever the market: the signed REST client, the host, and the request steps.
class SignedConnection : public zq_core::client::rest::MarketConnection<RestClient> {
public:
    explicit SignedConnection(zq_core::client::rest::MarketConnection<RestClient> connection)
        : MarketConnection(std::move(connection)) {}

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded).
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr) const {
        return build_url(base_url(), path, params);
    }

    // One GET or DELETE of `path` with `params` (none: no query at all); the raw answer is logged.
    Task<RestResponse> get(std::string_view path, const QueryParams* params, std::string_view name,
                           std::string description) const;
    Task<RestResponse> del(std::string_view path, const QueryParams* params, std::string_view name,
                           std::string description) const;
    // One POST of `body` to `path`; the raw answer is logged.
    Task<RestResponse> post(std::string_view path, platform::json::Value body, std::string_view name,
                            std::string description) const;

private:
    Task<RestResponse> without_body(zq_core::client::rest::HttpMethod method, std::string_view path,
                                    const QueryParams* params, std::string_view name, std::string description) const;
};

// The signed connection of one market, with the market's row (Market for spot and spot margin, FuturesMarket for
// the futures).
template <class Row>
class RowConnection : public SignedConnection {
public:
    RowConnection(const Row& market, SignedConnection connection)
        : SignedConnection(std::move(connection)), market_(&market) {}

    const Row& market() const { return *market_; }

private:
    const Row* market_;
};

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
    const auto make = [&market](zq_core::client::rest::MarketConnection<RestClient> connection) {
        return RowConnection<Row>(market, SignedConnection(std::move(connection)));
    };
    return zq_core::client::rest::open_market_connection<RowConnection<Row>>(
        market, std::move(signer), account.environment, std::move(account.client_id), cache,
        std::move(account.settings), make);
}

using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;

// A number sent as text: the shortest decimal that reads back to the value, never in exponent form (100, 0.001).
std::string float_text(double value);

}  // namespace ri_vevizidav::kucoin
