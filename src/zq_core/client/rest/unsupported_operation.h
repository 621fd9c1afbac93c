#pragma once

// What a market client answers, at once and sending nothing, for an operation its market does not offer yet:
// "<Exchange debug name> has yet to implement <operation>" ("GmexSpot has yet to implement get_funding_rate").
//
// A client takes the refusals of the unified operations it lacks from `Refuses`, listing them; the adapter of the
// unified interface finds them by name as it finds the client's own:
//
//     class Client : public MarketClient,
//                    public Refuses<exchanges::GmexSpot, Refused::ReplaceOrder, Refused::GetOpenPositions> { ... };
//
// A market that offers no batches and no funding rate takes all four from `NoBatchesNorFundingRate`. An operation
// refused only under a condition of the market's row, or with another text, stays the client's own.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/json/free_value.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace zq_core::client::rest {

domain::GeneralError not_implemented(domain::Exchange exchange, std::string_view operation);

// The outcome of each entry of a batch a market does not offer (never produced).
using UnofferedBatch = std::vector<std::expected<domain::UnifiedOrder<platform::json::Value>, domain::ExchangeError>>;

// The unified operations a market client may refuse, under their operation names.
enum class Refused : std::uint8_t {
    ReplaceOrder,
    CancelAllOrders,
    GetOpenOrders,
    GetOpenPositions,
    GetAccountBalance,
    GetOrderBookSnapshot,
    GetFundingRate,
    PlaceBatchOrder,
    ReplaceBatchOrder,
    CancelBatchOrder,
};

template <class T>
using RefusalTask = boost::asio::awaitable<std::expected<T, domain::GeneralError>>;

// The refusal of one operation, under its name and arguments, for the market `E`: each declares its operation's
// name alone, so that a client's own operations and the refusals it takes never hide one another.
template <domain::Exchange E, Refused Operation>
class Refusal;

template <domain::Exchange E>
class Refusal<E, Refused::ReplaceOrder> {
public:
    RefusalTask<domain::UnifiedOrder<platform::json::Value>> replace_order(domain::ReplaceOrderRequest) const {
        co_return std::unexpected(not_implemented(E, "replace_order"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::CancelAllOrders> {
public:
    RefusalTask<void> cancel_all_orders(domain::CurrencyPair, std::optional<domain::ExtraParams>) const {
        co_return std::unexpected(not_implemented(E, "cancel_all_orders"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::GetOpenOrders> {
public:
    RefusalTask<std::vector<domain::UnifiedOrder<platform::json::Value>>> get_open_orders(
        std::optional<domain::CurrencyPair>, std::optional<domain::ExtraParams>) const {
        co_return std::unexpected(not_implemented(E, "get_open_orders"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::GetOpenPositions> {
public:
    RefusalTask<std::vector<domain::UnifiedPosition>> get_open_positions(std::optional<domain::CurrencyPair>,
                                                                         std::optional<domain::ExtraParams>) const {
        co_return std::unexpected(not_implemented(E, "get_open_positions"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::GetAccountBalance> {
public:
    RefusalTask<std::vector<domain::UnifiedBalance>> get_account_balance(std::optional<std::vector<std::string>>,
                                                                         std::optional<domain::ExtraParams>) const {
        co_return std::unexpected(not_implemented(E, "get_account_balance"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::GetOrderBookSnapshot> {
public:
    RefusalTask<domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(std::optional<domain::CurrencyPair>,
                                                                          std::optional<domain::ExtraParams>) const {
        co_return std::unexpected(not_implemented(E, "get_order_book_snapshot"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::GetFundingRate> {
public:
    RefusalTask<domain::UnifiedFundingRate> get_funding_rate(domain::CurrencyPair) const {
        co_return std::unexpected(not_implemented(E, "get_funding_rate"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::PlaceBatchOrder> {
public:
    RefusalTask<UnofferedBatch> place_batch_order(std::vector<domain::OrderRequest>) const {
        co_return std::unexpected(not_implemented(E, "place_batch_order"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::ReplaceBatchOrder> {
public:
    RefusalTask<UnofferedBatch> replace_batch_order(std::vector<domain::ReplaceOrderRequest>) const {
        co_return std::unexpected(not_implemented(E, "replace_batch_order"));
    }
};

template <domain::Exchange E>
class Refusal<E, Refused::CancelBatchOrder> {
public:
    RefusalTask<UnofferedBatch> cancel_batch_order(std::vector<domain::CancelOrderRequest>) const {
        co_return std::unexpected(not_implemented(E, "cancel_batch_order"));
    }
};

// The refusals of `Operations` for the market `E`.
template <domain::Exchange E, Refused... Operations>
class Refuses : public Refusal<E, Operations>... {};

template <domain::Exchange E>
using NoBatchesNorFundingRate = Refuses<E, Refused::GetFundingRate, Refused::PlaceBatchOrder,
                                        Refused::ReplaceBatchOrder, Refused::CancelBatchOrder>;

}  // namespace zq_core::client::rest
