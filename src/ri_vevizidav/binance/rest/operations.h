#pragma once

// The operations that more than one Binance market performs alike, over the market's connection: the single
// cancel (futures, spot and margin, options) and the depth snapshot (USD-M futures, spot and margin). Request
// names, descriptions and parameters are those every market sends.

#include <optional>
#include <string>
#include <string_view>

#include "ri_vevizidav/binance/models/symbol_table.h"
#include "ri_vevizidav/binance/rest/connection.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::binance {

// How a market names the symbol of an order: from the pair (and the caller's extras), or why it cannot.
using SymbolOf = Result<std::string> (*)(const zq_core::domain::CurrencyPair& pair,
                                         const std::optional<zq_core::domain::ExtraParams>& extra_params);

// One single cancel ("DELETE <path>", signed, "cancel_order"): "symbol", named by `symbol_of` (the pair is
// required: "Symbol is required!"), and the order by "orderId" (an exchange id) or by its client id under the
// market's name for it (`client_id_key`: "origClientOrderId", the options' "clientOrderId"). The answer, for the
// market to read.
Task<RestResponse> send_cancel(const Connection& connection, std::string_view path,
                               zq_core::domain::CancelOrderRequest request, SymbolOf symbol_of,
                               std::string_view client_id_key = "origClientOrderId");

// The depth a snapshot asks for when the caller's extras name no "limit".
inline constexpr std::string_view default_order_book_depth = "20";

// The depth request of the pair ("GET <path>", public, "get_order_book_snapshot", "Order book for '<pair>'"):
// "symbol" in the exchange's form and "limit" (the extra "limit", unchecked, or the default depth). The answer,
// for the venue to read.
Task<RestResponse> send_order_book_request(const Connection& connection, std::string_view path,
                                           zq_core::domain::Exchange exchange,
                                           const zq_core::domain::CurrencyPair& symbol,
                                           const std::optional<zq_core::domain::ExtraParams>& extra_params,
                                           std::string_view default_depth = default_order_book_depth);

// The depth snapshot of the pair (send_order_book_request). The pair is required ("Symbol is required!").
Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
    const Connection& connection, std::string_view path, zq_core::domain::Exchange exchange,
    const models::SymbolInfoMap& symbols, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params);

// The depth snapshot of the pair on a venue whose answer is the three-field record (models/depth_snapshot.h):
// the request of send_order_book_request, its default depth the deepest the exchange value lists
// (`order_book_depths`: 20 on MEXC, 50 on Bitmart), "Unable to parse order book: ..." shown as `cut` says; the
// snapshot of the pair asked for. The pair is required ("Symbol is required!").
Task<zq_core::domain::UnifiedOrderBookSnapshot> get_depth_snapshot(
    const Connection& connection, std::string_view path, zq_core::domain::Exchange exchange,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params,
    ReasonCut cut = reason_cut);

}  // namespace ri_vevizidav::binance
