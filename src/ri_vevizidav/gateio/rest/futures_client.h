#pragma once

// The Gate.io futures client, whichever currency its contracts settle in: the Gate.io market client
// (market_client.h) over the market's contract list (fetched when the client is built, its unified form converted
// from it and stored in the cache), with plain and price-triggered placement, batch placement, amendment,
// cancellation (one order or all of a contract), open orders, positions, the cross-margin balance and funding rates,
// in the words of one market's row (`FuturesMarket`, rest/market.h). Each market's client (linear::rest::Client) is
// a FuturesMarketClient of its own row.
//
// A built client never changes: any number of operations may run on it at once. It must outlive its calls.
// Every operation fails with a GeneralError: a message alone for what the client refuses itself (nothing is sent),
// or the wrapped ExchangeError of the REST layer, of Gate.io, or of a reading step.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "ri_vevizidav/gateio/rest/market_client.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio {

class FuturesClient : public MarketClient {
public:
    FuturesClient(FuturesClient&&) noexcept = default;
    FuturesClient& operator=(FuturesClient&&) noexcept = default;

    // The Gate.io user id the client was given (0 without one); nothing reads it.
    std::uint64_t user_id() const { return user_id_; }

    // The market's contract list, fetched again.
    Task<models::SymbolInfoList> fetch_symbol_info() const { return get_symbol_info(connection_, market()); }

    // The order operations, defined in futures_client.cpp: a unit that includes this header only to name the
    // client does not build the order record (unified_order_fwd.h).
    Task<models::PlacedUnifiedOrder> place_order(zq_core::domain::OrderRequest request) const;
    Task<BatchOutcomes<models::CreateOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const {
        return gateio::place_batch_order(view(), std::move(requests));
    }
    Task<zq_core::domain::UnifiedOrder<models::ReplaceOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
        return gateio::cancel_all_orders(view(), std::move(symbol), std::move(extra_params));
    }
    Task<zq_core::domain::ListedOrders<models::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // Every position the account holds; the arguments are not read.
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(std::optional<zq_core::domain::CurrencyPair>,
                                                                           std::optional<ExtraParams>) const {
        return gateio::get_open_positions(view());
    }
    // The cross-margin account's balances (the BTC-settled market: its own account's), tagged with the market; the
    // arguments are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(std::optional<std::vector<std::string>>,
                                                                           std::optional<ExtraParams>) const {
        return gateio::get_account_balance(view());
    }
    Task<zq_core::domain::UnifiedFundingRate> get_funding_rate(zq_core::domain::CurrencyPair symbol) const {
        return gateio::get_funding_rate(view(), std::move(symbol));
    }
    // Whether the account trades the market's futures in hedge mode ("in_dual_mode" of its account).
    Task<bool> get_hedge_mode() const { return gateio::get_hedge_mode(view()); }

    // Not offered: "<Exchange> does not support get_order_book_snapshot", at once, sending nothing (batch amendments
    // and cancellations: the refusals of each market's client).
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

protected:
    // The one Gate.io construction with the market's row.
    static Task<FuturesClient> open(const FuturesMarket& market, zq_core::domain::SharedCache cache,
                                    AccountSetup account, std::uint64_t user_id);

private:
    FuturesClient(const FuturesMarket& market, OpenedMarket opened, std::uint64_t user_id)
        : MarketClient(market, std::move(opened)), user_id_(user_id) {}

    std::uint64_t user_id_;
};

using zq_core::client::rest::Refused;

// One futures market's client: the futures client built with that market's row.
template <const FuturesMarket& Market>
class FuturesMarketClient
    : public FuturesClient,
      public zq_core::client::rest::Refuses<Market.exchange, Refused::ReplaceBatchOrder, Refused::CancelBatchOrder> {
public:
    // Builds the signer and the REST connection, fetches the market's contracts and converts them to their unified
    // form, storing it in `cache`. Client id: `client_id` or "gateio-" + the market's text;
    // receive window: `recv_window` or 5000. Demo is refused.
    static Task<FuturesMarketClient> create(std::string api_key, std::string api_secret,
                                            zq_core::domain::Environment environment,
                                            std::optional<std::string> client_id,
                                            std::optional<std::uint64_t> recv_window,
                                            zq_core::domain::SharedCache cache, ClientSettings settings = {},
                                            std::optional<std::uint64_t> user_id = std::nullopt) {
        AccountSetup account{std::move(api_key), std::move(api_secret), std::move(client_id),
                             recv_window,        environment,           std::move(settings)};
        auto opened = co_await open(Market, std::move(cache), std::move(account), user_id.value_or(0));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        co_return FuturesMarketClient(std::move(*opened));
    }

    static constexpr zq_core::domain::Exchange exchange() { return Market.exchange; }
    // The extras a placement sends and the member each goes to (order_body.h).
    static constexpr OrderExtras placement_extras() { return futures_order_extras; }

private:
    explicit FuturesMarketClient(FuturesClient opened) : FuturesClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::gateio

// Client { rest_client: .., base_url: "..", client_id: "..", get_cross_margin_base_url: "..", symbol_info: {..},
// unified_symbol_info: {..}, user_id: 0 }
template <>
struct platform::text::Debug<ri_vevizidav::gateio::FuturesClient> {
    static void write(std::string& out, const ri_vevizidav::gateio::FuturesClient& c) {
        platform::text::DebugStruct s(out, "Client");
        s.field("rest_client", c.rest_client())
            .field("base_url", c.base_url())
            .field("get_cross_margin_base_url", c.connection().cross_margin_host())
            .field("client_id", c.client_id())
            .field("symbol_info", c.symbol_info())
            .field("unified_symbol_info", c.unified_symbol_info())
            .field("user_id", c.user_id());
        s.finish();
    }
};

template <const ri_vevizidav::gateio::FuturesMarket& Market>
struct platform::text::Debug<ri_vevizidav::gateio::FuturesMarketClient<Market>>
    : platform::text::Debug<ri_vevizidav::gateio::FuturesClient> {};
