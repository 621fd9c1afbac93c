#pragma once

// The steps every operation of the USD-M client shares: sending one request and logging its raw answer, reading
// the answer, and the checks and parameter maps of orders.

#include <string>
#include <string_view>

#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/rest_call.h"
#include "zq_core/client/rest/rest_response.h"

namespace ri_vevizidav::binance::linear::rest::detail {

inline constexpr std::string_view log_target = "ri_vevizidav::binance::linear::rest::client";

using binance::Method;
using binance::parse_failure;
using binance::read_body;

// One request on the client's REST connection (rest_call.h), its raw answer logged at INFO for
// get_account_balance and at DEBUG otherwise.
boost::asio::awaitable<Result<zq_core::client::rest::RestResponse>> send(const Client& client, Method method,
                                                                         std::string url, std::string_view name,
                                                                         std::string description);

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
