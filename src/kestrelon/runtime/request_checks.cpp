/*
 * Refuses an open, order or close request whose numbers fail the trader's `not_positive` check, by
 * building the answer of the same kind with the request's id and the error text. When several
 * numbers fail, only the first in argument order is reported.
 */
#include "kestrelon/runtime/request_checks.h"

#include <string>
#include <string_view>
#include <utility>

#include "kestrelon/trader/order_checks.h"

namespace kestrelon::runtime {

namespace {

using trader::not_positive;

// An absent price passes.
std::optional<std::string> not_positive(std::string_view what, const std::optional<double>& value) {
    if (!value) return std::nullopt;
    // Picks the trader's overload for a plain double; without the using-declaration above, the
    // double would convert back to an optional and this function would call itself.
    return not_positive(what, *value);
}

// The first failing check of an order's numbers, in argument order.
template <class... Checks>
std::optional<std::string> first_failure(Checks... checks) {
    // Every check has already run as an argument; the fold only keeps the first text, so with a
    // bad quantity and a bad limit the quantity is named.
    std::optional<std::string> failure;
    ((failure ? void() : void(failure = std::move(checks))), ...);
    return failure;
}

std::optional<std::string> check_params(const trader::OrderParams& params) {
    return first_failure(not_positive("quantity", params.quantity), not_positive("limit price", params.limit),
                         params.stop ? not_positive("stop trigger price", params.stop->trigger_price) : std::nullopt,
                         not_positive("market price", params.market_price));
}

}  // namespace

std::optional<StrategyResponse> refuse_invalid_request(const StrategyRequest& request) {
    if (const auto* open = std::get_if<request::Open>(&request)) {
        auto failure = first_failure(not_positive("quantity", open->quantity), not_positive("limit price", open->limit),
                                     not_positive("take-profit price", open->take_profit),
                                     not_positive("stop-loss price", open->stop_loss));
        if (failure) return response::Open{open->id, std::unexpected(std::move(*failure))};
    } else if (const auto* order = std::get_if<request::Order>(&request)) {
        if (auto failure = check_params(order->params)) {
            return response::Order{order->id, std::unexpected(std::move(*failure))};
        }
    } else if (const auto* close = std::get_if<request::Close>(&request)) {
        if (auto failure = not_positive("quantity", close->quantity)) {
            return response::Close{close->id, std::unexpected(std::move(*failure))};
        }
    }
    // Requests of any other kind pass unchecked.
    return std::nullopt;
}

}  // namespace kestrelon::runtime
