#pragma once

// One market's signed REST connection to Zoomex: the shared market connection (REST client with Zoomex's headers
// and error hook, host, raw-answer log under the market's target; zq_core/client/rest/market_connection.h), the
// market's row and the query signer (signing.h). Every request of the Zoomex clients goes through it: the address
// is built once per operation from the host, the path and the query (signed when private), the raw answer is logged
// and failures become general errors.
//
//     auto opened = open_connection(linear_market, key, secret, environment, client_id, recv_window, cache,
//                                   settings);
//     auto reply = co_await opened->connection.request(HttpMethod::Get, wallet_path, {}, Signing::Signed,
//                                                      std::nullopt, "get_account_balance", "Get wallet balance");

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/free_value.h"
#include "ri_vevizidav/zoomex/rest/market.h"
#include "ri_vevizidav/zoomex/signing.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::zoomex::rest::RestClient>;

namespace ri_vevizidav::zoomex::rest {

using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::RestResponse;

// Every Zoomex answer that does not read fails with "Unable to parse order: " and the reader's description.
template <class T>
Result<T> read_answer(const RestResponse& response) {
    return zq_core::client::rest::read_body<T>(response, "order");
}

class Connection : public zq_core::client::rest::RowConnection<RestClient, Market> {
public:
    Connection(const Market& market, zq_core::client::rest::MarketConnection<RestClient> connection, QuerySigner signer)
        : RowConnection(market, std::move(connection)), signer_(std::move(signer)) {}

    const std::string& api_key() const { return signer_.api_key; }
    std::uint64_t recv_window() const { return signer_.recv_window; }

    // The request address on this connection's host; Signed puts the credentials into `params`.
    Result<std::string> url(std::string_view path, QueryParams& params, Signing signing) const;

    // One request of `path` with `params` (signed or public) and the JSON `body` (POST only; none: an empty
    // body): url, then the shared connection's send; the raw answer is logged.
    Task<RestResponse> request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                               std::optional<platform::json::Value> body, std::string_view name,
                               std::string description) const;

private:
    QuerySigner signer_;
};

// A market's connection, its client id and its instrument list's cache key
// (zq_core/client/rest/market_opening.h): the client id `client_id` or the market's default
// ("zoomex-linear_contract"), the host the settings' or the environment's (Demo is refused with
// "not implemented: Demo environment is not supported on Zoomex"), the receive window `recv_window` or 1500 ms.
// The secret becomes the prepared signing key and is wiped.
using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;
Result<OpenedConnection> open_connection(const Market& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings);

}  // namespace ri_vevizidav::zoomex::rest
