#pragma once

// The steps of the USD-M client's operations: the Binance request steps under this client's log target, and the
// checks and parameter maps of orders.

#include <string>
#include <string_view>

#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "zq_core/client/rest/rest_response.h"

namespace ri_vevizidav::binance::linear::rest::detail {

inline constexpr std::string_view log_target = "ri_vevizidav::binance::linear::rest::client";

using binance::batch_text;
using binance::float_text;
using binance::Method;
using binance::parse_failure;
using binance::read_body;

// One request on the client's REST connection (binance::send under this client's log target).
inline boost::asio::awaitable<Result<zq_core::client::rest::RestResponse>> send(const Client& client, Method method,
                                                                                std::string url, std::string_view name,
                                                                                std::string description) {
    return binance::send(client.rest_client(), method, std::move(url), name, std::move(description), log_target);
}

// The parameters of one placement after the checks against the symbol's limits (the failures are the messages
// of the checks, nothing is sent).
Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request);
// The five parameters of one amendment.
QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request);

}  // namespace ri_vevizidav::binance::linear::rest::detail
