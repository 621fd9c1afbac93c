#pragma once

// The Gate.io spot client, for plain spot and for spot on the cross-margin account alike: the shared market-client
// base (zq_core/client/rest/market_client_base.h) over Gate.io's connection and the currency pairs (Gate.io's
// records by pair name, their unified form by "BASE_QUOTE"), fetched when the client is built and never changed,
// with placement, amendment (the price), cancellation (one order or all of a pair), open orders, the cross-margin
// balance, the order book and, where the market's row offers them, batch placement and cancellation, in the words of
// one market's row (`SpotMarket`, rest/spot_market.h). Each market's client (spot::rest::Client,
// spotmargin::rest::Client) is a SpotMarketClient of its own row.
//
// Both markets trade and read the cross-margin account; a client order id goes out as Gate.io's "text" unchanged
// (no "t-" is added). Positions and funding rates are not offered.
// A built client never changes: any number of operations may run on it at once. It must outlive its calls. Every
// operation fails with a GeneralError: a message alone for what the client refuses itself (nothing is sent), or
// the wrapped ExchangeError of the REST layer, of Gate.io, or of a reading step.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/debug.h"
#include "ri_vevizidav/gateio/rest/order_body.h"
#include "ri_vevizidav/gateio/rest/spot_instruments.h"
#include "ri_vevizidav/gateio/rest/spot_operations.h"
#include "zq_core/client/rest/market_client_base.h"
#include "zq_core/client/rest/unsupported_operation.h"
#include "zq_core/domain/cache.h"
#include "zq_core/domain/environment.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio {

class SpotClient : public zq_core::client::rest::MarketClientBase<Connection, models::spot::SymbolInfoResult> {
public:
    using ExtraParams = zq_core::domain::ExtraParams;
    using SymbolInfoMap = zq_core::client::rest::UnifiedSymbolTable;

    SpotClient(SpotClient&&) noexcept = default;
    SpotClient& operator=(SpotClient&&) noexcept = default;

    const SpotMarket& market() const { return *market_; }

    // Every entry without a pair; the pair's entry ("BASE_QUOTE", as written) alone with one, or "Unable to find
    // symbol info for <symbol>". The extra parameters are not read.
    Result<SymbolInfoMap> find_symbol_info(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                                           const std::optional<ExtraParams>& extra_params = std::nullopt) const;

    // The currency-pair list, fetched again.
    Task<models::spot::SymbolInfoList> fetch_symbol_info() const { return get_currency_pairs(connection_); }

    // The order operations, defined in spot_client.cpp: a unit that includes this header only to name the client
    // does not build the order record (unified_order_fwd.h).
    Task<zq_core::domain::UnifiedOrder<models::spot::CreateOrderResult>> place_order(
        zq_core::domain::OrderRequest request) const;
    Task<BatchOutcomes<models::spot::CreateOrderResult>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const {
        return place_spot_batch_order(view(), std::move(requests));
    }
    Task<zq_core::domain::UnifiedOrder<models::spot::CreateOrderResult>> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const;
    Task<zq_core::domain::UnifiedOrder<models::spot::CancelOrderResult>> cancel_order(
        zq_core::domain::CancelOrderRequest request) const;
    Task<void> cancel_all_orders(zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const {
        return cancel_all_spot_orders(view(), std::move(symbol), std::move(extra_params));
    }
    Task<BatchOutcomes<models::spot::CancelBatchOrderResult>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const {
        return cancel_spot_batch_order(view(), std::move(requests));
    }
    Task<zq_core::domain::ListedOrders<models::spot::GetOrderResult>> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;
    // The cross-margin account's balances, tagged with the market's Exchange value; the arguments are not read.
    Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(std::optional<std::vector<std::string>>,
                                                                           std::optional<ExtraParams>) const {
        return get_spot_account_balance(view());
    }
    // The pair's book at the market's deepest depth; the extra parameters are not read.
    Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const;

    // Not offered, at once, sending nothing: "Rest API does not support get open positions!" (the funding rate and
    // batch amendments: the refusals of each market's client).
    Task<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(std::optional<zq_core::domain::CurrencyPair>,
                                                                           std::optional<ExtraParams>) const;

protected:
    using Base = zq_core::client::rest::MarketClientBase<Connection, models::spot::SymbolInfoResult>;

    // The one Gate.io construction with the market's row.
    static Task<SpotClient> open(const SpotMarket& market, zq_core::domain::SharedCache cache, AccountSetup account);

private:
    SpotClient(const SpotMarket& market, OpenedSpotMarket opened);

    SpotView view() const { return SpotView{connection_, *market_, symbol_info_, unified_symbol_info_, *this}; }

    const SpotMarket* market_;
};

using zq_core::client::rest::Refused;

// One spot market's client: the spot client built with that market's row.
template <const SpotMarket& Market>
class SpotMarketClient
    : public SpotClient,
      public zq_core::client::rest::Refuses<Market.exchange, Refused::GetFundingRate, Refused::ReplaceBatchOrder> {
public:
    // Builds the signer and the REST connection, fetches the currency pairs and converts them to their unified form,
    // storing it under the market's entry of `cache`. Client id: `client_id` or "gateio-spot";
    // receive window: `recv_window` or 5000. Demo is refused.
    static Task<SpotMarketClient> create(std::string api_key, std::string api_secret,
                                         zq_core::domain::Environment environment, std::optional<std::string> client_id,
                                         std::optional<std::uint64_t> recv_window, zq_core::domain::SharedCache cache,
                                         ClientSettings settings = {}) {
        AccountSetup account{std::move(api_key), std::move(api_secret), std::move(client_id),
                             recv_window,        environment,           std::move(settings)};
        auto opened = co_await open(Market, std::move(cache), std::move(account));
        if (!opened) co_return std::unexpected(std::move(opened.error()));
        co_return SpotMarketClient(std::move(*opened));
    }

    static constexpr zq_core::domain::Exchange exchange() { return Market.exchange; }
    // The extras a placement sends and the member each goes to (order_body.h).
    static constexpr OrderExtras placement_extras() { return spot_order_extras; }

private:
    explicit SpotMarketClient(SpotClient opened) : SpotClient(std::move(opened)) {}
};

}  // namespace ri_vevizidav::gateio

// Client { rest_client: .., base_url: "..", client_id: "..", symbol_info: {..}, unified_symbol_info: {..} }
template <>
struct platform::text::Debug<ri_vevizidav::gateio::SpotClient> {
    static void write(std::string& out, const ri_vevizidav::gateio::SpotClient& c) {
        zq_core::client::rest::write_market_client_debug(out, c);
    }
};

template <const ri_vevizidav::gateio::SpotMarket& Market>
struct platform::text::Debug<ri_vevizidav::gateio::SpotMarketClient<Market>>
    : platform::text::Debug<ri_vevizidav::gateio::SpotClient> {};
