#pragma once

// The REST client of Newex's linear market, on the kit's base (zq_core/client/rest/market_client_base.h): the
// instrument list loaded once, when it is built, through the shared cache; placing and cancelling orders, the open
// orders and the symbol information. The exchange's own: its operations' requests and answers; the rest of the
// unified operations fail at once with "NewexLinear has yet to implement <operation>" (the kit's `Refuses`).
//
//     auto client = co_await linear::rest::Client::create(key, secret, Environment::Mainnet, std::nullopt,
//                                                         std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ri_vevizidav/newex/models/order.h"
#include "ri_vevizidav/newex/rest/instruments.h"
#include "ri_vevizidav/newex/rest/operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::newex::linear::rest {

inline constexpr const Market& market = linear_market;

using ExtraParams = zq_core::domain::ExtraParams;
using SymbolInfoMap = zq_core::client::rest::UnifiedSymbolTable;
using Refused = zq_core::client::rest::Refused;
using NotOffered =
    zq_core::client::rest::Refuses<market.exchange, Refused::ReplaceOrder, Refused::CancelAllOrders,
                                   Refused::GetOpenPositions, Refused::GetAccountBalance, Refused::GetOrderBookSnapshot,
                                   Refused::GetFundingRate, Refused::PlaceBatchOrder, Refused::ReplaceBatchOrder,
                                   Refused::CancelBatchOrder>;

class Client : public zq_core::client::rest::MarketClientBase<Connection, models::Instrument>, public NotOffered {
public:
    // Client id: `client_id` or "newex-linear". `recv_window` is not used.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    static constexpr zq_core::domain::Exchange exchange() { return market.exchange; }
    // The extras a placement sends and the member each goes to (rest/operations.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return order_extras; }
    static constexpr auto made_up_client_order_id = zq_core::domain::MadeUpClientOrderId::Generated;

    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // (the model's API: rewrite) POST "/v1/order" (rest/operations.h); the order carries Newex's "orderId" and the
    // client order id sent.
    Task<zq_core::domain::UnifiedOrder<models::PlacedOrder>> place_order(zq_core::domain::OrderRequest request) const;
    // (the model's API: rewrite) POST "/v1/order/cancel" by either id; the order carries the id Newex answers.
    Task<zq_core::domain::UnifiedOrder<models::PlacedOrder>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // (the model's API: rewrite) GET "/v1/orders/open" (with a pair, "symbol" = BTCUSDT); an order that does not read
    // fails the call.
    Task<std::vector<zq_core::domain::UnifiedOrder<models::Order>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    explicit Client(OpenedMarket opened) : MarketClientBase(std::move(opened), &models::Instrument::symbol) {}
};

}  // namespace ri_vevizidav::newex::linear::rest

template <>
struct platform::text::Debug<ri_vevizidav::newex::linear::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::newex::linear::rest::Client& c) {
        zq_core::client::rest::write_market_client_debug(out, c);
    }
};
