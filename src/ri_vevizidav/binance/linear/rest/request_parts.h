#pragma once

// The steps every operation of the USD-M client shares: sending one request and logging its raw answer, reading
// the answer, and the checks and parameter maps of orders.

#include <string>
#include <string_view>

#include "ri_vevizidav/binance/linear/rest/client.h"
#include "zq_core/client/rest/rest_response.h"

namespace ri_vevizidav::binance::linear::rest::detail {

inline constexpr std::string_view log_target = "ri_vevizidav::binance::linear::rest::client";

enum class Method { Get, Post, Put, Delete };

// One request on the client's REST connection: the answer, logged as "Raw response from [<name>]: ..." (at
// INFO for get_account_balance, DEBUG otherwise), or the REST layer's error, wrapped.
boost::asio::awaitable<Result<zq_core::client::rest::RestResponse>> send(const Client& client, Method method,
                                                                         std::string url, std::string_view name,
                                                                         std::string description);

// A ParsingError "Unable to parse <what>: <reader's description>", wrapped.
GeneralError parse_failure(std::string_view what, const platform::json::Error& error);

template <class T>
Result<T> read_body(const zq_core::client::rest::RestResponse& response, std::string_view what) {
    auto read = platform::json::from_str<T>(response.content);
    if (!read) return std::unexpected(parse_failure(what, read.error()));
    return std::move(*read);
}

// A number sent as text: the shortest decimal that reads back to the value, never in exponent form.
std::string float_text(double value);

// The parameters of one placement after the checks against the symbol's limits (the failures are the messages
// of the checks, nothing is sent).
Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request);
// The five parameters of one amendment.
QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request);

// A batch parameter: the parameter maps as a JSON array of objects of text values.
std::string batch_text(const std::vector<QueryParams>& items);

}  // namespace ri_vevizidav::binance::linear::rest::detail
