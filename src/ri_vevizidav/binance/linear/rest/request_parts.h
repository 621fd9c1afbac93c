#pragma once

// The steps of the USD-M client's operations: the Binance request steps under this client's log target, the
// checks and parameter maps of orders, and what this market gives the operations both futures markets share.

#include <span>
#include <string>
#include <string_view>

#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/client/rest/rest_response.h"

namespace ri_vevizidav::binance::linear::rest::detail {

inline constexpr std::string_view log_target = "ri_vevizidav::binance::linear::rest::client";

using binance::float_text;
using binance::Method;

// One request on the client's REST connection (binance::send under this client's log target).
inline boost::asio::awaitable<Result<zq_core::client::rest::RestResponse>> send(const Client& client, Method method,
                                                                                std::string url, std::string_view name,
                                                                                std::string description) {
    return binance::send(client.rest_client(), method, std::move(url), name, std::move(description), log_target);
}

// The parameters of one placement after the checks against the symbol's limits (the failures are the messages
// of the checks, nothing is sent); a take-profit or stop-loss among the extras is refused first.
Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request);
// The five parameters of one amendment.
QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request);

// This market in the operations both futures markets share (rest/futures_operations.h).
struct Market {
    using Client = rest::Client;
    static constexpr std::string_view api = "/fapi";
    static constexpr std::string_view log_target = detail::log_target;
    static constexpr auto parse_failure = &binance::parse_failure;
    static constexpr auto order_params = &detail::order_params;
    static constexpr auto replace_params = &detail::replace_params;
    // The open orders take no filter: the caller's extras leave the query unchanged.
    static constexpr std::span<const std::string_view> open_order_filters = {};
    // Every record converts: nothing is looked up.
    template <class Record>
    static Result<zq_core::domain::UnifiedOrder<Record>> unified(const Client&, Record record) {
        return binance::models::to_unified_order(std::move(record));
    }
};

}  // namespace ri_vevizidav::binance::linear::rest::detail
