#pragma once

// The one check of an order id about to be sent, in a path, a query or a body, on every exchange. An empty id names
// no order: in a query or a body the exchange answers for no order or for another, and in a path it names the order
// collection, where a DELETE cancels every order. It is refused before anything is sent, with "Invalid order id:
// <id in debug form>" ("Invalid order id: \"\""). As one path segment the id is percent-encoded, and "." and ".."
// are refused too (they name another resource).

#include <expected>
#include <string>
#include <string_view>

#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace zq_core::domain {

// `id` when it is not empty; else "Invalid <what>: \"\"".
std::expected<std::string_view, GeneralError> checked_order_id(std::string_view id, std::string_view what = "order id");

// `id` as one percent-encoded path segment; empty, "." and ".." refused with "Invalid <what>: <id in debug form>".
std::expected<std::string, GeneralError> order_id_segment(std::string_view id, std::string_view what = "order id");

// The ids a cancellation names its order by (its order id) and those of an amendment (its order id, and its client
// order id where it carries one), each checked as above.
std::expected<void, GeneralError> check_order_ids(const CancelOrderRequest& request);
std::expected<void, GeneralError> check_order_ids(const ReplaceOrderRequest& request);

}  // namespace zq_core::domain
