#pragma once

// The steps of the COIN-M client's operations: the checks and parameter map of one order, and what this market
// gives the operations both futures markets share (reader errors in their debug form among them).

#include <span>
#include <string>
#include <string_view>

#include "ri_vevizidav/binance/inverse/rest/client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"

namespace ri_vevizidav::binance::inverse::rest::detail {

// How COIN-M writes an order: Binance's texts and its futures stop types, stop-limit orders with a time in force.
inline constexpr FuturesOrderPolicy order_policy{exchange_value, futures_stop_types, true};

// The parameters of one placement after the checks against the symbol's limits (the failures are the messages
// of the checks, nothing is sent); a take-profit or stop-loss among the extras is refused first. The position side
// as on USD-M (usdm_order_params): "BOTH" with "reduceOnly" in one-way mode, "LONG" or "SHORT" in hedge mode.
Result<QueryParams> order_params(const Client& client, const zq_core::domain::OrderRequest& request);
// The five parameters of one amendment.
QueryParams replace_params(const zq_core::domain::ReplaceOrderRequest& request);

// This market in the operations both futures markets share (rest/futures_operations.h).
struct Market {
    using Client = rest::Client;
    static constexpr std::string_view api = "/dapi";
    // The market whose symbol form its requests name a pair in (BTCUSD_PERP).
    static constexpr zq_core::domain::Exchange symbol_exchange = exchange_value;
    static constexpr std::string_view log_target = rest::log_target;
    // Reader errors in their debug form: Error("<message>", line: L, column: C).
    static constexpr ReasonCut reason_cut = ReasonCut::WholeDebug;
    static constexpr auto order_params = &detail::order_params;
    static constexpr auto replace_params = &detail::replace_params;
    static constexpr std::span<const std::string_view> open_order_filters = binance::open_order_filter_keys;
    // A record of a symbol the client does not know is refused (models::to_unified_order).
    template <class Record>
    static Result<zq_core::domain::UnifiedOrder<Record>> unified(const Client& client, Record record) {
        return models::to_unified_order(std::move(record), client.unified_symbol_info());
    }
    // A record of a list, whose symbol the client does not know yet, asks the list again once first
    // (zq_core/client/rest/market_client_base.h); only one still unknown is refused.
    template <class Record>
    static Task<zq_core::domain::UnifiedOrder<Record>> listed_unified(const Client& client, Record record) {
        const auto listed = co_await client.symbols_listing(record.symbol);
        co_return models::to_unified_order(std::move(record), listed.unified_symbol_info());
    }
};

}  // namespace ri_vevizidav::binance::inverse::rest::detail
