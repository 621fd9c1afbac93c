#pragma once

// The KuCoin futures client, whichever margin its contracts take: the shared market-client base
// (zq_core/client/rest/market_client_base.h) over the futures connection and the market's own contracts (fetched
// when the client is built, keyed by KuCoin's contract symbol; their unified form shared through the cache under
// the market's own key), the symbols of the other margin's contracts, with placement, cancellation (one order by
// either id, or every order and stop order of a contract), open orders and stop orders, the account overview, the
// order book and the funding rate (futures_operations.h), in the words of one market's row (`FuturesMarket`,
// rest/market.h). Positions come from the private stream only; amendments and batches are not offered: each fails
// at once with its text, sending nothing. Each market's client (linear::rest::Client, inverse::rest::Client) is a
// FuturesMarketClient of its own row.
//
// A built client keeps its tables: any number of operations may run on it at once. Only the lots of the contract list
// change, asked again for the open orders (futures_instruments.h: ContractLots, which shares the client's connection).
// It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself, or the wrapped
// ExchangeError of the REST layer, of KuCoin, or of a reading step.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/futures_operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::kucoin {

// The futures connection, shared with the contract list the client asks again for (ContractLots), whose fetch holds
// it whatever becomes of the client object.
class SharedFuturesConnection {
public:
    explicit SharedFuturesConnection(FuturesConnection connection)
        : connection_(std::make_shared<const FuturesConnection>(std::move(connection))) {}

    const FuturesConnection& operator*() const { return *connection_; }
    const FuturesConnection* operator->() const { return connection_.get(); }
    const std::shared_ptr<const FuturesConnection>& shared() const { return connection_; }
    const auto& rest_client() const { return connection_->rest_client(); }
    const std::string& base_url() const { return connection_->base_url(); }
    template <class... Args>
    auto url(Args&&... args) const {
        return connection_->url(std::forward<Args>(args)...);
    }

private:
    std::shared_ptr<const FuturesConnection> connection_;
};

class FuturesClient
    : public zq_core::client::rest::MarketClientBase<SharedFuturesConnection, models::futures::SymbolInfoResult> {
public:
    using ExtraParams = zq_core::domain::ExtraParams;

    FuturesClient(FuturesClient&&) noexcept = default;
    FuturesClient& operator=(FuturesClient&&) noexcept = default;

    const FuturesMarket& market() const { return connection_->market(); }

    // The symbols of the other margin's contracts, none of this market's.
    ContractSymbols other_contracts() const;
    // The symbols of the market's contracts that no pair names (futures_instruments.h: unnamed_contracts).
    ContractSymbols unnamed_contracts() const { return kucoin::unnamed_contracts(symbol_info_); }

    // The rules of the pair's contract, alone under the contract's symbol (XBTUSDTM); every contract's of the market
    // without a pair. "Unable to find symbol info for BTCUSDC" when the market trades no contract of the pair.
    // `extra_params` is not read.
    Result<models::futures::SymbolInfoMap> find_symbol_info(
        const std::optional<zq_core::domain::CurrencyPair>& symbol,
        const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // The order operations are defined in futures_client.cpp: a unit that includes this header only to name the
    // client does not build the order record (unified_order_fwd.h).
    // One-way, asking nothing: the orders carry no position side, so the account's positions on these markets are
    // one-way to this client whatever KuCoin's account setting (a Trader asking for hedge mode is refused on it).
    Task<bool> get_hedge_mode() const;
    Task<zq_core::domain::UnifiedOrder<models::futures::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::futures::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    // `extra_params` is not read.
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::ListedOrders<models::futures::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // `extra_params` is not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> currencies, std::optional<ExtraParams> extra_params) const;
    // `extra_params` is not read; a missing pair is refused; "<Exchange> does not support get_order_book_snapshot"
    // where the row offers no book.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const {
        return get_futures_funding_rate(*connection_, symbol_info_, std::move(symbol));
    }

    // Not offered: each fails at once with its text, sending nothing.
    Task<zq_core::domain::UnifiedOrder<models::futures::CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

protected:
    using Base = zq_core::client::rest::MarketClientBase<SharedFuturesConnection, models::futures::SymbolInfoResult>;

    // The one KuCoin futures construction with the market's row.
    static Task<FuturesClient> open(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                    AccountSetup account);

private:
    FuturesClient(OpenedFuturesMarket opened, std::size_t max_open_order_pages);

    std::shared_ptr<ContractLots> lots_;
    std::size_t max_open_order_pages_;
};

using zq_core::client::rest::Refused;

// One futures market's client: the futures client built with that market's row.
template <const FuturesMarket& M>
class FuturesMarketClient
    : public FuturesClient,
      public zq_core::client::rest::Refuses<M.exchange, Refused::PlaceBatchOrder, Refused::ReplaceBatchOrder,
                                            Refused::CancelBatchOrder> {
public:
    // Builds the signer and the REST connection, fetches the market's contracts and takes their unified form from
    // `cache` (or converts them, storing them in `cache`). Client id: `client_id` or "kucoin-" + the market's text.
    static Task<FuturesMarketClient> create(zq_core::domain::SharedCache cache, std::string api_key,
                                            std::string api_secret, std::string api_passphrase,
                                            std::optional<std::string> client_id,
                                            zq_core::domain::Environment environment, ClientSettings settings = {}) {
        AccountSetup account{std::move(api_key),   std::move(api_secret), std::move(api_passphrase),
                             std::move(client_id), environment,           std::move(settings)};
        auto opened = co_await open(M, std::move(cache), std::move(account));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        co_return FuturesMarketClient(std::move(*opened));
    }

    static constexpr zq_core::domain::Exchange exchange() { return M.exchange; }
    // The extras a placement sends and the member each goes to (order_extras.h).
    static constexpr OrderExtras placement_extras() { return futures_order_extras; }
    // The client order id an order without one is sent with (made up by the unified client before sending).
    static constexpr auto made_up_client_order_id = client_order_ids;

private:
    explicit FuturesMarketClient(FuturesClient opened) : FuturesClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::kucoin

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::kucoin::FuturesClient> {
    static void write(std::string& out, const ri_vevizidav::kucoin::FuturesClient& c) {
        zq_core::client::rest::write_market_client_debug(out, c);
    }
};

template <const ri_vevizidav::kucoin::FuturesMarket& M>
struct platform::text::Debug<ri_vevizidav::kucoin::FuturesMarketClient<M>>
    : platform::text::Debug<ri_vevizidav::kucoin::FuturesClient> {};
