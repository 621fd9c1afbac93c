#pragma once

// Zoomex's records as the unified records, for both markets: symbol information (one table: quantity precision
// from the lot step, price precision from the tick, amounts 1.0 to the largest finite value, quantities 0.0 to it),
// placed and listed orders (one conversion over either market's record: the reduce-only flag where the record has
// one), cancellations and balances.

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "ri_vevizidav/zoomex/models/balance.h"
#include "ri_vevizidav/zoomex/models/inverse_order.h"
#include "ri_vevizidav/zoomex/models/inverse_symbol.h"
#include "ri_vevizidav/zoomex/models/linear_order.h"
#include "ri_vevizidav/zoomex/models/linear_symbol.h"
#include "ri_vevizidav/zoomex/models/order.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_id.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::zoomex::models {

using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// Each record under its "name", a later record replacing an earlier one. A tick size, minimum or step that has no
// decimal form fails with "Unable to parse order: <name>: <field> <reason>". The inverse tick size is read from its
// text ("Unable to parse order: <name>: tick_size ..." when it is no number).
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const std::vector<linear::SymbolInfoResult>& list);
std::expected<SymbolInfoMap, zq_core::domain::GeneralError> to_unified_symbol_info(
    const std::vector<inverse::SymbolInfoResult>& list);

// A placed or listed order: ids, symbol, side, type, time in force, price and quantity of the record, `exchange`,
// the reduce-only flag where the record has one, what a listed order has filled (its quantity, in the unit of
// `qty`, and value, where the record tells them), and the record as raw record.
template <class Record>
zq_core::domain::UnifiedOrder<Record> to_unified_order(Record record, zq_core::domain::Exchange exchange) {
    zq_core::domain::UnifiedOrder<Record> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId{record.order_id};
    order.client_order_id = zq_core::domain::ClientOrderId{record.order_link_id};
    order.symbol = record.symbol;
    order.time_in_force = record.time_in_force;
    order.side = record.side;
    order.order_type = record.order_type;
    order.exchange = exchange;
    order.price = record.price;
    order.quantity = record.qty;
    if constexpr (requires { record.reduce_only; }) order.is_reduce_only = record.reduce_only;
    if constexpr (std::is_same_v<Record, linear::GetOrderResultData>) {
        order.filled_quantity = record.cum_exec_qty;
        order.filled_value = record.cum_exec_value;
    } else if constexpr (std::is_same_v<Record, inverse::GetOrderResultData>) {
        order.filled_quantity = record.cumulative_executed_quantity;
        order.filled_value = record.cumulative_executed_value;
    }
    order.orig = std::move(record);
    return order;
}

// Whether a listed order is still open: its status reads as a unified open one (new, partially filled,
// untriggered), or as none the unified vocabulary names ("PendingCancel": the order may rest yet, and one left out
// would be taken as gone). An ended order (filled, cancelled, rejected, triggered, deactivated) is not.
bool is_open_status(std::string_view order_status);

// A cancellation: the exchange id alone (the client id empty) and the record.
zq_core::domain::UnifiedOrder<CancelOrderResult> to_unified_order(CancelOrderResult record,
                                                                  zq_core::domain::Exchange exchange);

// One balance per coin: wallet and available balance, the margins absent.
std::vector<zq_core::domain::UnifiedBalance> to_unified_balances(const Balances& balances,
                                                                 zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::zoomex::models
