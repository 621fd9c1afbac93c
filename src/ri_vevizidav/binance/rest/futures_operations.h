#pragma once

// The operations the USD-M ("/fapi/") and COIN-M ("/dapi/") futures clients perform alike, written once over a
// `Market` that names what differs between them:
//
//     Market::Client                      the market's client (connection, url, exchange, unified_symbol_info)
//     Market::api                         the start of every path: "/fapi" or "/dapi"
//     Market::symbol_exchange             the market whose symbol form the requests name a pair in
//     Market::log_target                  the client's log target
//     Market::reason_cut                  how the failure of an answer that does not read shows the reader's text
//     Market::order_params(client, request), Market::replace_params(request)
//                                         the parameters of one placement (after its checks) and of one amendment
//     Market::unified(client, record)     the unified order of an answered record, or why the client refuses it
//     Market::listed_unified(client, record)
//                                         optional: the same for a record of a list, its symbol the client lacks
//                                         asked for by the list asked again (zq_core/client/rest/market_client_base.h)
//     Market::open_order_filters          the caller's extras the open-orders query passes on (none: all ignored)
//
// Each market's client defines its operations by calling these with its own records; request paths, parameters,
// descriptions and log texts are those both markets send.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/net/http/masked_url.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/binance/models/futures_account.h"
#include "ri_vevizidav/binance/models/order_text.h"
#include "ri_vevizidav/binance/models/position_risk.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/rest/operations.h"
#include "ri_vevizidav/binance/rest/request_steps.h"
#include "ri_vevizidav/binance/signing.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::binance::futures {

// The market's path of `tail` ("/v1/order" gives "/fapi/v1/order").
template <class Market>
std::string path(std::string_view tail) {
    std::string out(Market::api);
    out.append(tail);
    return out;
}

// One request on the market's client: the address of `tail` with `params` (signed or public), sent.
template <class Market>
Task<RestResponse> request(const typename Market::Client& client, HttpMethod method, std::string_view tail,
                           QueryParams params, Signing signing, std::string_view name, std::string description) {
    const std::string full_path = path<Market>(tail);
    co_return co_await client.connection().request(method, full_path, std::move(params), signing, name,
                                                   std::move(description));
}

// The answer read as T, or the market's parse failure naming `what`.
template <class Market, class T>
Result<T> read_body(const RestResponse& reply, std::string_view what) {
    return zq_core::client::rest::read_body<T>(reply, what, Market::reason_cut);
}

// With a pair: its entry (looked up by the market's symbol, BTCUSD_PERP on COIN-M) keyed by the pair without
// delimiter ("BTCUSD"), or "Unable to find symbol info for BTCUSD"; without: every entry, keyed by exchange symbol.
template <class Market>
Result<models::SymbolInfoMap> find_symbol_info(const typename Market::Client& client,
                                               const std::optional<zq_core::domain::CurrencyPair>& symbol) {
    const models::SymbolInfoMap& table = client.unified_symbol_info();
    if (!symbol) return table;
    const auto found = table.find(symbol->to_exchange_symbol(Market::symbol_exchange));
    if (found == table.end()) {
        return std::unexpected(zq_core::domain::GeneralError("Unable to find symbol info for " + symbol->to_symbol()));
    }
    models::SymbolInfoMap one;
    one.emplace(symbol->to_symbol(), found->second);
    return one;
}

// The unified order of an answer holding one order record.
template <class Market, class Record>
Result<zq_core::domain::UnifiedOrder<Record>> read_unified(const typename Market::Client& client,
                                                           const RestResponse& reply) {
    auto record = models::read_order<Record>(reply.content);
    if (!record) return std::unexpected(parse_failure("order", record.error(), Market::reason_cut));
    return Market::unified(client, std::move(*record));
}

