/*
 * Turns OKX's spot instrument list into two lookup tables keyed by instrument id: the raw records,
 * and the unified trading rules for the spot or spot-margin market. The conversion is all or
 * nothing: the first record that fails ends it, and the rules gathered so far are dropped. Both
 * functions only read the list, so the same list can serve either market.
 */
#include "ri_vevizidav/okx/models/spot_instrument.h"

#include "platform/text/debug.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::okx::models::spot {

using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;

// The key is given as a member pointer, so the shared helper can index any record type by the
// field named here.
InstrumentTable instrument_table(const std::vector<SymbolInfoResult>& list) {
    return zq_core::client::rest::keyed_records(list, &SymbolInfoResult::instrument_id);
}

// The market decides only whether the conversion is allowed, the exchange tag and the quanto
// multiplier; all other rules are the same for both.
std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const std::vector<SymbolInfoResult>& list,
                                                                  Exchange exchange) {
    SymbolInfoMap out;
    out.reserve(list.size());
    for (const auto& record : list) {
        // Checked inside the loop, so an empty list gives an empty map for any market, not an
        // error.
        if (exchange != exchanges::OkxSpot && exchange != exchanges::OkxSpotMargin) {
            return std::unexpected(GeneralError("Unsupported exchange: " + platform::text::debug(exchange)));
        }
        // Both precisions are checked before the rules are filled in, as dereferencing a failed
        // result below would be undefined behaviour.
        auto quantity_precision = zq_core::utils::get_precision(record.lot_size);
        if (!quantity_precision) return std::unexpected(std::move(quantity_precision.error()));
        auto price_precision = zq_core::utils::get_precision(record.tick_size);
        if (!price_precision) return std::unexpected(std::move(price_precision.error()));
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(record.base_currency, record.quote_currency);
        // Narrows to the eight bits the unified form stores, so a precision must lie within 0 to
        // 255 to survive unchanged.
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
        info.price_precision = static_cast<std::uint8_t>(*price_precision);
        info.exchange = exchange;
        info.tick_size = record.tick_size;
        // The market bound wins when present, whichever is larger: a market maximum of 100 beside
        // a limit maximum of 500 gives 100, and without the market maximum the result is 500.
        info.max_qty = record.max_market_size.value_or(record.max_limit_size);
        info.min_qty = record.min_size;
        // Copies the quantity just set, so it must follow that assignment. No price enters into
        // it: a max_qty of 100 gives a max_amount of 100.
        info.max_amount = info.max_qty;
        info.min_amount = 1.0;
        // Spot margin keeps the default multiplier of the unified form, even when the record
        // carries one.
        if (exchange == exchanges::OkxSpot) info.quanto_multiplier = record.contract_multiplier;
        // Overwrites on a repeated id, where emplace would keep the earlier rules. info is moved
        // from here and must not be read afterwards.
        out.insert_or_assign(record.instrument_id, std::move(info));
    }
    return out;
}

}  // namespace ri_vevizidav::okx::models::spot
