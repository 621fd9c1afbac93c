#pragma once

// Unified order answers from a market client's unified orders: the ids and exchange, and the raw record as free
// JSON through its written form. Shared by every market adapter.

#include <expected>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/client/unified_rest_client.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/domain/order_response.h"

namespace ri_vevizidav::client {

template <class Orig>
std::expected<zq_core::domain::OrderResponse, RestClientError> to_response(
    const zq_core::domain::UnifiedOrder<Orig>& order) {
    std::string text = platform::json::to_string(order.orig);
    auto orig = platform::json::from_str<platform::json::Value>(text);
    if (!orig) return std::unexpected(RestClientError(std::move(orig.error())));
    return zq_core::domain::OrderResponse{order.exchange, order.exchange_order_id, order.client_order_id,
                                          std::move(*orig)};
}

// One response per entry of a batch answer: the order's, or the error the exchange reported for that entry. A
// raw record JSON cannot hold fails the whole list.
template <class Entry>
std::expected<std::vector<BatchOrderResponse>, RestClientError> to_responses(
    std::vector<std::expected<zq_core::domain::UnifiedOrder<Entry>, zq_core::domain::ExchangeError>> outcomes) {
    std::vector<BatchOrderResponse> responses;
    responses.reserve(outcomes.size());
    for (auto& outcome : outcomes) {
        if (!outcome) {
            responses.emplace_back(std::unexpected(RestClientError(std::move(outcome.error()))));
            continue;
        }
        auto response = to_response(*outcome);
        if (!response) return std::unexpected(std::move(response.error()));
        responses.emplace_back(std::move(*response));
    }
    return responses;
}

}  // namespace ri_vevizidav::client
