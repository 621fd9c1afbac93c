#pragma once

// The REST client of Paradigm's future-spread market. Orders name strategies, not pairs: the client loads the
// venue's whole strategy list once, when it is built (every page, through the shared cache), and a placement names
// its strategy in the extra "strategy_name", or by the pair of the one strategy that trades it (its first leg's,
// as `find_symbol_info` lists it), and carries its client order id as Paradigm's "label". It places, replaces and
// cancels orders (one or all of the account), lists the open orders across pages and reads a strategy's order book
// (extra "strategy_id"). Every request is signed (headers_builder.h). Positions and balances fail with "not
// implemented", funding rates and batches with "ParadigmFutureSpreadDashboard has yet to implement <operation>",
// sending nothing. Demo is refused.
//
// `find_symbol_info` answers the whole table keyed by strategy name whatever it is asked, so an exchange trader
// (which looks a market up by its pair) cannot be built on this market.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/free_value.h"
#include "ri_vevizidav/paradigm/models/order.h"
#include "ri_vevizidav/paradigm/rest/market_client.h"
#include "ri_vevizidav/paradigm/rest/operations.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::paradigm::future_spread_dashboard::rest {

inline constexpr const Market& market = future_spread_market;

using ExtraParams = zq_core::domain::ExtraParams;
using SymbolInfoMap = zq_core::client::rest::UnifiedSymbolTable;

class Client : public MarketClient, public zq_core::client::rest::NoBatchesNorFundingRate<market.exchange> {
public:
    // Loads the strategy list from `cache` (or from Paradigm, storing it in `cache`). Client id: `client_id` or
    // "paradigm-future_spread_dashboard"; receive window `recv_window` or 15000 (shown, never sent).
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return market.exchange; }
    // The extras a placement sends and the field each goes to (rest/operations.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return order_extras; }

    // Every strategy's symbol information under its name; the arguments are not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // POST "/v1/fs/orders" (rest/operations.h).
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    // POST "/v1/fs/orders/<id>/replace", by Paradigm's order id.
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    // DELETE "/v1/fs/orders/<id>", by Paradigm's order id.
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // DELETE "/v1/fs/orders": every order of the account, whatever pair is given.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    // Every page of "/v1/fs/orders"; the arguments are not read.
    Task<zq_core::domain::ListedOrders<models::OrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // GET "/v1/fs/strategies/<extra strategy_id>/order-book" ("strategy_id is required!" without it).
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;

private:
    explicit Client(OpenedMarket opened) : MarketClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::paradigm::future_spread_dashboard::rest

// Its debug form:
//     Client { rest_client: .., base_url: "..", client_id: "..", strategies: .., symbol_info: {..},
//              unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::paradigm::future_spread_dashboard::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::paradigm::future_spread_dashboard::rest::Client& c) {
        zq_core::client::rest::write_market_client_debug(
            out, c, [&c](platform::text::DebugStruct& s) { s.field("strategies", c.strategies()); });
    }
};
