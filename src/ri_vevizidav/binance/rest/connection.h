#pragma once

// One market's signed REST connection to Binance: the shared market connection (REST client with Binance's
// headers and error hook, host, raw-answer log under the market's target with "get_account_balance" at INFO;
// zq_core/client/rest/market_connection.h) and the prepared signing key. Every request of the Binance market
// clients goes through it: the address is built from the host, the path and the query (signed when private, see
// signing.h), sent without a body, the raw answer is logged and failures become general errors.
//
//     auto opened = open_connection(linear_market, key, secret, environment, client_id, recv_window, cache,
//                                   settings);
//     auto reply = co_await opened->connection.request(HttpMethod::Get, "/fapi/v2/positionRisk", std::move(params),
//                                                      Signing::Signed, "position_information", "...");

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "ri_vevizidav/binance/endpoints.h"
#include "ri_vevizidav/binance/error_handler.h"
#include "ri_vevizidav/binance/headers_builder.h"
#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/binance/signing.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::binance {

// The REST client of Binance's request form, for Binance and for the venues that take it (MEXC).
using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, ApiKeyHeadersBuilder>;

}  // namespace ri_vevizidav::binance

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::binance::RestClient>;

namespace ri_vevizidav::binance {

using zq_core::client::rest::HttpMethod;
using zq_core::client::rest::ReasonCut;
using zq_core::client::rest::RestResponse;

template <class T>
using Result = std::expected<T, zq_core::domain::GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using zq_core::client::rest::parse_failure;
using zq_core::client::rest::read_body;

// Binance keeps the reader's description whole in its parse-failure texts (the COIN-M client shows its debug
// form): every `read_body` and `parse_failure` of a Binance client names this cut, or its market's.
inline constexpr ReasonCut reason_cut = ReasonCut::Whole;

class Connection : public zq_core::client::rest::MarketConnection<RestClient> {
public:
    Connection(zq_core::client::rest::MarketConnection<RestClient> connection, zq_core::utils::HmacSha256Key rkey)
        : MarketConnection(std::move(connection)), rkey_(std::move(rkey)) {}

    // The request address on this connection's host (see signing.h); Signed puts "timestamp" into `params`.
    Result<std::string> url(std::string_view path, QueryParams& params, Signing signing) const;

    // One request of `address` (url), without a body, through the shared connection's send: an address that did
    // not form is the request's error. The raw answer is logged.
    Task<RestResponse> send(HttpMethod method, Result<std::string> address, std::string_view name,
                            std::string description) const;

    // One request of `path` with `params` (signed or public): url, then send.
    Task<RestResponse> request(HttpMethod method, std::string_view path, QueryParams params, Signing signing,
                               std::string_view name, std::string description) const;

private:
    zq_core::utils::HmacSha256Key rkey_;
};

using OpenedConnection = zq_core::client::rest::OpenedConnection<Connection>;

// A market's connection, its client id and its exchange information's cache key
// (zq_core/client/rest/market_opening.h): the client id `client_id` or the market's default
// ("binance-linear_contract"), the host the settings' or the environment's, the receive window `recv_window` or
// 5000 ms (kept, never sent). The secret becomes the prepared signing key and is wiped before anything is checked.
// The venue's headers builder is its `make_headers_builder` for the row's API type.
template <class Api>
Result<OpenedConnection> open_connection(const BasicMarketRow<Api>& market, std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window,
                                         const zq_core::domain::SharedCache& cache, ClientSettings settings) {
    auto rkey = zq_core::utils::signing_key(api_secret);
    auto builder = make_headers_builder(market.api_type, std::move(api_key),
                                        recv_window.value_or(ApiKeyHeadersBuilder::default_recv_window));
    const auto make = [&rkey](zq_core::client::rest::MarketConnection<RestClient> connection) {
        return Connection(std::move(connection), std::move(rkey));
    };
    return zq_core::client::rest::open_market_connection<Connection>(
        market, std::move(builder), environment, std::move(client_id), cache, std::move(settings), make);
}

}  // namespace ri_vevizidav::binance
