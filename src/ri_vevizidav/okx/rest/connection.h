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

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "platform/json/free_value.h"
#include "ri_vevizidav/okx/endpoints.h"
#include "ri_vevizidav/okx/error_handler.h"
#include "ri_vevizidav/okx/headers_builder.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/market_client_settings.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::okx {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using RestClient = zq_core::client::rest::ExchangeClient<ErrorHook, HeadersBuilderOkx>;

// Settings beside the account: transport limits, and a host that replaces the environment's.
using ClientSettings = zq_core::client::rest::MarketClientSettings;

}  // namespace ri_vevizidav::okx

extern template class zq_core::client::rest::MarketConnection<ri_vevizidav::okx::RestClient>;

namespace ri_vevizidav::okx {

using zq_core::client::rest::request_failure;
using zq_core::client::rest::RestResponse;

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
    // The market's log target.
    std::string_view target() const { return raw_log().target; }

    // "https://" + base_url + path, then the parameters (zq_core/client/rest/request_address.h).
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr,
                            const QueryLists* lists = nullptr) const {
        return build_url(base_url(), path, params, lists);
    }

    // One signed GET of `address` (url); the raw answer is logged.
    Task<RestResponse> get(std::string address, std::string_view name, std::string description) const;
    // One signed POST of `body` to `address` (url); the raw answer is logged.
    Task<RestResponse> post(std::string address, platform::json::Value body, std::string_view name,
                            std::string description) const;

private:
    zq_core::domain::Environment environment_;
};

// A market's connection, its client id and its instrument list's cache key: Testnet refused first, then the shared
// construction path (a malformed endpoint-override setting, a missing cache), the client id the account's or the
// market's default ("okx-linear_contract"), the host the settings' or the environment's; the cache key is the
// environment's REST host, "_", the market's suffix.
struct OpenedConnection {
    Connection connection;
    std::string client_id;
    std::string cache_key;
};
Result<OpenedConnection> open_connection(const MarketSetup& market, const zq_core::domain::SharedCache& cache,
                                         AccountSetup account);

}  // namespace ri_vevizidav::okx
