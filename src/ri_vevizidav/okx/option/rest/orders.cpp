// Placing and amending option orders (single and in batches) and the open orders, through the shared OKX order
// operations under the option policy.

#include "ri_vevizidav/okx/option/rest/client.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx::option::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

Task<UnifiedOrder<models::CreateOrderResult>> Client::place_order(OrderRequest request) const {
    auto id = models::option_instrument_id(request.currency_pair, request.extra_params);
    auto order = co_await okx::place_order(connection_, symbol_info_, option_policy, std::move(request));
    if (!order) co_return std::unexpected(std::move(order.error()));
    // The order was named, so its id formed.
    if (id) order->symbol = std::move(*id);
    co_return std::move(*order);
}

Task<UnifiedOrder<models::ReplaceOrderResult>> Client::replace_order(ReplaceOrderRequest request) const {
    co_return co_await okx::replace_order(connection_, symbol_info_, option_policy, std::move(request));
}

Task<zq_core::domain::ListedOrders<models::GetOrderResult>> Client::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    if (symbol) {
        // A pair that names no option asks for its underlying's family ("instFamily" BTC-USD), never an instrument
        // id of empty parts.
        auto selected = zq_core::domain::option_selection(*symbol, extra_params, exchange_value);
        if (!selected) co_return std::unexpected(std::move(selected.error()));
        if (*selected == zq_core::domain::OptionSelection::Underlying) {
            ExtraParams by_family = extra_params.value_or(ExtraParams{});
            by_family.try_emplace("instFamily", symbol->base + "-" + symbol->quote);
            extra_params = std::move(by_family);
            symbol.reset();
        }
    }
    // In the unit the option's orders are placed in: OKX's contracts times contract value and multiplier; an option
    // listed since the client was built asks the list again once.
    const OpenOrderQuery query{.inst_type = "OPTION", .contract_sizes = &symbol_info_, .listings = this};
    co_return co_await okx::get_open_orders(connection_, option_policy, query, std::move(symbol),
                                            std::move(extra_params));
}

Task<BatchOutcomes<models::ReplaceBatchOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    co_return co_await okx::replace_batch_order(connection_, symbol_info_, option_policy, std::move(requests));
}

}  // namespace ri_vevizidav::okx::option::rest
