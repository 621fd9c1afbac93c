// Placing, cancelling and amending several orders in one request. Every request is checked before anything is
// sent; each element of the answer is an order or that entry's own {"code","msg"} refusal.

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "ri_vevizidav/binance/linear/rest/client.h"
#include "ri_vevizidav/binance/linear/rest/request_parts.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::linear::rest {

namespace json = platform::json;
using zq_core::domain::CancelOrderRequest;
using zq_core::domain::OrderRequest;
using zq_core::domain::ReplaceOrderRequest;

namespace {

// One outcome per element: a {"code","msg"} entry is that entry's error, anything else must read as a record.
template <class Record>
Result<BatchOutcomes<Record>> read_outcomes(const zq_core::client::rest::RestResponse& reply) {
    auto document = json::parse(reply.content);
    if (!document) return std::unexpected(detail::parse_failure("order", document.error()));
    const json::ValueRef root = document->root();
    if (!root.is_array()) {
        // The body is read a second time as a list only to get the reader's own description of the
        // mismatch. Taking the error without a test relies on a non-array never reading as a
        // vector.
        auto not_list = json::from_str<std::vector<Record>>(reply.content);
        return std::unexpected(detail::parse_failure("order", not_list.error()));
    }
    BatchOutcomes<Record> out;
    out.reserve(root.size());
    for (json::ValueRef element : root) {
        // Only an object of exactly two members is tried as a refusal, so a full order record that
        // happens to carry a code or msg is not mistaken for one. For example
        // {"code":-2011,"msg":"Unknown order sent."} becomes one error entry. A two-member object
        // that does not read as an Error falls through and is tried as a record.
        if (element.is_object() && element.size() == 2) {
            if (auto refused = json::from_value<Error>(element)) {
                out.emplace_back(std::unexpected(error_from_code(refused->code, std::move(refused->msg))));
                continue;
            }
        }
        auto record = json::from_value<Record>(element);
        if (!record) return std::unexpected(detail::parse_failure("order", record.error()));
        // Has to run before the conversion, which takes the record over by move.
        binance::models::complete_order_type(*record);
        out.emplace_back(binance::models::to_unified_order(std::move(*record)));
    }
    return out;
}

// Common tail of the three batch calls: they share one path and differ in the HTTP method, the
// parameters and the record type. The client is held by reference and the name as a view across
// the await, so both must outlive it; the callers pass string literals as names.
template <class Record>
boost::asio::awaitable<Result<BatchOutcomes<Record>>> send_batch(const Client& client, detail::Method method,
                                                                 QueryParams params, std::string_view name,
                                                                 std::string description) {
    auto uri = client.url("/fapi/v1/batchOrders", params, Signing::Signed);
    if (!uri) co_return std::unexpected(std::move(uri.error()));
    // Logged before the URL is moved into the request, and with its signature masked.
    KN_LOG_DEBUG(detail::log_target, "after sign: {}", masked_signature(*uri));
    auto reply = co_await detail::send(client, method, std::move(*uri), name, std::move(description));
    if (!reply) co_return std::unexpected(std::move(reply.error()));
    co_return read_outcomes<Record>(*reply);
}

}  // namespace

// All entries are turned into parameters before the request is built, so the first entry that
// order_params refuses ends the call with that error and none of the others is sent.
Task<BatchOutcomes<models::CreateOrderResult>> Client::place_batch_order(std::vector<OrderRequest> requests) const {
    if (requests.empty()) co_return BatchOutcomes<models::CreateOrderResult>{};
    std::vector<QueryParams> items;
    items.reserve(requests.size());
    for (const auto& request : requests) {
        auto params = detail::order_params(*this, request);
        if (!params) co_return std::unexpected(std::move(params.error()));
        items.push_back(std::move(*params));
    }
    // The entries travel as one text parameter, which is why the whole batch needs a single
    // signature.
    QueryParams params{{"batchOrders", detail::batch_text(items)}};
    std::string description = "Place order for " + platform::text::debug(requests);
    co_return co_await send_batch<models::CreateOrderResult>(*this, detail::Method::Post, std::move(params),
                                                             "place_batch_order", std::move(description));
}

