#pragma once

// One Gate.io market's signed REST connection: the shared market connection (REST client with Gate.io's signer and
// error hook, the market's host, raw-answer log under the market's target; zq_core/client/rest/market_connection.h)
// and the cross-margin host (the spot host of the environment, or the client's given `rest_host`: every request of a
// client goes to the host it was given), where the account's balances live. Every request
// of the Gate.io market clients goes through it: the shared connection's `get`, `del`, `post` and `request` on the
// market's host, its `send` of a cross-margin address. It is opened by the one construction path
// (zq_core/client/rest/market_opening.h).
//
//     auto opened = open_connection(zq_core::client::rest::market_endpoint(linear_market), cache, std::move(account));
//     auto reply = co_await opened->connection.get("/api/v4/futures/usdt/orders", &params, "get_open_orders",
//                                                  "Get all open order");
//     auto address = opened->connection.cross_margin_url("/api/v4/margin/cross/accounts");
//     auto balance = co_await opened->connection.send(HttpMethod::Get, std::move(address), std::nullopt,
//                                                     "get_account_balance", "Get wallet balance");

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "ri_vevizidav/gateio/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::gateio::RestClient>;

namespace ri_vevizidav::gateio {

using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RestResponse;

struct AccountSetup {
    std::string api_key;
    std::string api_secret;
    std::optional<std::string> client_id;      // none: the market's default id
    std::optional<std::uint64_t> recv_window;  // none: 5000
    zq_core::domain::Environment environment;
    ClientSettings settings;
};

class Connection : public zq_core::client::rest::MarketConnection<RestClient> {
public:
    Connection(std::string cross_margin_host, zq_core::client::rest::MarketConnection<RestClient> connection)
        : MarketConnection(std::move(connection)), cross_margin_host_(std::move(cross_margin_host)) {}

    // The spot host of the environment, or the given `rest_host` (no scheme), where the cross-margin account is asked
    // for.
    const std::string& cross_margin_host() const { return cross_margin_host_; }

    // The address of `path` on the cross-margin host (the market's own: the shared connection's `url`).
    Result<std::string> cross_margin_url(std::string_view path) const { return build_url(cross_margin_host_, path); }

private:
    std::string cross_margin_host_;
};

// The connection of the market `endpoint` names (`market_endpoint(row)`: API type, Exchange value, cache suffix, log
// target), its client id and its instrument list's cache key: the shared construction path (a malformed
// endpoint-override setting, Demo refused, a missing cache), the client id the account's or the market's default
// ("gateio-linear_contract"), the receive window the account's or 5000.
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;
Result<OpenedConnection> open_connection(const zq_core::client::rest::MarketEndpoint<ApiType>& endpoint,
                                         const zq_core::domain::SharedCache& cache, AccountSetup account);

}  // namespace ri_vevizidav::gateio
