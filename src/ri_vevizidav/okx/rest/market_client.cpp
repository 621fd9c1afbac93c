/*
 * Binds the operations of a market client to the free functions of the request kit. An operation
 * hands over what the constructor stored: the connection, the market's order policy and, where an
 * order must be sized, the instrument table. Placing reads the raw records in symbol_info_, while
 * lookups answer from unified_symbol_info_. Nothing here writes to a member, which is what lets
 * the operations be const and run side by side.
 */
#include "ri_vevizidav/okx/rest/market_client.h"

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx {

using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

// The policy is kept by address, so it must outlive the client: pass one of the constants of
// market.h, not a temporary.
template <class Record>
MarketClient<Record>::MarketClient(OpenedMarket<Record> opened, const OrderPolicy& policy)
    : Base(std::move(opened), &Record::instrument_id, &models::Response<Record>::result), policy_(&policy) {}

template <class Record>
GeneralError MarketClient<Record>::not_offered(std::string_view what) const {
    return GeneralError(platform::text::debug(policy_->exchange) + std::string(what));
}

template <class Record>
Result<models::SymbolInfoMap> MarketClient<Record>::find_symbol_info(
    const std::optional<CurrencyPair>& symbol, const std::optional<ExtraParams>& extra_params) const {
    // Without a pair the whole map is returned by value, so the caller's copy stays usable after
    // the client is gone.
    if (!symbol) return unified_symbol_info_;
    auto id = instrument_id(*symbol, extra_params, *policy_);
    if (!id) return std::unexpected(std::move(id.error()));
    return zq_core::client::rest::listed_symbol(unified_symbol_info_, *id);
}

// The okx:: qualifier is needed: inside the class the plain name finds this member, not the free
// function. The returned task refers to the client's connection, table and policy.
template <class Record>
Task<UnifiedOrder<models::CreateOrderResult>> MarketClient<Record>::place_order(OrderRequest request) const {
    return okx::place_order(connection_, symbol_info_, *policy_, std::move(request));
}

template <class Record>
Task<UnifiedOrder<models::CancelOrderResult>> MarketClient<Record>::cancel_order(CancelOrderRequest request) const {
    return okx::cancel_order(connection_, *policy_, std::move(request));
}

// Both arguments are unnamed because the answer depends on neither.
template <class Record>
Task<void> MarketClient<Record>::cancel_all_orders(CurrencyPair, std::optional<ExtraParams>) const {
    return okx::cancel_all_orders(connection_);
}

template <class Record>
Task<BatchOutcomes<models::CreateBatchOrderResult>> MarketClient<Record>::place_batch_order(
    std::vector<OrderRequest> requests) const {
    return okx::place_batch_order(connection_, symbol_info_, *policy_, std::move(requests));
}

template <class Record>
Task<BatchOutcomes<models::CancelBatchOrderResult>> MarketClient<Record>::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    return okx::cancel_batch_order(connection_, *policy_, std::move(requests));
}

template <class Record>
Task<std::vector<zq_core::domain::UnifiedBalance>> MarketClient<Record>::get_account_balance(
    std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams>) const {
    return get_balances(connection_, std::move(currencies), policy_->exchange);
}

// Being a coroutine, it delivers the refusal when the task is awaited, not when the method is
// called.
template <class Record>
Task<std::vector<zq_core::domain::UnifiedPosition>> MarketClient<Record>::get_open_positions(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(
        GeneralError(platform::text::display(policy_->exchange) + " API does not support get open positions yet!"));
}

template <class Record>
Task<zq_core::domain::UnifiedOrderBookSnapshot> MarketClient<Record>::get_order_book_snapshot(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(not_offered(" does not support get_order_book_snapshot"));
}

// These pair with the extern template declarations of the header. A further record type needs a
// line in both places, or its users fail to link.
template class MarketClient<models::SymbolInfoResult>;
template class MarketClient<models::spot::SymbolInfoResult>;

}  // namespace ri_vevizidav::okx
