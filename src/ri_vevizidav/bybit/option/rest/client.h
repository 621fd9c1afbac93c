#pragma once

// The REST client of Bybit's v5 option market. It loads the market's option list once, when it is built
// (through the shared cache, so one environment fetches it once), checks orders against it, and offers placing,
// amending and cancelling orders (single and in batches), open orders, positions and wallet balance. The order
// book and funding rates are not offered: they fail at once, sending nothing.
//
// An option is named by a pair's base and the extra parameters "option_delivery_date" (milliseconds since the
// epoch), "option_price" (the strike text, as Bybit writes it) and "option_type" (c, call, p or put in any
// letter case): BTC-30DEC22-20000-C. A date or type that does not read fails the call before anything is sent, and
// so does an order of a pair that names no option, alone or with a part missing (zq_core/domain/option_name.h).
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     auto order = co_await client->place_order(std::move(request));
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the
// wrapped ExchangeError of the REST layer, the exchange or a reading step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::bybit::option::rest {

using bybit::rest::ClientSettings;
using bybit::rest::ExtraParams;
using bybit::rest::RestClient;
using bybit::rest::Result;
using bybit::rest::Task;
using zq_core::domain::GeneralError;
using SymbolInfoMap = models::SymbolInfoMap;
template <class Entry>
using BatchOutcomes = bybit::rest::BatchOutcomes<Entry>;

inline constexpr const bybit::rest::Market& market = bybit::rest::option_market;
inline constexpr zq_core::domain::Exchange exchange_value = zq_core::domain::exchanges::BybitOption;

using zq_core::client::rest::Refused;

class Client : public bybit::rest::MarketClient<models::GetOptionSymbolResult>,
               public zq_core::client::rest::Refuses<market.exchange, Refused::GetFundingRate> {
public:
    // Builds the signer and the REST connection, then loads the instrument list from `cache` (or from the
    // exchange, storing it in `cache`). Client id: `client_id` or "bybit-option_v5"; receive window:
    // `recv_window` or 15000 ms.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    static constexpr zq_core::domain::Exchange exchange() { return exchange_value; }

    // The option's entry alone (keyed "BTC-30DEC22-20000-C"), or every entry without a pair.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // Stop, limit-maker and block-trade orders are refused; "Referer" goes as a header.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // Extra parameters read: "baseCoin", "settleCoin", "orderFilter" and the option's. The option the pair names, or
    // without one named every option of the pair's base ("baseCoin"); open orders and positions alike. Extras that
    // name an option badly refuse the call, sending nothing (zq_core/domain/option_name.h).
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    // Every page, by "nextPageCursor" (bybit/rest/operations.h); with the extra "cursor", that page alone.
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // `extra_params` must hold "account_type": "UNIFIED" or "CONTRACT".
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;
    // Extra parameters read: "baseCoin", "settleCoin", "orderFilter" and the option's.
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;

    // One outcome per entry of the answer: the order, or the error Bybit reported for that entry.
    Task<BatchOutcomes<models::CreateBatchOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const;
    Task<BatchOutcomes<models::CancelBatchOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const;
    Task<BatchOutcomes<models::ReplaceBatchOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

    // Not offered by this market: each fails at once, sending nothing.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

private:
    using MarketClient::MarketClient;
};

// The instrument request ("/v5/market/instruments-info", one page); a pair names the option by its base and
// the option parameters. Extra parameters read: "baseCoin", "cursor", "limit" (1 to 50).
Task<models::GetOptionSymbolResult> get_symbol_info(const bybit::rest::Connection& connection,
                                                    std::optional<zq_core::domain::CurrencyPair> symbol,
                                                    std::optional<ExtraParams> extra_params);

}  // namespace ri_vevizidav::bybit::option::rest

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::bybit::option::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::bybit::option::rest::Client& c);
};
