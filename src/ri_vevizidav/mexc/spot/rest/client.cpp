// MEXC's spot market: the client's instance and what sets the market apart (client.h).

#include "ri_vevizidav/mexc/spot/rest/client.h"

#include "platform/text/display.h"
#include "platform/text/float.h"
#include "ri_vevizidav/binance/spot/rest/client_definitions.h"
#include "ri_vevizidav/mexc/rest/operations.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/precision.h"
#include "zq_core/domain/refused_before_sending.h"

// Matches the extern template declaration in client.h: units that include the header emit no
// client code of their own and link against this instance. The member bodies come from
// client_definitions.h, so that include has to stay in this unit.
template class ri_vevizidav::binance::spot::rest::Client<ri_vevizidav::mexc::spot::rest::SpotMarket>;

namespace ri_vevizidav::mexc::spot::rest {

using zq_core::domain::GeneralError;

namespace {

// Shared by every quantity and notional refusal below, so a notional out of range is also reported
// with the quantity and base_size_precision, not with the amount limits.
GeneralError invalid_quantity(double quantity, double base_size_precision) {
    return zq_core::domain::refused_before_sending(
        "The quantity is invalid: " + platform::text::float_display(quantity) +
        ", quantity must be within: " + platform::text::float_display(base_size_precision));
}

}  // namespace

std::expected<models::SymbolInfoMap, GeneralError> SpotMarket::to_unified_symbol_info(const SymbolInfoResult& info,
                                                                                      zq_core::domain::Exchange) {
    return models::to_unified_symbol_info(info);
}

Result<binance::spot::rest::CheckedOrder> SpotMarket::check_order(const SymbolTable& symbols,
                                                                  const zq_core::domain::OrderRequest& request) {
    std::string symbol = request.currency_pair.to_symbol();
    // The lookup key is the pair's to_symbol() text, the same string that later goes out with the
    // order, so the table has to be keyed in that form.
    const auto found = symbols.find(symbol);
    if (found == symbols.end()) {
        return std::unexpected(
            GeneralError("This currency pair is invalid: " + platform::text::display(request.currency_pair)));
    }
    const SymbolData& rules = found->second;
    const double quantity = request.quantity;
    const double notional = quantity * request.price;
    // All bounds are inclusive and are written as conditions to meet, so a NaN quantity or price
    // fails them and is refused. With base_size_precision 0.01 and amounts 5 to 1000, quantity
    // 0.129 at price 100 gives 12.9 and passes, while 0.04 at 100 gives 4 and is refused.
    const bool valid = quantity >= rules.base_size_precision && notional <= rules.max_quote_amount_market &&
                       notional >= rules.quote_amount_precision_market;
    if (!valid) return std::unexpected(invalid_quantity(quantity, rules.base_size_precision));
    // Cuts down, not to the nearest: 0.129 with step 0.01 is sent as 0.12. A step the helper
    // cannot apply yields no value and ends in the same refusal.
    const auto truncated = zq_core::utils::truncate_to_step(quantity, rules.base_size_precision);
    if (!truncated) return std::unexpected(invalid_quantity(quantity, rules.base_size_precision));
    return binance::spot::rest::CheckedOrder{std::move(symbol), *truncated};
}

Task<zq_core::domain::UnifiedOrderBookSnapshot> SpotMarket::get_order_book_snapshot(
    const Connection& connection, zq_core::domain::Exchange exchange, const models::SymbolInfoMap&,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params) {
    // The symbol table goes unused, and no cut is passed, so the default in the declaration of the
    // shared function applies.
    return mexc::get_order_book_snapshot(connection, "/api/v3/depth", exchange, std::move(symbol),
                                         std::move(extra_params));
}

}  // namespace ri_vevizidav::mexc::spot::rest
