#pragma once

// What a market client answers, at once and sending nothing, for an operation its market does not offer yet:
// "<Exchange debug name> has yet to implement <operation>" ("GmexSpot has yet to implement get_funding_rate").
// A market that offers no batches and no funding rate takes all four from `NoBatchesNorFundingRate`.

#include <expected>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/json/free_value.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_order.h"

namespace zq_core::client::rest {

domain::GeneralError not_implemented(domain::Exchange exchange, std::string_view operation);

// The outcome of each entry of a batch a market does not offer (never produced).
using UnofferedBatch = std::vector<std::expected<domain::UnifiedOrder<platform::json::Value>, domain::ExchangeError>>;

template <domain::Exchange E>
class NoBatchesNorFundingRate {
public:
    template <class T>
    using Refused = boost::asio::awaitable<std::expected<T, domain::GeneralError>>;

    Refused<domain::UnifiedFundingRate> get_funding_rate(domain::CurrencyPair) const {
        co_return std::unexpected(not_implemented(E, "get_funding_rate"));
    }
    Refused<UnofferedBatch> place_batch_order(std::vector<domain::OrderRequest>) const {
        co_return std::unexpected(not_implemented(E, "place_batch_order"));
    }
    Refused<UnofferedBatch> replace_batch_order(std::vector<domain::ReplaceOrderRequest>) const {
        co_return std::unexpected(not_implemented(E, "replace_batch_order"));
    }
    Refused<UnofferedBatch> cancel_batch_order(std::vector<domain::CancelOrderRequest>) const {
        co_return std::unexpected(not_implemented(E, "cancel_batch_order"));
    }
};

}  // namespace zq_core::client::rest