// Places one order of the USD-M request form ("POST <api>/v1/order", signed): the market's parameters of the
// request, after its checks, logged at DEBUG with the address (its signature masked) before it is sent.
template <class Market, class Record>
Task<zq_core::domain::UnifiedOrder<Record>> place_order(const typename Market::Client& client,
                                                        zq_core::domain::OrderRequest request) {
    auto params = Market::order_params(client, request);
    if (!params) co_return std::unexpected(std::move(params.error()));
    KN_LOG_DEBUG(Market::log_target, "{}", platform::text::debug(*params));
    auto uri = client.url(path<Market>("/v1/order"), *params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    KN_LOG_DEBUG(Market::log_target, "{}", platform::net::http::masked_signature(*uri));
    std::string description = "Place order for " + platform::text::debug(request);
    std::string address = std::move(*uri);
    auto reply =
        co_await client.connection().send(HttpMethod::Post, std::move(address), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<Market, Record>(client, *reply);
}

// The positions of the USD-M request form ("GET <api>/v2/positionRisk", signed), of the symbol text as given or
// of every symbol, as the answer lists them.
template <class Market>
Task<std::vector<models::PositionRisk>> position_information(const typename Market::Client& client,
                                                             std::optional<std::string> symbol) {
    std::string description = "Position information for '" + platform::text::debug(symbol) + "'";
    QueryParams params;
    if (symbol) params["symbol"] = *symbol;
    auto reply = co_await futures::request<Market>(client, HttpMethod::Get, "/v2/positionRisk", std::move(params),
                                                   Signing::Signed, "position_information", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<Market, std::vector<models::PositionRisk>>(*reply, "positions");
}

// The account's position mode ("GET <api>/v1/positionSide/dual", signed): true in hedge mode ("dualSidePosition"),
// false in one-way mode.
template <class Market>
Task<bool> hedge_mode(const typename Market::Client& client) {
    auto reply = co_await futures::request<Market>(client, HttpMethod::Get, "/v1/positionSide/dual", QueryParams{},
                                                   Signing::Signed, "get_hedge_mode", "Get position mode");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto mode = read_body<Market, models::PositionSideDual>(*reply, "position mode");
    if (!mode) co_return std::unexpected(std::move(mode.error()));
    co_return mode->dual_side_position;
}

// Cancels the order the request names by exchange or client id (operations.h).
template <class Market, class Record>
Task<zq_core::domain::UnifiedOrder<Record>> cancel_order(const typename Market::Client& client,
                                                         zq_core::domain::CancelOrderRequest request) {
    const std::string order_path = path<Market>("/v1/order");
    const SymbolOf symbol_of = [](const zq_core::domain::CurrencyPair& pair,
                                  const std::optional<zq_core::domain::ExtraParams>&) {
        return Result<std::string>(pair.to_exchange_symbol(Market::symbol_exchange));
    };
    auto reply = co_await send_cancel(client.connection(), order_path, std::move(request), symbol_of);
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_unified<Market, Record>(client, *reply);
}

// Cancels every open order of the pair's symbol; a 2xx answer is judged by `check` (rest/market.h).
template <class Market>
Task<void> cancel_all_orders(const typename Market::Client& client, zq_core::domain::CurrencyPair symbol,
                             CancelAllCheck check = &answer_not_read) {
    QueryParams params{{"symbol", symbol.to_exchange_symbol(Market::symbol_exchange)}};
    auto reply = co_await futures::request<Market>(client, HttpMethod::Delete, "/v1/allOpenOrders", std::move(params),
                                                   Signing::Signed, "cancel_all_orders", "Cancel all order");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return check(*reply, Market::reason_cut);
}

// The open orders, of the pair's symbol or of every symbol, filtered by the market's open-order filters among the
// caller's extras; the first record the client refuses fails the whole.
template <class Market, class Record>
Task<std::vector<zq_core::domain::UnifiedOrder<Record>>> get_open_orders(
    const typename Market::Client& client, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params) {
    QueryParams params;
    if (symbol) params["symbol"] = symbol->to_exchange_symbol(Market::symbol_exchange);
    if (extra_params) {
        auto copied = copy_open_order_filters(params, *extra_params, Market::open_order_filters);
        if (!copied) co_return std::unexpected(std::move(copied.error()));
    }
    auto reply = co_await futures::request<Market>(client, HttpMethod::Get, "/v1/openOrders", std::move(params),
                                                   Signing::Signed, "get_open_orders", "Get open orders");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto records = models::read_orders<Record>(reply->content);
    if (!records) co_return std::unexpected(parse_failure("order", records.error(), Market::reason_cut));
    std::vector<zq_core::domain::UnifiedOrder<Record>> out;
    out.reserve(records->size());
    for (auto& record : *records) {
        // A market whose records are read with the symbols' rules reads each by the list asked again for a symbol
        // listed since, where it has that step.
        Result<zq_core::domain::UnifiedOrder<Record>> order;
        if constexpr (requires { Market::template listed_unified<Record>(client, std::move(record)); }) {
            order = co_await Market::template listed_unified<Record>(client, std::move(record));
        } else {
            order = Market::unified(client, std::move(record));
        }
        if (!order) co_return std::unexpected(std::move(order.error()));
        out.push_back(std::move(*order));
    }
    co_return out;
}

// The balances of the account at `tail` (an Account record with its `assets`): one per asset, in order.
template <class Market, class Account>
Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(const typename Market::Client& client,
                                                                       std::string_view tail) {
    auto reply = co_await futures::request<Market>(client, HttpMethod::Get, tail, QueryParams{}, Signing::Signed,
                                                   "get_account_balance", "Get wallet balance");
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto account = read_body<Market, Account>(*reply, "order");
    if (!account) co_return std::unexpected(std::move(account.error()));
    co_return models::to_unified_balances(std::move(account->assets), Market::Client::exchange());
}

// The premium-index answer of the pair's symbol, read as Answer.
template <class Market, class Answer>
Task<Answer> premium_index(const typename Market::Client& client, zq_core::domain::CurrencyPair symbol) {
    std::string description = "Get Funding Rate for '" + platform::text::display(symbol) + "'";
    QueryParams params{{"symbol", symbol.to_exchange_symbol(Market::symbol_exchange)}};
    auto reply = co_await futures::request<Market>(client, HttpMethod::Get, "/v1/premiumIndex", std::move(params),
                                                   Signing::Public, "get_funding_rate", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_body<Market, Answer>(*reply, "funding rate");
}

// One batch request ("<api>/v1/batchOrders"): one outcome per element of the answer, an order the client refuses
// being that entry's error (ExchangeError of kind Unknown with the refusal's message).
template <class Market, class Record>
Task<BatchOutcomes<Record>> send_batch(const typename Market::Client& client, HttpMethod method, QueryParams params,
                                       std::string_view name, std::string description) {
    auto uri = client.url(path<Market>("/v1/batchOrders"), params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    KN_LOG_DEBUG(Market::log_target, "after sign: {}", platform::net::http::masked_signature(*uri));
    std::string address = std::move(*uri);
    auto reply = co_await client.connection().send(method, std::move(address), name, std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_batch_outcomes<Record>(
        *reply,
        [&client](
            Record record) -> std::expected<zq_core::domain::UnifiedOrder<Record>, zq_core::domain::ExchangeError> {
            auto order = Market::unified(client, std::move(record));
            if (!order) {
                return std::unexpected(zq_core::domain::ExchangeError::make(zq_core::domain::ExchangeErrorKind::Unknown,
                                                                            order.error().message(), std::nullopt));
            }
            return std::move(*order);
        });
}

// The "batchOrders" parameter: the parameter maps `params_of(request)` gives each request, or the first refusal.
template <class Request, class ParamsOf>
Result<QueryParams> batch_params(const std::vector<Request>& requests, ParamsOf params_of) {
    std::vector<QueryParams> items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        Result<QueryParams> params = params_of(request);
        if (!params) return std::unexpected(std::move(params.error()));
        items.push_back(std::move(*params));
    }
    return QueryParams{{"batchOrders", batch_text(items)}};
}

// Places every order of `requests` in one request; every one is checked first, and the first refusal sends
// nothing. An empty list sends nothing and answers an empty list.
template <class Market, class Record>
Task<BatchOutcomes<Record>> place_batch_order(const typename Market::Client& client,
                                              std::vector<zq_core::domain::OrderRequest> requests) {
    if (requests.empty()) co_return BatchOutcomes<Record>{};
    auto params = batch_params(requests, [&client](const zq_core::domain::OrderRequest& request) {
        return Market::order_params(client, request);
    });
    if (!params) co_return std::unexpected(std::move(params.error()));
    std::string description = "Place order for " + platform::text::debug(requests);
    co_return co_await send_batch<Market, Record>(client, HttpMethod::Post, std::move(*params), "place_batch_order",
                                                  std::move(description));
}

template <class Market, class Record>
Task<BatchOutcomes<Record>> replace_batch_order(const typename Market::Client& client,
                                                std::vector<zq_core::domain::ReplaceOrderRequest> requests) {
    if (requests.empty()) co_return BatchOutcomes<Record>{};
    auto params = batch_params(requests, [](const zq_core::domain::ReplaceOrderRequest& request) {
        return Result<QueryParams>(Market::replace_params(request));
    });
    if (!params) co_return std::unexpected(std::move(params.error()));
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    co_return co_await send_batch<Market, Record>(client, HttpMethod::Put, std::move(*params), "replace_batch_order",
                                                  std::move(description));
}

// Every entry must name the same pair and its order by the same kind of id, or nothing is sent.
template <class Market, class Record>
Task<BatchOutcomes<Record>> cancel_batch_order(const typename Market::Client& client,
                                               std::vector<zq_core::domain::CancelOrderRequest> requests) {
    if (requests.empty()) co_return BatchOutcomes<Record>{};
    auto params = cancel_batch_params(requests, Market::Client::exchange(), Market::log_target);
    if (!params) co_return std::unexpected(std::move(params.error()));
    co_return co_await send_batch<Market, Record>(client, HttpMethod::Delete, std::move(*params), "cancel_batch_order",
                                                  "Cancel batch order");
}

}  // namespace ri_vevizidav::binance::futures
