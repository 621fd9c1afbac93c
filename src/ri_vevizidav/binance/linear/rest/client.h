#pragma once

// The REST client of Binance's USD-M futures ("/fapi/"). It loads every symbol's trading rules once, when it is
// built (through the shared cache, so one environment fetches them once), checks orders against them, and offers
// placing, amending and cancelling orders (single and in batches), open orders, positions, balances, the order
// book and funding rates.
//
//     auto client = co_await Client::create(key, secret, Environment::Mainnet, std::nullopt, std::nullopt, cache);
//     if (!client) ...;                        // GeneralError
//     auto order = co_await client->place_order(std::move(request));
//
// The secret is turned into one prepared HMAC key when the client is built and is not kept. Every private
// request is signed once per operation (its timestamp is that of the operation's start, also on a retried GET).
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, the exchange or a reading step.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "ri_vevizidav/binance/endpoints.h"
#include "ri_vevizidav/binance/linear/models/account.h"
#include "ri_vevizidav/binance/linear/models/exchange_info.h"
#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/binance/rest/market_client.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::binance::linear::rest {

using zq_core::domain::GeneralError;
template <class T>
using Result = std::expected<T, GeneralError>;
template <class T>
using Task = boost::asio::awaitable<Result<T>>;

using ExtraParams = zq_core::domain::ExtraParams;
using SymbolInfoMap = binance::models::SymbolInfoMap;
using SymbolTable = std::unordered_map<std::string, models::SymbolData>;

inline constexpr const MarketRow& market = binance::linear_market;
inline constexpr zq_core::domain::Exchange exchange_value = market.exchange;
inline constexpr std::string_view log_target = market.log_target;

using binance::ClientSettings;

using binance::BatchOutcomes;

class Client : public binance::MarketClient<models::SymbolData> {
public:
    // Client id: `client_id` or "binance-linear_contract"; receive window: `recv_window` or 5000 ms (kept, never
    // sent). The exchange information comes from `cache` when it holds a readable copy, else from the exchange,
    // and is stored only once it has converted.
    static Task<Client> create(std::string api_key, std::string api_secret, zq_core::domain::Environment environment,
                               std::optional<std::string> client_id, std::optional<std::uint64_t> recv_window,
                               zq_core::domain::SharedCache cache, ClientSettings settings = {});

    Client(Client&&) noexcept = default;
    Client& operator=(Client&&) noexcept = default;

    // connection, base_url, client_id, rest_client, symbol_info, unified_symbol_info and url: rest/market_client.h.
    static constexpr zq_core::domain::Exchange exchange() { return exchange_value; }
    // The extras a placement sends and the field each goes to (zq_core/domain/placement_extras.h).
    static constexpr zq_core::domain::PlacementExtras placement_extras() { return binance::futures_placement_extras; }

    // The pair's entry alone (keyed "BTCUSDT"), or every entry without a pair. `extra_params` is not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    Task<std::vector<zq_core::domain::UnifiedOrder<models::GetOrderResult>>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // The exchange's own position records ("/fapi/v2/positionRisk"), every one of the answer.
    Task<std::vector<binance::models::PositionRisk>> position_information(std::optional<std::string> symbol) const;
    // The unified positions. A zero-amount record of a symbol the client does not know (listed after it was built)
    // is left out; a non-zero one asks the symbol list again once (zq_core/client/rest/market_client_base.h), and
    // fails "Symbol <s> not found" when the list still lacks it.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Whether the account trades in hedge mode ("/fapi/v1/positionSide/dual"), false in one-way mode.
    Task<bool> get_hedge_mode() const;

    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const;
    // Depth "limit": the extra "limit" or 20. The pair is required ("Symbol is required!").
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const;

    // One outcome per element of the answer. An empty list sends nothing and answers an empty list.
    Task<BatchOutcomes<models::CreateOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const;
    // Every entry must name the same pair and its order by the same kind of id, or nothing is sent.
    Task<BatchOutcomes<models::CancelOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const;
    Task<BatchOutcomes<models::ReplaceOrderResult>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const;

private:
    friend MarketClient;
    explicit Client(OpenedMarket<models::SymbolInfoResult> opened)
        : MarketClient(std::move(opened), &models::SymbolInfoResult::symbols) {}
};

}  // namespace ri_vevizidav::binance::linear::rest

// Client { rest_client: .., base_url: "..", client_id: "..", rkey: HMAC_SHA256, symbol_info: {..},
// unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::binance::linear::rest::Client> {
    static void write(std::string& out, const ri_vevizidav::binance::linear::rest::Client& c);
};
