#pragma once

// The REST client of Bybit's v5 linear market (USDT-margined perpetuals). It loads the market's instrument
// list once, when it is built (through the shared cache, so one environment fetches it once), checks orders
// against it, and offers placing, amending and cancelling orders (single and in batches), order and open-order
// queries, positions, wallet balance, fee rates, account information and funding rates.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     if (!client) ...;                        // GeneralError
//     auto order = co_await client->place_order(std::move(request));
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself (unknown
// symbols, bad parameters), or the wrapped ExchangeError of the REST layer, the exchange or a reading step.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "ri_vevizidav/bybit/endpoints.h"
#include "ri_vevizidav/bybit/models/account.h"
#include "ri_vevizidav/bybit/models/batch.h"
#include "ri_vevizidav/bybit/models/instrument.h"
#include "ri_vevizidav/bybit/models/order.h"
#include "ri_vevizidav/bybit/models/order_conversion.h"
#include "ri_vevizidav/bybit/models/position.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "ri_vevizidav/bybit/rest/market_client.h"
#include "ri_vevizidav/bybit/rest/operations.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::bybit::linear::rest {

using bybit::rest::ClientSettings;
using bybit::rest::ExtraParams;
using bybit::rest::RestClient;
using bybit::rest::Result;
using bybit::rest::Task;
using zq_core::domain::GeneralError;
using SymbolInfoMap = models::SymbolInfoMap;
template <class Entry>
using BatchOutcomes = bybit::rest::BatchOutcomes<Entry>;

inline constexpr const bybit::rest::Market& market = bybit::rest::linear_market;
inline constexpr zq_core::domain::Exchange exchange_value = zq_core::domain::exchanges::BybitLinear;

using zq_core::domain::GetOrderRequest;

class Client : public bybit::rest::MarketClient<models::GetFuturesSymbolResult> {
public:
    // Builds the signer and the REST connection, then loads the instrument list from `cache` (or from the
    // exchange, storing it in `cache`). Client id: `client_id` or "bybit-linear_v5"; receive window:
    // `recv_window` or 15000 ms.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return exchange_value; }

    // The symbol's entry alone (keyed "BTCUSDT"), or every entry without a symbol. `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Extra parameters read: "baseCoin", "settleCoin", "orderFilter".
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;

    // The order, open or ended, or none when Bybit lists it neither among its orders nor in their history
    // (bybit/rest/operations.h); a request without a symbol fails ("Symbol is required!").
    Task<std::optional<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_order(GetOrderRequest request) const;
    // What the account's orders of `symbol` are now and did since `since`: its open orders, its order history and
    // its fills, every record read on its own (bybit/rest/operations.h).
    Task<zq_core::domain::UnifiedOrderActivity> get_order_activity(zq_core::domain::CurrencyPair symbol,
                                                                   zq_core::domain::UtcTime since) const;
    // Every page, by "nextPageCursor" (bybit/rest/operations.h); with the extra "cursor", that page alone.
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // The exchange's own records; `extra_params`, when given, must hold "symbol".
    Task<std::vector<models::PositionInfo>> get_position_info(std::optional<ExtraParams> extra_params) const;

    // `extra_params` must hold "account_type": "UNIFIED" or "CONTRACT".
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;
    Task<std::vector<models::FeeRateResult>> get_fee_rate(std::optional<zq_core::domain::CurrencyPair> symbol) const;
    Task<models::AccountInfoResult> get_account_info() const;

    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const;

    // Not offered by this market: always fails, sending nothing.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // One outcome per entry of the answer: the order, or the error Bybit reported for that entry.
    Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const;
    Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const;
    Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

private:
    using MarketClient::MarketClient;
};

// The instrument request ("/v5/market/instruments-info", one page). Extra parameters read: "baseCoin",
// "cursor", "limit" (1 to 50).
Task<models::GetFuturesSymbolResult> get_symbol_info(const bybit::rest::Connection& connection,
                                                     std::optional<zq_core::domain::CurrencyPair> symbol,
                                                     std::optional<ExtraParams> extra_params);

}  // namespace ri_vevizidav::bybit::linear::rest

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::bybit::linear::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::bybit::linear::rest::Client& c);
};
