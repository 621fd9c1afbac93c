// The spot and spot-margin clients: construction through the one OKX construction path, the open orders through
// the shared operations with the market's policy; the operations the markets do not offer fail here.

#include "ri_vevizidav/okx/spot/rest/client.h"

#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::okx::spot::rest {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Environment;
using zq_core::domain::ReplaceOrderRequest;
using zq_core::domain::UnifiedOrder;

// Gathers the market's constants and the caller's credentials, lets open_market do the connecting
// and loading, and wraps the outcome in a client. A client therefore exists only once its
// instrument list has been loaded.
template <const SpotMarket& M>
Task<SpotMarketClient<M>> SpotMarketClient<M>::create(zq_core::domain::SharedCache cache, std::string api_key,
                                                      std::string api_secret, std::string api_passphrase,
                                                      std::optional<std::string> client_id, Environment environment,
                                                      ClientSettings settings) {
    // Both markets use "SPOT" and the same cache suffix here, which is what lets them share one
    // cached list; only the exchange value and log target depend on M.
    const MarketSetup setup{.api_type = api_type,
                            .exchange = exchange(),
                            .inst_type = "SPOT",
                            .cache_suffix = spot_cache_suffix,
                            .log_target = M.log_target};
    AccountSetup account{std::move(api_key),   std::move(api_secret), std::move(api_passphrase),
                         std::move(client_id), environment,           std::move(settings)};
    // Both maps come from this one list, so the lookups offer exactly the instruments orders are checked against.
    auto opened = co_await open_market<models::spot::SymbolInfoResult>(setup, &models::spot::to_unified_symbol_info,
                                                                       std::move(cache), std::move(account));
    if (!opened) co_return std::unexpected(std::move(opened.error()));
    SpotMarketClient client(std::move(*opened));
    // Declaring the move operations leaves the client without a copy constructor, so it is moved
    // into the result.
    co_return std::move(client);
}

template <const SpotMarket& M>
Task<zq_core::domain::ListedOrders<models::GetOrderResult>> SpotMarketClient<M>::get_open_orders(
    std::optional<CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const {
    // The type comes from the market here, unlike in create: spot margin loads the "SPOT"
    // instruments but asks for its orders as "MARGIN".
    const OpenOrderQuery query{.inst_type = M.order_inst_type,
                               .limit_refusal = "Invalid limit request params input, must within 1 to 50!"};
    return okx::get_open_orders(this->connection_, M.policy, query, std::move(symbol), std::move(extra_params));
}

// The request is left unnamed because it is never read. Being a coroutine, this delivers its error
// when the task is awaited, like the operations that do send something.
template <const SpotMarket& M>
Task<UnifiedOrder<models::CreateOrderResult>> SpotMarketClient<M>::replace_order(ReplaceOrderRequest) const {
    co_return std::unexpected(not_offered(" does not support replace_order"));
}

template <const SpotMarket& M>
Task<std::vector<zq_core::domain::UnifiedPosition>> SpotMarketClient<M>::get_open_positions(
    std::optional<CurrencyPair>, std::optional<ExtraParams>) const {
    co_return std::unexpected(GeneralError("Rest API does not support get open positions!"));
}

// The member templates are defined in this source file and the header declares these instances
// extern, so another market needs a line in both places, or its users will not link.
template class SpotMarketClient<spot_market>;
template class SpotMarketClient<spot_margin_market>;

}  // namespace ri_vevizidav::okx::spot::rest
