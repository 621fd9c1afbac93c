/*
 * Binds the state of a built OKX client to the free order and balance functions: operations that
 * reach OKX pass route(), which bundles connection, host, environment and log target, and add the
 * policy or instrument table where needed. The constructor fills two tables from one instrument
 * list, OKX's own records for order checks and the unified form for lookups. Operations are const
 * and leave both untouched. Those OKX does not offer fail without using the connection.
 */
#include "ri_vevizidav/okx/client_base.h"

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace ri_vevizidav::okx {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

// The policy is kept by address and the target as a view, so both must outlive the client; objects
// with static lifetime fit. A pointer instead of a reference also keeps the defaulted move
// assignment usable.
template <class Record>
ClientBase<Record>::ClientBase(OpenedMarket<Record> opened, zq_core::domain::Environment env,
                               models::SymbolInfoMap unified, const OrderPolicy& policy, std::string_view target)
    : rest_client_(std::move(opened.rest_client)),
      base_url_(std::move(opened.base_url)),
      client_id_(std::move(opened.client_id)),
      env_(env),
      symbol_info_(models::keyed_by_instrument_id(opened.instruments)),
      unified_symbol_info_(std::move(unified)),
      policy_(&policy),
      target_(target) {}

template <class Record>
GeneralError ClientBase<Record>::not_offered(std::string_view what) const {
    // Uses the exchange's debug text, whereas get_open_positions uses its display text; callers
    // matching on messages must not assume one form. The caller's text has to bring its own
    // leading space.
    return GeneralError(platform::text::debug(policy_->exchange) + std::string(what));
}

template <class Record>
Result<models::SymbolInfoMap> ClientBase<Record>::find_symbol_info(
    const std::optional<CurrencyPair>& symbol, const std::optional<ExtraParams>& extra_params) const {
    if (!symbol) return unified_symbol_info_;
    // The policy takes part in naming the instrument, so the same pair may lead to different ids
    // in different markets. A pair that cannot be named fails here with its own error, before the
    // lookup.
    auto id = instrument_id(*symbol, extra_params, *policy_);
    if (!id) return std::unexpected(std::move(id.error()));
    const auto found = unified_symbol_info_.find(*id);
    if (found == unified_symbol_info_.end()) {
        return std::unexpected(GeneralError("Unable to find symbol info for " + *id));
    }
    // The single entry is copied into a new map, so the caller gets the same type as for the whole
    // table and holds nothing that refers to the client.
    models::SymbolInfoMap one;
    one.emplace(found->first, found->second);
    return one;
}

template <class Record>
Task<UnifiedOrder<models::CreateOrderResult>> ClientBase<Record>::place_order(OrderRequest request) const {
    // Orders are checked against OKX's own records, not the unified table.
    return okx::place_order(route(), symbol_info_, *policy_, std::move(request));
}

template <class Record>
Task<UnifiedOrder<models::CancelOrderResult>> ClientBase<Record>::cancel_order(CancelOrderRequest request) const {
    return okx::cancel_order(route(), *policy_, std::move(request));
}

template <class Record>
Task<void> ClientBase<Record>::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    return okx::cancel_all_orders(route());
}

template <class Record>
Task<BatchOutcomes<models::CreateBatchOrderResult>> ClientBase<Record>::place_batch_order(
    std::vector<OrderRequest> requests) const {
    return okx::place_batch_order(route(), symbol_info_, *policy_, std::move(requests));
}

template <class Record>
Task<BatchOutcomes<models::CancelBatchOrderResult>> ClientBase<Record>::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    return okx::cancel_batch_order(route(), *policy_, std::move(requests));
}

template <class Record>
Task<std::vector<zq_core::domain::UnifiedBalance>> ClientBase<Record>::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    return get_balances(route(), std::move(currencies), policy_->exchange);
}

template <class Record>
Task<std::vector<zq_core::domain::UnifiedPosition>> ClientBase<Record>::get_open_positions(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    // co_return makes this a coroutine, so the refusal arrives through the task like any other
    // failure.
    co_return std::unexpected(
        GeneralError(platform::text::display(policy_->exchange) + " API does not support get open positions yet!"));
}

template <class Record>
Task<zq_core::domain::UnifiedOrderBookSnapshot> ClientBase<Record>::get_order_book_snapshot(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(not_offered(" does not support get_order_book_snapshot"));
}

// The bodies live in this unit, so a market with another record type needs a line here and its
// extern counterpart in the header, or its client will not link.
template class ClientBase<models::SymbolInfoResult>;
template class ClientBase<models::spot::SymbolInfoResult>;

}  // namespace ri_vevizidav::okx
