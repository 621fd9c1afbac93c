#pragma once

// A market client's signed REST connection and its request steps, for every exchange: the REST client
// (exchange_client.h: error hook, headers builder, transport), the host and how raw answers are logged. A request
// is addressed on the host from a path and its query (`url`, request_address.h), or by the exchange (a signed query:
// Binance, Zoomex); an address that did not form is the call's error and nothing is sent. It goes out on the REST
// client, its raw answer is logged ("Raw response from [<name>]: <response>" under the market's target, at DEBUG,
// or at INFO for the operation names the market lists in `RawResponseLog::at_info`), and a failure becomes a
// general error. Reading the body follows with `read_body`, whose "Unable to parse <what>: <reader's description>"
// is cut by platform/text/excerpt.h unless the exchange keeps the whole text (`ReasonCut::Whole`, or `WholeDebug`
// for the reader's debug form).
//
//     MarketConnection<RestClient> connection(std::move(rest_client), host, {.target = log_target});
//     auto reply = co_await connection.get("/v5/account/fee-rate", &params, "get_fee_rate", "Get fee rate");
//     auto placed = co_await connection.post("/api/v1/orders", std::move(body), "place_order", "Place order");
//     auto signed_reply = co_await connection.send(HttpMethod::Get, signed_url(...), std::nullopt,
//                                                  "get_account_balance", "Get balance");
//     auto rates = read_body<models::Response<models::FeeRates>>(*reply, "fee rate");
//
// An exchange derives its own connection from it when its requests share more (Bybit: the market row; OKX: the
// environment, whose `environment_params` go as `extra` on every call; Binance: the query-signing key, whose
// address goes to `send`), names its methods with HttpMethod, lists its loud names in `RawResponseLog` (Binance:
// {"get_account_balance"}) and picks its cut (Binance: Whole, WholeDebug on COIN-M; Bybit: Excerpt; OKX: Whole
// through parse_failure_text, its reading errors already cut). It instantiates the connection once per REST client:
//
//     extern template class zq_core::client::rest::MarketConnection<RestClient>;   // in its header
//     template class zq_core::client::rest::MarketConnection<RestClient>;          // in one .cpp

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "platform/json/free_value.h"
#include "platform/json/read.h"
#include "zq_core/client/rest/exchange_client.h"
#include "zq_core/client/rest/request_address.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

template <class T>
using MarketResult = std::expected<T, domain::GeneralError>;

// Where and how loud a market's raw answers are logged.
struct RawResponseLog {
    std::string_view target;
    // Operation names logged at INFO (Binance: "get_account_balance"); every other at DEBUG.
    std::span<const std::string_view> at_info = {};
};

// How the reader's description appears in a parse-failure text.
enum class ReasonCut : std::uint8_t {
    Excerpt,     // its head, as platform/text/excerpt.h cuts it (a reader may quote a value of any size)
    Whole,       // all of it
    WholeDebug,  // all of it, in its debug form: Error("<message>", line: L, column: C) (Binance COIN-M)
};

// The failure of a REST call, wrapped.
domain::GeneralError request_failure(domain::ExchangeError error);
// A ParsingError "<prefix><reason>", wrapped; only Excerpt cuts the reason.
domain::GeneralError parse_failure_text(std::string_view prefix, std::string_view reason,
                                        ReasonCut cut = ReasonCut::Excerpt);
// A ParsingError "Unable to parse <what>: <reader's description>", wrapped.
domain::GeneralError parse_failure(std::string_view what, const platform::json::Error& error,
                                   ReasonCut cut = ReasonCut::Excerpt);

template <class T>
MarketResult<T> read_body(const RestResponse& response, std::string_view what, ReasonCut cut = ReasonCut::Excerpt) {
    auto read = platform::json::from_str<T>(response.content);
    if (!read) return std::unexpected(parse_failure(what, read.error(), cut));
    return std::move(*read);
}

// The event "Raw response from [<name>]: <response>".
void log_raw_response(const RawResponseLog& log, std::string_view name, const RestResponse& response);

// The answer, logged, or the call's error, wrapped.
MarketResult<RestResponse> answer_of(RestResult reply, const RawResponseLog& log, std::string_view name);

// A request body written as its own record writes itself (keys in declared order), not a free JSON value.
template <class Body>
concept RecordBody = !std::is_same_v<Body, platform::json::Value>;

template <class Rest>
class MarketConnection {
public:
    using rest_type = Rest;

    MarketConnection(Rest rest_client, std::string base_url, RawResponseLog raw_log)
        : rest_client_(std::move(rest_client)), base_url_(std::move(base_url)), raw_log_(raw_log) {}

    const Rest& rest_client() const { return rest_client_; }
    // The REST host (no scheme).
    const std::string& base_url() const { return base_url_; }
    const RawResponseLog& raw_log() const { return raw_log_; }
    // The market's log target.
    std::string_view target() const { return raw_log_.target; }

