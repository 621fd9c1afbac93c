// What MEXC's futures markets set apart in the venue futures client (futures_client.h).

#include "ri_vevizidav/mexc/rest/futures_client.h"

#include "platform/text/debug.h"
#include "ri_vevizidav/mexc/rest/operations.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::mexc {

using zq_core::domain::GeneralError;

std::expected<models::futures::SymbolInfoMap, GeneralError> FuturesVenue::to_unified_symbol_info(const Contracts& list,
                                                                                                 const Market& market) {
    // Both markets read the same kind of contract list, so the row's `bounds` decides whether the
    // volumes become coins or stay contracts.
    return models::futures::to_unified_symbol_info(list.data, market.row.exchange, market.bounds);
}

// Returns the quantity to send, which can be smaller than the one requested, or the reason for
// refusal. `rules` is null for an unlisted pair and must be tested before anything below reads it.
std::expected<double, GeneralError> FuturesVenue::placed_quantity(const zq_core::domain::OrderRequest& request,
                                                                  const zq_core::domain::UnifiedSymbolInfo* rules,
                                                                  const Market& market) {
    if (!rules) {
        return std::unexpected(
            GeneralError("This currency pair is invalid: " + platform::text::debug(request.currency_pair)));
    }
    const double quantity = request.quantity;
    // Built only when a check fails, the message shows the quantity as requested, not the
    // truncated one. The range check that follows is written as a negated condition so that NaN,
    // for which each comparison is false, is refused as well.
    const auto quantity_refused = [&] {
        return zq_core::domain::refused_before_sending(
            binance::message_with_numbers(market.check_numbers, "The quantity is invalid: ", quantity,
                                          ", quantity must be within: ", rules->min_qty, " and: ", rules->max_qty));
    };
    // The contract's volumes, in the unit of the market's quantities (symbol rules).
    if (!(quantity >= rules->min_qty && quantity <= rules->max_qty)) return std::unexpected(quantity_refused());
    // A quantity the decimal helpers cannot cut (beyond their range) is refused with the same text.
    const auto truncated = zq_core::utils::truncate_to_precision(quantity, rules->quantity_precision);
    // Truncation can drop a quantity below a minimum it had just met: with a minimum of 1.5 and
    // precision 0, 1.7 becomes 1 and is refused. The maximum needs no second test, since
    // truncation does not raise a positive quantity.
    if (!truncated || !(*truncated >= rules->min_qty)) return std::unexpected(quantity_refused());
    return *truncated;
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> FuturesVenue::order_book(
    const Connection& connection, const Market& market, std::optional<zq_core::domain::CurrencyPair> symbol,
    std::optional<zq_core::domain::ExtraParams> extra_params) {
    // The path is the same for both futures markets; what differs comes from the connection and
    // the market row.
    return mexc::get_order_book_snapshot(connection, "/fapi/v1/depth", market.row.exchange, std::move(symbol),
                                         std::move(extra_params), market.reason_cut);
}

}  // namespace ri_vevizidav::mexc
