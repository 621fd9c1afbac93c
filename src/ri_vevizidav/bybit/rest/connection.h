#pragma once

// One market's signed REST connection to Bybit v5: the REST client (signer, error hook, transport), the host and
// the market's rules. Every request of the Bybit market clients goes through it: the address is built from the
// host, the path and the query (encoded, signed as sent), the raw answer is logged at debug level under the
// market's target, and failures become general errors.
//
//     auto connection = Connection::open(rest::linear_market, key, secret, environment, recv_window, settings);
//     auto reply = co_await connection->get("/v5/position/list", &params, "get_open_positions", "Get open positions");

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/free_value.h"
#include "platform/json/json.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/rest/market.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::bybit::rest {

using zq_core::client::rest::RestResponse;

class Connection {
public:
    // The signer (receive window `recv_window` or 15000 ms) and the REST client; `client_id` names the account
    // in the request log. The host is the settings' or the environment's (Demo is refused).
    static Result<Connection> open(const Market& market, std::string api_key, std::string api_secret,
                                   zq_core::domain::Environment environment, const std::string& client_id,
                                   std::optional<std::uint64_t> recv_window, ClientSettings settings);

    const Market& market() const { return *market_; }
    const RestClient& rest_client() const { return rest_client_; }
    const std::string& base_url() const { return base_url_; }

    // "https://" + base_url + path, then the parameters in ascending name order (percent-encoded).
    Result<std::string> url(std::string_view path, const QueryParams* params = nullptr) const;

    // One GET of `path` with `params` (none: no query at all); the raw answer is logged.
    Task<RestResponse> get(std::string_view path, const QueryParams* params, std::string_view name,
                           std::string description) const;
    // One POST of `body` to `path`; `headers` are sent beside Bybit's own. The raw answer is logged.
    Task<RestResponse> post(std::string_view path, platform::json::Value body, std::optional<HeaderParams> headers,
                            std::string_view name, std::string description) const;

    // The DEBUG event "Raw response from [<name>]: <response>".
    void log_raw_response(std::string_view name, const RestResponse& response) const;

private:
    Connection(const Market& market, RestClient rest_client, std::string base_url)
        : market_(&market), rest_client_(std::move(rest_client)), base_url_(std::move(base_url)) {}

    const Market* market_;
    RestClient rest_client_;
    std::string base_url_;
};

// A number sent as text: the shortest decimal that reads back to the value, never in exponent form (100, 0.001).
std::string float_text(double value);

// The failure of a REST call, wrapped.
GeneralError request_failure(zq_core::domain::ExchangeError error);

// A ParsingError "Unable to parse <what>: <reader's description>", wrapped.
GeneralError parse_failure(std::string_view what, const platform::json::Error& error);

template <class T>
Result<T> read_body(const RestResponse& response, std::string_view what) {
    auto read = platform::json::from_str<T>(response.content);
    if (!read) return std::unexpected(parse_failure(what, read.error()));
    return std::move(*read);
}

// The debug form of a market client: Client { rest_client, base_url, client_id, symbol_info,
// unified_symbol_info }.
template <class MarketClient>
void write_client_debug(std::string& out, const MarketClient& c) {
    platform::text::DebugStruct(out, "Client")
        .field("rest_client", c.rest_client())
        .field("base_url", c.base_url())
        .field("client_id", c.client_id())
        .field("symbol_info", c.symbol_info())
        .field("unified_symbol_info", c.unified_symbol_info())
        .finish();
}

}  // namespace ri_vevizidav::bybit::rest

// The REST client and the host; the rules are the market's constants.
template <>
struct platform::text::Debug<ri_vevizidav::bybit::rest::Connection> {
    static void write(std::string& out, const ri_vevizidav::bybit::rest::Connection& c) {
        platform::text::write_debug(out, c.rest_client());
    }
};
