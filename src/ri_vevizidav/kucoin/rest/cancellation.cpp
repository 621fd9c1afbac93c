/*
 * Checks KuCoin's answers to cancel requests, so that a reply which does not read as expected
 * becomes an error and not a silent success.
 */
#include "ri_vevizidav/kucoin/rest/cancellation.h"

#include <algorithm>

#include "platform/json/free_value.h"
#include "ri_vevizidav/kucoin/models/order.h"
#include "ri_vevizidav/kucoin/models/response.h"

namespace ri_vevizidav::kucoin {

Result<std::vector<std::string>> cancelled_ids(const RestResponse& reply) {
    auto body = read_body<models::Response<models::CancelledOrderIds>>(reply, "cancel order");
    if (!body) return std::unexpected(std::move(body.error()));
    std::vector<std::string>& ids = body->result.order_id;
    std::string_view fault;
    if (ids.empty()) fault = "the list of cancelled order ids is empty";
    // On an empty list this finds nothing, so the fault set above stands.
    if (std::ranges::any_of(ids, [](const std::string& id) { return id.empty(); })) {
        fault = "the list of cancelled order ids holds an empty id";
    }
    if (!fault.empty()) {
        return std::unexpected(zq_core::client::rest::parse_failure_text("Unable to parse cancel order: ", fault));
    }
    // `ids` is a reference into `body`, so without the move the whole list would be copied.
    return std::move(ids);
}

Task<void> cancel_every_order(const SignedConnection& connection, std::string_view path, const QueryParams& params) {
    std::string description = "Cancel all order";
    auto reply = co_await connection.del(path, &params, "cancel_all_orders", std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    // Reading "data" as a free JSON value lets both a list of ids and a plain text pass; what is
    // checked is the envelope.
    auto answer = read_body<models::Response<platform::json::Value>>(*reply, "cancel all orders");
    if (!answer) co_return std::unexpected(std::move(answer.error()));
    co_return Result<void>{};
}

}  // namespace ri_vevizidav::kucoin
