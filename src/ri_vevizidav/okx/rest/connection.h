#pragma once

// One OKX market's signed REST connection: the shared market connection (REST client with OKX's signer and error
// hook, host, raw-answer log under the market's target; zq_core/client/rest/market_connection.h) and the
// environment, whose "x-simulated-trading" flag goes with every request. Every request of the OKX market clients
// goes through it; it is opened by the one construction path (zq_core/client/rest/market_opening.h), after OKX's
// own refusal of Testnet.
//
//     auto opened = open_connection(market, cache, std::move(account));
//     auto address = opened->connection.url("/api/v5/account/balance", nullptr, &lists);
//     auto reply = co_await opened->connection.get(std::move(*address), "get_account_balance", "Get Balance");

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "ri_vevizidav/okx/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::okx::RestClient>;

namespace ri_vevizidav::okx {

using zq_core::client::rest::request_failure;
using zq_core::client::rest::RestResponse;

struct AccountSetup {
    std::string api_key;
    std::string api_secret;
    std::string api_passphrase;
    std::optional<std::string> client_id;  // none: the market's default id
    zq_core::domain::Environment environment;
    ClientSettings settings;
};

class Connection : public zq_core::client::rest::MarketConnection<RestClient> {
public:
    Connection(zq_core::domain::Environment environment, zq_core::client::rest::MarketConnection<RestClient> connection)
        : MarketConnection(std::move(connection)), environment_(environment) {}

    zq_core::domain::Environment environment() const { return environment_; }
    // One signed GET of `address` (the shared connection's url), the environment's flag beside it; the raw answer
    // is logged.
    Task<RestResponse> get(std::string address, std::string_view name, std::string description) const;
    // One signed POST of `body` to `address` (url), the environment's flag beside it; the raw answer is logged.
    Task<RestResponse> post(std::string address, platform::json::Value body, std::string_view name,
                            std::string description) const;

private:
    zq_core::domain::Environment environment_;
};

// A market's connection, its client id and its instrument list's cache key: Testnet refused first, then the shared
// construction path (a malformed endpoint-override setting, a missing cache), the client id the account's or the
// market's default ("okx-linear_contract"), the host the settings' or the environment's; the cache key is the
// environment's REST host, "_", the market's suffix.
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;
Result<OpenedConnection> open_connection(const MarketSetup& market, const zq_core::domain::SharedCache& cache,
                                         AccountSetup account);

}  // namespace ri_vevizidav::okx
