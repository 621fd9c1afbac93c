#include "ri_vevizidav/kucoin/rest/futures_operations.h"

#include <cmath>

#include "platform/text/debug.h"
#include "ri_vevizidav/kucoin/rest/futures_order_body.h"
#include "ri_vevizidav/kucoin/rest/order_pages.h"

namespace ri_vevizidav::kucoin {

namespace json = platform::json;
namespace futures = models::futures;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::CurrencyPair;
using zq_core::domain::OrderRequest;
using zq_core::domain::UnifiedOrder;

namespace {

constexpr std::string_view open_order_filters[] = {"side", "type", "startAt", "endAt"};

}  // namespace

Task<UnifiedOrder<futures::CreateOrderResult>> place_futures_order(const FuturesConnection& connection,
                                                                   const ContractTable& contracts,
                                                                   OrderRequest request) {
    const FuturesMarket& market = connection.market();
    std::string description = "Place order for " + platform::text::debug(request);
    auto entry = futures_order_entry(contracts, request, market);
    if (!entry) co_return std::unexpected(std::move(entry.error()));
    json::Value body(std::move(entry->members));
    auto reply = co_await connection.post("/api/v1/orders", std::move(body), "place_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<futures::CreateOrderResult>>(*reply, "order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return futures::to_unified_order(std::move(answer->result), request, std::move(entry->client_oid),
                                        market.exchange);
}

Task<UnifiedOrder<futures::CancelOrderResult>> cancel_futures_order(const FuturesConnection& connection,
                                                                    const ContractTable& contracts,
                                                                    CancelOrderRequest request) {
    const FuturesMarket& market = connection.market();
    const bool by_client_id = request.order_id.is_client();
    const std::string id = request.order_id.to_string();
    std::optional<QueryParams> params;
    if (by_client_id) {
        if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
        params = QueryParams{{"symbol", contract_symbol(contracts, *request.currency_pair, market.exchange)}};
    }
    auto path = by_client_id ? order_path("/api/v1/orders/client-order/", id) : order_path("/api/v1/orders/", id);
    if (!path) co_return std::unexpected(std::move(path.error()));
    std::string description = "Cancel order";
    auto reply = co_await connection.del(*path, params ? &*params : nullptr, "cancel_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_body<models::Response<futures::CancelOrderResult>>(*reply, "cancel order");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    if (!by_client_id && answer->result.cancelled_order_ids.empty()) {
        co_return std::unexpected(zq_core::client::rest::parse_failure_text(
            "Unable to parse cancel order: ", "the list of cancelled order ids is empty"));
    }
    co_return futures::to_unified_order(std::move(answer->result), market.exchange);
}

Task<void> cancel_all_futures_orders(const FuturesConnection& connection, const ContractTable& contracts,
                                     const CurrencyPair& symbol) {
    const QueryParams params{{"symbol", contract_symbol(contracts, symbol, connection.market().exchange)}};
    std::string description = "Cancel all order";
    auto reply = co_await connection.del("/api/v1/orders", &params, "cancel_all_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return Result<void>{};
}

Task<std::vector<UnifiedOrder<futures::GetOrderResult>>> get_open_futures_orders(
    const FuturesConnection& connection, const ContractTable& contracts, std::optional<CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params, std::size_t max_pages) {
    const FuturesMarket& market = connection.market();
    QueryParams params;
    if (symbol) params["symbol"] = contract_symbol(contracts, *symbol, market.exchange);
    params["status"] = "active";
    if (extra_params) {
        for (const std::string_view key : open_order_filters) {
            const auto found = extra_params->find(std::string(key));
            if (found != extra_params->end()) params[std::string(key)] = found->second;
        }
    }
    std::vector<UnifiedOrder<futures::GetOrderResult>> orders;
    const auto take = [&orders, &contracts, &market](futures::GetOrderResult item) {
        // A lot's quantity in the unit orders are placed in: its multiplier in coins, or one lot.
        double lot_quantity = 1.0;
        const auto contract = contracts.find(item.symbol);
        if (market.coin_quantity && contract != contracts.end()) lot_quantity = std::fabs(contract->second.multiplier);
        orders.push_back(
            futures::to_unified_order(std::move(item), lot_quantity, market.open_orders_reduce_only, market.exchange));
    };
    auto read = co_await read_order_pages<futures::GetOrderResultData>(connection, std::move(params), max_pages,
                                                                       market.log_target, take);
    if (!read) co_return std::unexpected(std::move(read.error()));
    co_return orders;
}

}  // namespace ri_vevizidav::kucoin