    // "https://" + host + path, then the query (request_address.h): the address of a request on this host.
    MarketResult<std::string> url(std::string_view path, const QueryParams* params = nullptr,
                                  const QueryLists* lists = nullptr) const {
        return build_url(base_url_, path, params, lists);
    }

    // One call of `address` (complete, query included). An address that did not form is the call's error, and
    // nothing is sent. `payload`: for GET given to the headers builder only, else sent as the body; `extra`: given
    // to the headers builder (OKX: the environment); `options`: the call's marks (exchange_client.h). The answer is
    // logged.
    boost::asio::awaitable<MarketResult<RestResponse>> send(HttpMethod method, MarketResult<std::string> address,
                                                            std::optional<platform::json::Value> payload,
                                                            std::string_view name, std::string description,
                                                            std::optional<HeaderParams> extra = {},
                                                            CallOptions options = {}) const {
        return send_payload(method, std::move(address), std::move(payload), name, std::move(description),
                            std::move(extra), options);
    }

    // One call of `path` with `params` (none: no query at all) on this host: url, then send.
    boost::asio::awaitable<MarketResult<RestResponse>> request(HttpMethod method, std::string_view path,
                                                               const QueryParams* params,
                                                               std::optional<platform::json::Value> payload,
                                                               std::string_view name, std::string description,
                                                               std::optional<HeaderParams> extra = {},
                                                               CallOptions options = {}) const {
        return send(method, url(path, params), std::move(payload), name, std::move(description), std::move(extra),
                    options);
    }
    boost::asio::awaitable<MarketResult<RestResponse>> get(std::string_view path, const QueryParams* params,
                                                           std::string_view name, std::string description,
                                                           std::optional<HeaderParams> extra = {},
                                                           CallOptions options = {}) const {
        return request(HttpMethod::Get, path, params, std::nullopt, name, std::move(description), std::move(extra),
                       options);
    }
    boost::asio::awaitable<MarketResult<RestResponse>> del(std::string_view path, const QueryParams* params,
                                                           std::string_view name, std::string description,
                                                           std::optional<HeaderParams> extra = {}) const {
        return request(HttpMethod::Delete, path, params, std::nullopt, name, std::move(description), std::move(extra));
    }
    // A POST of `body` to `path` (no query).
    boost::asio::awaitable<MarketResult<RestResponse>> post(std::string_view path, platform::json::Value body,
                                                            std::string_view name, std::string description,
                                                            std::optional<HeaderParams> extra = {}) const {
        return request(HttpMethod::Post, path, nullptr, std::move(body), name, std::move(description),
                       std::move(extra));
    }
    // The same with a described record as the body, written as the record writes itself (its keys in declared
    // order, where a JSON value would sort them).
    template <RecordBody Body>
    boost::asio::awaitable<MarketResult<RestResponse>> post(std::string_view path, Body body, std::string_view name,
                                                            std::string description,
                                                            std::optional<HeaderParams> extra = {}) const {
        return send_payload(HttpMethod::Post, url(path), std::optional<Body>(std::move(body)), name,
                            std::move(description), std::move(extra), {});
    }

    void log_raw_response(std::string_view name, const RestResponse& response) const {
        rest::log_raw_response(raw_log_, name, response);
    }

private:
    // The one step every call above takes.
    template <class Payload>
    boost::asio::awaitable<MarketResult<RestResponse>> send_payload(
        HttpMethod method, MarketResult<std::string> address, std::optional<Payload> payload, std::string_view name,
        std::string description, std::optional<HeaderParams> extra, CallOptions options) const {
        if (!address) co_return std::unexpected(std::move(address.error()));
        auto reply = co_await rest_client_.request(method, std::move(*address), std::move(payload), std::move(extra),
                                                   name, std::move(description), options);
        co_return answer_of(std::move(reply), raw_log_, name);
    }

    Rest rest_client_;
    std::string base_url_;
    RawResponseLog raw_log_;
};

// The connection of one market with the market's row, which its operations read (Bybit's category, KuCoin's paths).
// The construction path makes it of the shared connection as `Connection(row, connection)` (market_opening.h).
template <class Rest, class Row>
class RowConnection : public MarketConnection<Rest> {
public:
    RowConnection(const Row& market, MarketConnection<Rest> connection)
        : MarketConnection<Rest>(std::move(connection)), market_(&market) {}

    const Row& market() const { return *market_; }

private:
    const Row* market_;
};

}  // namespace zq_core::client::rest

// The REST client alone: host and log are the market's constants.
template <class Rest>
struct platform::text::Debug<zq_core::client::rest::MarketConnection<Rest>> {
    static void write(std::string& out, const zq_core::client::rest::MarketConnection<Rest>& c) {
        platform::text::write_debug(out, c.rest_client());
    }
};
