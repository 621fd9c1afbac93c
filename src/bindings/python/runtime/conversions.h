#pragma once

// The core's records as the Python records that mirror them: answers to strategy requests and the events
// handed to the strategy's handlers. Each conversion consumes the core value; enumerations cross by name, and
// a core value without a Python constant is an error naming it (the caller raises it).

#include <expected>
#include <vector>

#include "bindings/python/models/enum_conversions.h"
#include "bindings/python/models/records.h"
#include "kestrelon/runtime/copy_trade_update.h"
#include "kestrelon/statistics/value_with_time.h"
#include "kestrelon/trader/active_order.h"
#include "kestrelon/trader/trade.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/order_response.h"

namespace bindings::python::runtime {

using models::ConversionError;

template <class T>
using Converted = std::expected<T, ConversionError>;

models::Symbol to_symbol(const zq_core::domain::CurrencyPair& pair);
Converted<models::OrderResponse> to_order_response(const zq_core::domain::OrderResponse& response);
Converted<models::OrderUpdate> to_order_update(const zq_core::domain::UnifiedOrderUpdate& update);
models::Position to_position(const kestrelon::trader::Position& position);
Converted<models::OpenedTrade> to_opened_trade(const kestrelon::records::Trade& trade);
models::FloatWithTime to_float_with_time(const kestrelon::statistics::ValueWithTime& value);
Converted<models::CopyTradeUpdate> to_copy_trade_update(const kestrelon::runtime::CopyTradeUpdate& update);
Converted<models::ActiveOrder> to_active_order(const kestrelon::trader::ActiveOrder& order);
// The account records a `Trader` reads: open orders, positions and balances.
Converted<models::Order> to_order(const zq_core::domain::UnifiedGetOrder& order);
Converted<models::ExchangePosition> to_exchange_position(const zq_core::domain::UnifiedPosition& position);
Converted<models::Balance> to_balance(const zq_core::domain::UnifiedBalance& balance);

}  // namespace bindings::python::runtime
