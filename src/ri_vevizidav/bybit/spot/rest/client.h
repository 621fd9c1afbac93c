#pragma once

// The REST clients of Bybit's v5 spot market: `spot::rest::Client` (BybitSpot) and
// `spotmargin::rest::Client` (BybitSpotMargin, spotmargin/rest/client.h) are this one client over two entries
// of the market table: the same category "spot", requests and texts, told apart by their value, their log
// target and margin trading ("isLeverage" 1 on every order). The instrument list is loaded once, when a client
// is built (through the shared cache, which both share), and orders are checked against it.
//
//     auto client = co_await spot::rest::Client::create(key, secret, Environment::Mainnet, std::nullopt,
//                                                       std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// Replacing is cancel and place (every check of the new order runs before the cancel). Positions, the order
// book, funding rates and batches are not offered: they fail at once, sending nothing. A built client never
// changes: any number of operations may run on it at once. It must outlive its calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/models/instrument.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "ri_vevizidav/bybit/rest/market_client.h"
#include "ri_vevizidav/bybit/rest/operations.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::bybit::spot::rest {

using bybit::rest::ClientSettings;
using bybit::rest::ExtraParams;
using bybit::rest::Result;
using bybit::rest::Task;
using zq_core::domain::GeneralError;
using SymbolInfoMap = models::SymbolInfoMap;
template <class Entry>
using BatchOutcomes = bybit::rest::BatchOutcomes<Entry>;

using zq_core::client::rest::Refused;

template <const bybit::rest::Market& M>
class SpotMarketClient
    : public bybit::rest::MarketClient<models::GetSpotSymbolResult>,
      public zq_core::client::rest::Refuses<M.exchange, Refused::GetFundingRate, Refused::PlaceBatchOrder,
                                            Refused::ReplaceBatchOrder, Refused::CancelBatchOrder> {
public:
    // Builds the signer and the REST connection, then loads the instrument list from `cache` (or from the
    // exchange, storing it in `cache`). Client id: `client_id` or "bybit-spot_v5"; receive window:
    // `recv_window` or 5000 ms.
    static Task<SpotMarketClient> create(std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                         ClientSettings settings = {});

    SpotMarketClient(SpotMarketClient&&) noexcept = default;
    SpotMarketClient& operator=(SpotMarketClient&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return M.exchange; }

    // The symbol's entry alone (keyed "BTCUSDT"), or every entry without a symbol. `extra_params` is not read.
    // Entries name BybitSpot in both markets.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // The body of spot/rest/order_body.h.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    // Cancels the order, then places the new one: the extra "new_client_order_id" is its "orderLinkId" and
    // "order_type" ("market" in any case, else limit) its type; neither is sent as a member. The new order is
    // checked first: a refused one cancels nothing.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    // The extra "orderFilter" is sent.
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Extra parameters read: "baseCoin", "settleCoin", "orderFilter".
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    // The order, open or ended, or none when Bybit lists it neither among its orders nor in their history
    // (bybit/rest/operations.h); a request without a symbol fails ("Symbol is required!").
    Task<std::optional<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_order(
        zq_core::domain::GetOrderRequest request) const;
    // What the account's orders of `symbol` are now and did since `since`: its open orders, its order history and
    // its fills, every record read on its own (bybit/rest/operations.h).
    Task<zq_core::domain::UnifiedOrderActivity> get_order_activity(zq_core::domain::CurrencyPair symbol,
                                                                   zq_core::domain::UtcTime since) const;
    // Every page, by "nextPageCursor" (bybit/rest/operations.h); with the extra "cursor", that page alone.
    // Orders name BybitSpot (the answer's category) in both markets.
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // `extra_params` must hold "account_type": "UNIFIED", "CONTRACT" or "SPOT".
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;

    // Not offered by this market: each fails at once, sending nothing.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    using MarketClient::MarketClient;
};

extern template class SpotMarketClient<bybit::rest::spot_market>;
extern template class SpotMarketClient<bybit::rest::spot_margin_market>;

using Client = SpotMarketClient<bybit::rest::spot_market>;

// The instrument request ("/v5/market/instruments-info", category "spot", one page). Extra parameters read:
// "baseCoin", "cursor", "limit" (1 to 50).
Task<models::GetSpotSymbolResult> get_symbol_info(const bybit::rest::Connection& connection,
                                                  std::optional<zq_core::domain::CurrencyPair> symbol,
                                                  std::optional<ExtraParams> extra_params);

}  // namespace ri_vevizidav::bybit::spot::rest

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <const ri_vevizidav::bybit::rest::Market& M>
struct platform::text::Debug<ri_vevizidav::bybit::spot::rest::SpotMarketClient<M>> {
    static void write(std::string& out, const ri_vevizidav::bybit::spot::rest::SpotMarketClient<M>& c) {
        zq_core::client::rest::write_market_client_debug(out, c);
    }
};
