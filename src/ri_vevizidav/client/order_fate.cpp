/*
 * Turns the raw outcome of an order request into one the caller can act on, without keeping any
 * state between calls. A placement goes through placed_order, which sends both failures and
 * answers naming no order through name_unknown_orders, so that a doubtful outcome carries the
 * client ids it went out with. Replacements and cancellations go through answered_order, which
 * reports an unnamed order as a plain parsing error. The batch forms apply the same checks entry
 * by entry, pairing answers with requests by position alone. The remaining functions check orders
 * read back and stop at the first bad one.
 */
#include "ri_vevizidav/client/order_fate.h"

#include <string>
#include <utility>

#include "platform/text/debug.h"
#include "zq_core/domain/record_figures.h"

namespace ri_vevizidav::client {

using zq_core::client::rest::RestClientError;
using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;
using zq_core::domain::GeneralError;

// Prepends the ids to the failure's text and makes it MaybeSent. Two orders, "kn-1" and one
// without an id, failing with a Timeout "late" give: Orders with client order ids "kn-1", none:
// the orders may have been sent: late. MaybeSent is itself accepted as input, so passing a result
// through again would prepend the ids twice.
GeneralError name_unknown_orders(GeneralError error, std::span<const SentClientOrderId> ids) {
    // Points into `error`, which must stay intact until the message and code have been copied.
    const ExchangeError* failure = error.get_if<ExchangeError>();
    if (failure == nullptr) return error;
    std::string_view fate;
    switch (failure->kind()) {
        // An answer that does not read, and the exchange's own failure to serve the request (its timeout, its internal
        // error), say nothing of the orders: each may have been made.
        case ExchangeErrorKind::ParsingError:
        case ExchangeErrorKind::Timeout:
        case ExchangeErrorKind::ServiceUnavailable:
            fate = ids.size() == 1 ? "the order may have been sent: " : "the orders may have been sent: ";
            break;
        // `fate` stays empty here, so the client's own text follows the ids directly.
        case ExchangeErrorKind::MaybeSent: break;
        default: return error;
    }
    std::string message = ids.size() == 1 ? "Order with client order id " : "Orders with client order ids ";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) message.append(", ");
        if (const auto& id = ids[i].id) {
            platform::text::write_str_debug(message, id->value);
        } else {
            // Written without the quotes a real id gets, so an id whose text is "none" still reads
            // differently.
            message.append("none");
        }
    }
    message.append(": ");
    message.append(fate);
    message.append(failure->message);
    // The exchange's code stays with its text: what it answered.
    ExchangeError unknown = ExchangeError::maybe_sent(std::move(message));
    unknown.code = failure->code;
    return zq_core::domain::to_general_error(std::move(unknown));
}

namespace {

// The error of an entry, named by the id its order went out with where it may have been placed.
RestClientError named_entry_error(RestClientError error, const SentClientOrderId& sent) {
    const GeneralError* failure = error.exchange();
    if (failure == nullptr) return error;
    // The one-element span selects the singular wording. It borrows `sent` only for the call, as
    // the ids are copied into the message.
    return RestClientError(name_unknown_orders(*failure, std::span<const SentClientOrderId>(&sent, 1)));
}

}  // namespace

std::optional<ExchangeError> unnamed_order(const zq_core::domain::ExchangeOrderId& id) {
    if (!id.value.empty()) return std::nullopt;
    return ExchangeError::parsing_error("Unable to parse order: the answer names no exchange order id");
}

std::optional<ExchangeError> unnamed_open_order(const std::vector<zq_core::domain::UnifiedGetOrder>& orders) {
    for (const auto& order : orders) {
        if (order.exchange_order_id.value.empty()) {
            return ExchangeError::parsing_error("Unable to parse open orders: an order names no exchange order id");
        }
    }
    return std::nullopt;
}

ExchangeError unreadable_listed(const std::string& id, const std::string& why) {
    return ExchangeError::parsing_error("Unable to parse open orders: order " + id + ": " + why);
}

ExchangeError unreadable_asked(const std::string& id, const std::string& why) {
    return ExchangeError::parsing_error("Unable to parse order " + id + ": " + why);
}

// One unreadable figure refuses the whole list, not just its order; an empty list passes.
std::optional<ExchangeError> unreadable_open_order(const std::vector<zq_core::domain::UnifiedGetOrder>& orders) {
    for (const auto& order : orders) {
        if (auto why = zq_core::domain::unreadable_figure(order)) {
            return unreadable_listed(order.exchange_order_id.value, *why);
        }
    }
    return std::nullopt;
}

std::optional<ExchangeError> unreadable_order(const zq_core::domain::UnifiedGetOrder& order) {
    auto why = zq_core::domain::unreadable_figure(order);
    if (!why) return std::nullopt;
    return unreadable_asked(order.exchange_order_id.value, *why);
}

OrderAnswer placed_order(OrderAnswer answer, const SentClientOrderId& sent) {
    if (!answer) return std::unexpected(named_entry_error(std::move(answer.error()), sent));
    // The parsing error made here doesn't reach the caller as such: named_entry_error turns it
    // into MaybeSent, since the order may exist.
    if (auto unnamed = unnamed_order(answer->exchange_order_id)) {
        return std::unexpected(named_entry_error(RestClientError(std::move(*unnamed)), sent));
    }
    // An id the answer does carry is kept, even when one was made up.
    if (sent.made_up && sent.id && answer->client_order_id.value.empty()) answer->client_order_id = *sent.id;
    return answer;
}

OrderAnswer answered_order(OrderAnswer answer, const zq_core::domain::OrderId& named_by) {
    if (!answer) return answer;
    // Asked by client id, an answer with just a client id passes; asked by exchange id, the same
    // answer is a parsing error.
    if (named_by.is_client() && !answer->client_order_id.value.empty()) return answer;
    if (auto unnamed = unnamed_order(answer->exchange_order_id)) return std::unexpected(std::move(*unnamed));
    return answer;
}

std::vector<OrderAnswer> placed_orders(std::vector<OrderAnswer> answers, std::span<const SentClientOrderId> sent) {
    // Stands in for answers beyond the ids sent: their errors show "none", and no made-up id is
    // filled in.
    const SentClientOrderId unknown;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        answers[i] = placed_order(std::move(answers[i]), i < sent.size() ? sent[i] : unknown);
    }
    // With three orders sent and two answers, this runs once, for index 2. Appending keeps each
    // entry at its request's index, and the result is never shorter than `sent`.
    for (std::size_t i = answers.size(); i < sent.size(); ++i) {
        RestClientError unstated(
            ExchangeError::parsing_error("Unable to parse order: the answer states no outcome for this order"));
        answers.emplace_back(std::unexpected(named_entry_error(std::move(unstated), sent[i])));
    }
    return answers;
}

// Unlike placed_orders, this adds nothing for a short answer: the result has as many entries as
// came in.
std::vector<OrderAnswer> answered_orders(std::vector<OrderAnswer> answers,
                                         std::span<const zq_core::domain::OrderId> named_by) {
    // A client id is the lenient case of answered_order, so a surplus answer passes when it
    // carries either id.
    const zq_core::domain::OrderId unknown = zq_core::domain::ClientOrderId();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        answers[i] = answered_order(std::move(answers[i]), i < named_by.size() ? named_by[i] : unknown);
    }
    return answers;
}

}  // namespace ri_vevizidav::client