Task<BatchOutcomes<models::ReplaceOrderResult>> Client::replace_batch_order(
    std::vector<ReplaceOrderRequest> requests) const {
    if (requests.empty()) co_return BatchOutcomes<models::ReplaceOrderResult>{};
    std::vector<QueryParams> items;
    items.reserve(requests.size());
    // Unlike order_params, replace_params returns its parameters directly, so there is no
    // per-entry error to handle in this loop.
    for (const auto& request : requests) items.push_back(detail::replace_params(request));
    QueryParams params{{"batchOrders", detail::batch_text(items)}};
    std::string description = "Replace batch order for " + platform::text::debug(requests);
    co_return co_await send_batch<models::ReplaceOrderResult>(*this, detail::Method::Put, std::move(params),
                                                              "replace_batch_order", std::move(description));
}

// Checks and collects in one pass, and sends only after the last entry has passed. Any mismatch or
// unreadable id ends the call for the whole batch.
Task<BatchOutcomes<models::CancelOrderResult>> Client::cancel_batch_order(
    std::vector<CancelOrderRequest> requests) const {
    if (requests.empty()) co_return BatchOutcomes<models::CancelOrderResult>{};
    json::Value::Array exchange_ids;
    json::Value::Array client_ids;
    const auto& first = requests.front();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        // This test also covers the first entry, because the loop starts with it. The later
        // dereferences of first.currency_pair, here and after the loop, depend on that order.
        if (!request.currency_pair) co_return std::unexpected(GeneralError("Symbol is required!"));
        // Entries are counted from 1 in messages: index 2 is reported as "Cancel batch entry 3".
        const std::string entry = "Cancel batch entry " + std::to_string(i + 1);
        if (*request.currency_pair != *first.currency_pair) {
            co_return std::unexpected(GeneralError(entry + " names " + platform::text::display(*request.currency_pair) +
                                                   ", entry 1 " + platform::text::display(*first.currency_pair) +
                                                   ": one batch cancels orders of one symbol"));
        }
        // The request carries either a list of exchange ids or a list of client ids, so a mixed
        // batch could not be expressed in it.
        if (request.order_id.is_exchange() != first.order_id.is_exchange()) {
            co_return std::unexpected(GeneralError(
                entry + " names its order by " + (request.order_id.is_exchange() ? "exchange id" : "client id") +
                ", entry 1 by " + (first.order_id.is_exchange() ? "exchange id" : "client id") +
                ": one batch names its orders by one kind of id"));
        }
        if (request.order_id.is_exchange()) {
            // Exchange ids go out as JSON numbers, so the text has to parse as an unsigned 64-bit
            // integer: "123" is added as 123, while "12a" fails the batch. Client ids stay
            // strings.
            auto id = zq_core::utils::parse_u64_text(request.order_id.to_string());
            if (!id) {
                co_return std::unexpected(
                    zq_core::domain::to_general_error(zq_core::domain::ExchangeError::parsing_error(
                        "Unable to parse batch cancel exchange order id to u64: " + id.error())));
            }
            exchange_ids.emplace_back(*id);
        } else {
            client_ids.emplace_back(request.order_id.to_string());
        }
    }
    // Both lists are copied for the log here because the one that is sent is moved from below.
    KN_LOG_DEBUG(detail::log_target, "order_req_arr_clientorderid: {}, order_req_arr_orderid: {}",
                 json::to_string(json::Value(client_ids)), json::to_string(json::Value(exchange_ids)));
    QueryParams params{{"symbol", first.currency_pair->to_exchange_symbol(exchange_value)}};
    // The batch is not empty and its ids are of one kind, so exactly one list has entries at this
    // point. Exchange ids 11 and 12 give orderIdList=[11,12]; otherwise the client ids are sent.
    if (!exchange_ids.empty()) {
        params["orderIdList"] = json::to_string(json::Value(std::move(exchange_ids)));
    } else {
        params["origClientOrderIdList"] = json::to_string(json::Value(std::move(client_ids)));
    }
    std::string description = "Cancel batch order";
    co_return co_await send_batch<models::CancelOrderResult>(*this, detail::Method::Delete, std::move(params),
                                                             "cancel_batch_order", std::move(description));
}

}  // namespace ri_vevizidav::binance::linear::rest
