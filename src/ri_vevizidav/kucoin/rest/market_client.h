#pragma once

// What every KuCoin market client holds and offers: the shared market-client base
// (zq_core/client/rest/market_client_base.h) over KuCoin's connection (REST client, host, market row) and the
// symbol records (KuCoin's and their unified form, by KuCoin's symbol), filled once when the client is built
// (instruments.h: open_market) and never changed; the operations of operations.h on the client's row, and the
// operations KuCoin's spot markets do not offer, which fail at once with their texts, sending nothing.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, of KuCoin, or of a reading step.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ri_vevizidav/kucoin/rest/instruments.h"
#include "ri_vevizidav/kucoin/rest/operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::kucoin {

class MarketClient : public zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult> {
public:
    // The entry of the pair ("BTC-USDT"), alone; every entry without a pair. "Unable to find symbol info for
    // BTCUSDT" when not loaded. `extra_params` is not read.
    Result<models::SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                                   const std::optional<ExtraParams>& extra_params = std::nullopt) const;
    // The extras a placement sends and the member each goes to: the market row's (order_extras.h).
    OrderExtras placement_extras() const { return connection_.market().order_extras; }

    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<BatchOutcomes> place_batch_order(std::vector<zq_core::domain::OrderRequest> requests) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // `extra_params` is not read.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // `extra_params` is not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams> extra_params) const;
    // `extra_params` is not read; a missing pair is refused.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered: each fails at once with its text, sending nothing.
    Task<zq_core::domain::UnifiedOrder<models::CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, models::SymbolInfoResult>;

    MarketClient(OpenedMarket opened, std::size_t max_open_order_pages);

    // "<Exchange debug name><what>": the refusal of an operation the market does not offer.
    GeneralError not_offered(std::string_view what) const;

    std::size_t max_open_order_pages_;
};

}  // namespace ri_vevizidav::kucoin
