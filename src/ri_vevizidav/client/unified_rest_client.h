#pragma once

// The one interface through which the traders reach any exchange market's REST API. The factory
// (rest_client_factory.h) builds the client of an account's market and hands it out behind this interface.
// Every operation from place_order on completes with its result or a RestClientError: `Exchange` with the
// market's own error, or `SerDe` when a raw exchange record could not be turned into JSON. An operation a
// market does not offer fails at once, sending nothing, with an error naming the market and the operation.
// A client may be used from several tasks at once and must outlive its calls.

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/text/debug.h"
#include "ri_vevizidav/client/unified_client.h"
#include "zq_core/client/rest/exchange_clock.h"
#include "zq_core/client/rest/rest_client_error.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/listed_orders.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_response.h"

namespace ri_vevizidav::client {

using zq_core::client::rest::RestClientError;
using ExtraParams = zq_core::domain::ExtraParams;
template <class T>
using RestTask = boost::asio::awaitable<std::expected<T, RestClientError>>;
using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// One entry of a batch answer: the order's response, or the error the exchange reported for that entry alone.
using BatchOrderResponse = std::expected<zq_core::domain::OrderResponse, RestClientError>;

// The argument of cancel_all_orders.
struct CancelAllOrdersRequest {
    zq_core::domain::CurrencyPair symbol;
    std::optional<ExtraParams> extra_params;
};

// After the head every unified client shares (unified_client.h), the trading operations.
class UnifiedRestClient : public UnifiedClient {
public:
    virtual RestTask<zq_core::domain::OrderResponse> place_order(zq_core::domain::OrderRequest request) const = 0;
    virtual RestTask<zq_core::domain::OrderResponse> replace_order(
        zq_core::domain::ReplaceOrderRequest request) const = 0;
    virtual RestTask<zq_core::domain::OrderResponse> cancel_order(
        zq_core::domain::CancelOrderRequest request) const = 0;
    virtual RestTask<void> cancel_all_orders(CancelAllOrdersRequest request) const = 0;
    // The account's open orders, with the records of the list that did not read (named in a WARN as they were read):
    // what must know every open order takes such a list as one it could not read (zq_core/domain/listed_orders.h).
    virtual RestTask<zq_core::domain::UnifiedOpenOrders> get_open_orders(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const = 0;
    // Whether the market's client can ask one order by its id (get_order). Where it cannot, get_order fails at once,
    // sending nothing.
    virtual bool looks_up_orders() const = 0;
    // The order `request.order_id` names, open or ended, as the exchange tells it when asked by that id; none when
    // the exchange does not know it (an exchange keeps an ended order for a while only). An id that is empty is
    // refused before anything is sent; an answer that names no order is a ParsingError.
    virtual RestTask<std::optional<zq_core::domain::UnifiedOrderState>> get_order(
        zq_core::domain::GetOrderRequest request) const = 0;
    // Whether the market's client can tell what changed on the account's orders since a time
    // (get_order_activity). Where it cannot, get_order_activity fails at once, sending nothing.
    virtual bool tells_order_activity() const = 0;
    // The account's orders of `symbol` open now, those its order history lists since `since`, and its fills since
    // then (zq_core/domain/unified_order.h), each record read on its own.
    virtual RestTask<zq_core::domain::UnifiedOrderActivity> get_order_activity(
        zq_core::domain::CurrencyPair symbol, zq_core::domain::UtcTime since) const = 0;
    // Whether the market's client can ask the account's position mode (get_hedge_mode): Binance's, OKX's and
    // Gate.io's futures, whose account has one mode for the market. Where it cannot, get_hedge_mode fails at once,
    // sending nothing.
    virtual bool tells_position_mode() const = 0;
    // Whether the account trades the market in hedge mode (long and short legs apart), false in one-way mode.
    virtual RestTask<bool> get_hedge_mode() const = 0;
    virtual RestTask<std::vector<zq_core::domain::UnifiedPosition>> get_open_positions(
        std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<ExtraParams> extra_params) const = 0;
    virtual RestTask<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(
        std::optional<std::vector<std::string>> coins, std::optional<ExtraParams> extra_params) const = 0;
    // The pair's entry alone (keyed by the market's symbol text), or every loaded symbol without a pair.
    virtual RestTask<SymbolInfoMap> find_symbol_info(std::optional<zq_core::domain::CurrencyPair> symbol,
                                                     std::optional<ExtraParams> extra_params) const = 0;
    virtual RestTask<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
        zq_core::domain::CurrencyPair symbol, std::optional<ExtraParams> extra_params) const = 0;
    virtual RestTask<zq_core::domain::UnifiedFundingRate> get_funding_rate(
        zq_core::domain::CurrencyPair symbol) const = 0;
    // One entry per entry of the exchange's answer, in its order.
    virtual RestTask<std::vector<BatchOrderResponse>> place_batch_order(
        std::vector<zq_core::domain::OrderRequest> requests) const = 0;
    virtual RestTask<std::vector<BatchOrderResponse>> replace_batch_order(
        std::vector<zq_core::domain::ReplaceOrderRequest> requests) const = 0;
    virtual RestTask<std::vector<BatchOrderResponse>> cancel_batch_order(
        std::vector<zq_core::domain::CancelOrderRequest> requests) const = 0;

    // The exchange's clock as the client's answers told it (zq_core/client/rest/exchange_clock.h); none for a client
    // whose answers tell no time. A trader compares its own moments with the exchange's times on it.
    virtual std::shared_ptr<const zq_core::client::rest::ExchangeClock> exchange_clock() const { return nullptr; }
    // Asks the exchange's time, so that its answer measures `exchange_clock` before any other told it (a trader that
    // reads nothing as it starts); nothing is asked by a client without such a clock, or whose market client cannot.
    virtual RestTask<void> ask_exchange_time() const { co_return std::expected<void, RestClientError>{}; }

    // Closes the client's connections and joins the thread that carries them; completes once they are gone. Every
    // operation after it fails, sending nothing, and so do those still in flight.
    virtual boost::asio::awaitable<void> close() const = 0;
};

}  // namespace ri_vevizidav::client

template <>
struct platform::text::Debug<ri_vevizidav::client::UnifiedRestClient> {
    static void write(std::string& out, const ri_vevizidav::client::UnifiedRestClient& c) { c.write_debug(out); }
};
