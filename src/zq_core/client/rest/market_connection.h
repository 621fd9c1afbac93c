#pragma once

// A market client's signed REST connection and its one request step, for every exchange: the REST client
// (exchange_client.h: error hook, headers builder, transport), the host and how raw answers are logged. A request
// goes out on the REST client as the exchange addressed it, its raw answer is logged ("Raw response from
// [<name>]: <response>" under the market's target, at DEBUG, or at INFO for the operation names the market lists
// in `RawResponseLog::at_info`), and a failure becomes a general error. Reading the body follows with `read_body`,
// whose "Unable to parse <what>: <reader's description>" is cut by platform/text/excerpt.h unless the exchange
// keeps the whole text (`ReasonCut::Whole`, or `WholeDebug` for the reader's debug form).
//
//     MarketConnection<RestClient> connection(std::move(rest_client), host, {.target = log_target});
//     auto reply = co_await connection.send(HttpMethod::Get, std::move(url), std::nullopt, std::nullopt,
//                                           "get_fee_rate", "Get fee rate");
//     auto rates = read_body<models::Response<models::FeeRates>>(*reply, "fee rate");
//
// An exchange derives its own connection from it when its requests share more (Bybit: the market row, and the
// address built from path and query; OKX: the environment, whose `environment_params` go as `extra` on every
// call; Binance: the query-signing key), names its methods with HttpMethod, lists its loud names in
// `RawResponseLog` (Binance: {"get_account_balance"}) and picks its cut (Binance: Whole, WholeDebug on COIN-M;
// Bybit: Excerpt; OKX: Whole through parse_failure_text, its reading errors already cut). It instantiates the
// connection once per REST client:
//
//     extern template class zq_core::client::rest::MarketConnection<RestClient>;   // in its header
//     template class zq_core::client::rest::MarketConnection<RestClient>;          // in one .cpp

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "platform/json/free_value.h"
#include "platform/json/read.h"
#include "zq_core/client/rest/exchange_client.h"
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

    // One call of `url` (complete, query included). `payload`: for GET given to the headers builder only, else
    // sent as the body; `extra`: given to the headers builder. The answer is logged.
    boost::asio::awaitable<MarketResult<RestResponse>> send(HttpMethod method, std::string url,
                                                            std::optional<platform::json::Value> payload,
                                                            std::optional<HeaderParams> extra, std::string_view name,
                                                            std::string description) const {
        auto reply = co_await rest_client_.request(method, std::move(url), std::move(payload), std::move(extra), name,
                                                   std::move(description));
        co_return answer_of(std::move(reply), raw_log_, name);
    }

    void log_raw_response(std::string_view name, const RestResponse& response) const {
        rest::log_raw_response(raw_log_, name, response);
    }

private:
    Rest rest_client_;
    std::string base_url_;
    RawResponseLog raw_log_;
};

}  // namespace zq_core::client::rest

// The REST client alone: host and log are the market's constants.
template <class Rest>
struct platform::text::Debug<zq_core::client::rest::MarketConnection<Rest>> {
    static void write(std::string& out, const zq_core::client::rest::MarketConnection<Rest>& c) {
        platform::text::write_debug(out, c.rest_client());
    }
};
