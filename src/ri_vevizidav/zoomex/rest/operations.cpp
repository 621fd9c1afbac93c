/*
 * Carries out the requests that need no per-market record type, and the plain helpers around them.
 * Cancellation and the wallet take the same path: fill a query, await Connection::request, read
 * the answer into its model, convert that to the unified form. A failure in sending or reading
 * ends the coroutine there, and its error is handed on unchanged. The two open-order helpers do no
 * sending; the get_open_orders template calls one to build its query and the other after each page
 * to learn whether to go on.
 */
#include "ri_vevizidav/zoomex/rest/operations.h"

#include <array>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "ri_vevizidav/zoomex/models/balance.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::zoomex::rest {

using zq_core::domain::GeneralError;

std::string placement_description(const zq_core::domain::OrderRequest& request) {
    return "Place order for " + platform::text::debug(request);
}

Task<zq_core::domain::UnifiedOrder<models::CancelOrderResult>> cancel_order(
    const Connection& connection, zq_core::domain::CancelOrderRequest request) {
    // Checked before the query is built, so a request without a pair costs no call to the
    // exchange.
    if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
    const Market& market = connection.market();
    QueryParams params{{"symbol", request.currency_pair->to_exchange_symbol(market.exchange)}};
    // Exactly one of the two id keys goes out, chosen by the kind of id the caller holds.
    params[request.order_id.is_exchange() ? "order_id" : "order_link_id"] = request.order_id.to_string();
    std::optional<platform::json::Value> no_body;
    std::string description = "Cancel order";
    auto reply = co_await connection.request(HttpMethod::Post, market.cancel_path, std::move(params), Signing::Signed,
                                             std::move(no_body), "cancel_order", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_answer<models::Response<models::CancelOrderResult>>(*reply);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_order(std::move(answer->result), market.exchange);
}

QueryParams open_order_params(const std::optional<zq_core::domain::CurrencyPair>& symbol,
                              const std::optional<ExtraParams>& extra_params) {
    // An allow-list: an extra under another name is dropped without an error, unlike a placement's
    // extras, which are refused. "symbol" is not in it, so an extra cannot replace the pair's own
    // symbol.
    static constexpr std::array<std::string_view, 6> passed = {"order",        "page",        "limit",
                                                               "order_status", "orderLinkId", "orderId"};
    QueryParams params;
    // The pair names the market's symbol alike on both markets (base and quote).
    if (symbol) params.emplace("symbol", symbol->to_symbol());
    if (extra_params) {
        for (const std::string_view name : passed) {
            const auto found = extra_params->find(std::string(name));
            if (found != extra_params->end()) params.insert_or_assign(found->first, found->second);
        }
    }
    return params;
}

std::optional<std::uint64_t> next_open_orders_page(std::optional<std::uint64_t> current_page,
                                                   std::optional<std::uint64_t> last_page,
                                                   std::optional<std::uint64_t> asked, std::size_t records) {
    // The page the answer reports wins over the page asked for; with neither, this was page 1.
    const std::uint64_t current = current_page.value_or(asked.value_or(1));
    // With last_page 3, page 2 leads to 3 and page 3 ends the list.
    if (last_page) return current < *last_page ? std::optional<std::uint64_t>(current + 1) : std::nullopt;
    // Without last_page, 50 records on page 1 lead to page 2, while 49 end the list. A list of
    // exactly 50 therefore costs one further request, which comes back empty. The caller must
    // count the records before dropping closed orders, or a full page holding some would look like
    // the last one.
    return records >= open_orders_page_size ? std::optional<std::uint64_t>(current + 1) : std::nullopt;
}

Task<std::vector<zq_core::domain::UnifiedBalance>> get_account_balance(const Connection& connection) {
    QueryParams no_params;
    std::optional<platform::json::Value> no_body;
    std::string description = "Get wallet balance";
    auto reply = co_await connection.request(HttpMethod::Get, wallet_path, std::move(no_params), Signing::Signed,
                                             std::move(no_body), "get_account_balance", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    auto answer = read_answer<models::Response<models::Balances>>(*reply);
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return models::to_unified_balances(answer->result, connection.market().exchange);
}

GeneralError not_offered(const Market& market, std::string_view ending) {
    // The ending is appended as it stands, so it has to bring its own leading space.
    return GeneralError(platform::text::debug(market.exchange) + std::string(ending));
}

GeneralError positions_not_offered(const Market& market) {
    return GeneralError(platform::text::display(market.exchange) + " API does not support get open positions yet!");
}

}  // namespace ri_vevizidav::zoomex::rest
