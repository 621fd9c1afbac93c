#pragma once

// What the unified client makes of an order operation's outcome, for every exchange alike.
//
// A placement that may have reached the exchange without an answer saying what became of it is MaybeSent: the REST
// client's MaybeSent errors, an answer the market client could not read as the placement's outcome (ParsingError:
// the exchange answered, and may have placed the orders), the exchange's own failure to serve it (Timeout,
// ServiceUnavailable: Bybit's 10000 "Server Timeout" and 10016 "Internal server error.", Binance's -1004 and -1008,
// an HTTP 503 or 504: it does not say the order was refused), an answer that names no order (an empty exchange order
// id: an empty text is no id), and a batch entry whose outcome the answer does not state. The error names the
// orders' client ids, by which the caller finds out (the open orders, the next order updates) instead of placing
// them again, and keeps the exchange's code. A replacement's, cancellation's or open order's answer that names no
// order is a ParsingError, and so is an open order, or an order asked by its id, one of whose figures is not a finite
// number (zq_core/domain/record_figures.h). Every other error passes unchanged.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zq_core/client/rest/rest_client_error.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_response.h"
#include "zq_core/domain/record_figures.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::client {

// The client order id an order went out with: none when it was sent without one; `made_up` when the unified client
// made it up for a market client that needs one (it is then returned with the order).
struct SentClientOrderId {
    std::optional<zq_core::domain::ClientOrderId> id;
    bool made_up = false;
};

// A MaybeSent error: `Order with client order id "kn-1": <the REST client's text>`, or `Order with client order id
// "kn-1": the order may have been sent: <the parsing error's text>`; for a batch `Orders with client order ids
// "kn-1", "kn-2": ...`, an order sent without one shown as none.
zq_core::domain::GeneralError name_unknown_orders(zq_core::domain::GeneralError error,
                                                  std::span<const SentClientOrderId> ids);

// The ParsingError of an order answer that names no order (an empty exchange order id), or none.
std::optional<zq_core::domain::ExchangeError> unnamed_order(const zq_core::domain::ExchangeOrderId& id);

// The ParsingError of an open-order list holding an order that names no order, or none.
std::optional<zq_core::domain::ExchangeError> unnamed_open_order(
    const std::vector<zq_core::domain::UnifiedGetOrder>& orders);

// The ParsingError of an order read back one of whose figures is not a finite number, or none: "Unable to parse
// open orders: order 1234: its quantity is not a number (NaN)" for a list, "Unable to parse order 1234: ..." for an
// order asked by its id.
std::optional<zq_core::domain::ExchangeError> unreadable_open_order(
    const std::vector<zq_core::domain::UnifiedGetOrder>& orders);
std::optional<zq_core::domain::ExchangeError> unreadable_order(const zq_core::domain::UnifiedGetOrder& order);

// Those errors of an order whose figure of the venue's record (its key named) is not a finite number: an order's
// unified figures are checked above, and every figure of the record the venue sent for it here, so that no
// conversion picking among them passes one over. A record that is not described as a record holds no figure of
// its own to check (the unsupported operations' free JSON).
template <class Orig>
std::optional<zq_core::domain::ExchangeError> unreadable_open_record(
    const std::vector<zq_core::domain::UnifiedOrder<Orig>>& orders);
template <class Orig>
std::optional<zq_core::domain::ExchangeError> unreadable_record(const zq_core::domain::UnifiedOrder<Orig>& order);

using OrderAnswer = std::expected<zq_core::domain::OrderResponse, zq_core::client::rest::RestClientError>;

// A placement's answer, checked: one that names no order is MaybeSent naming `sent`; a made-up client order id is
// returned with the order when the answer carries none.
OrderAnswer placed_order(OrderAnswer answer, const SentClientOrderId& sent);
// A replacement's or cancellation's answer, checked: one that names no order is that ParsingError. An order the
// request named by its exchange id is named by it; one named by its client id may be named by either id (a venue
// may answer a cancellation by client id with that id alone).
OrderAnswer answered_order(OrderAnswer answer, const zq_core::domain::OrderId& named_by);

// A batch placement's entries, each checked as a placement, the n-th named by the n-th id sent; an order the answer
// has no entry for (a shorter answer) gets a MaybeSent entry of its own.
std::vector<OrderAnswer> placed_orders(std::vector<OrderAnswer> answers, std::span<const SentClientOrderId> sent);
// A batch replacement's or cancellation's entries, each checked as a single one, the n-th by the n-th request's id.
std::vector<OrderAnswer> answered_orders(std::vector<OrderAnswer> answers,
                                         std::span<const zq_core::domain::OrderId> named_by);

// "Unable to parse open orders: order <id>: <why>" and "Unable to parse order <id>: <why>", ParsingErrors.
zq_core::domain::ExchangeError unreadable_listed(const std::string& id, const std::string& why);
zq_core::domain::ExchangeError unreadable_asked(const std::string& id, const std::string& why);

template <class Orig>
std::optional<zq_core::domain::ExchangeError> unreadable_open_record(
    const std::vector<zq_core::domain::UnifiedOrder<Orig>>& orders) {
    if constexpr (platform::json::DescribedRecord<Orig>) {
        for (const auto& order : orders) {
            if (auto why = zq_core::domain::unreadable_venue_figure(order.orig)) {
                return unreadable_listed(order.exchange_order_id.value, *why);
            }
        }
    }
    return std::nullopt;
}

template <class Orig>
std::optional<zq_core::domain::ExchangeError> unreadable_record(const zq_core::domain::UnifiedOrder<Orig>& order) {
    if constexpr (platform::json::DescribedRecord<Orig>) {
        if (auto why = zq_core::domain::unreadable_venue_figure(order.orig)) {
            return unreadable_asked(order.exchange_order_id.value, *why);
        }
    }
    return std::nullopt;
}

}  // namespace ri_vevizidav::client
