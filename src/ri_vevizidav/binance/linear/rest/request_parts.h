#pragma once

// The steps of the USD-M client's operations: the checks and parameter maps of orders, and what this market gives
// the operations both futures markets share.

#include <span>
#include <string>
#include <string_view>

#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::binance::linear::rest::detail {

using binance::float_text;

// How USD-M writes an order: Binance's texts and its futures stop types, stop-limit orders without a time in force.
inline constexpr FuturesOrderPolicy order_policy{exchange_value, futures_stop_types, false};

// The parameters of one placement after the checks against the symbol's limits (the failures are the messages
// of the checks, nothing is sent); a take-profit or stop-loss among the extras is refused first.
Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request);
// The five parameters of one amendment.
QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request);

// This market in the operations both futures markets share (rest/futures_operations.h).
struct Market {
    using Client = rest::Client;
    static constexpr std::string_view api = "/fapi";
    // The market whose symbol form its requests name a pair in (BTCUSDT).
    static constexpr zq_core::domain::Exchange symbol_exchange = exchange_value;
    static constexpr std::string_view log_target = rest::log_target;
    static constexpr ReasonCut reason_cut = binance::reason_cut;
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
