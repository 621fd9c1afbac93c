/*
 * Turns OKX's option instruments into unified symbol rules keyed by instrument id. For each record
 * the pair comes from the underlying, the quantities from contract counts times one contract's
 * size, and the strike, side and expiry from option_info. The first record that cannot be
 * converted ends the run with its error, so a caller gets the whole list or none of it.
 */
#include "ri_vevizidav/okx/models/option_conversion.h"

#include <cmath>
#include <limits>

#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::okx::models {

using zq_core::domain::GeneralError;

namespace {

// Returns a bare std::unexpected, which converts to any std::expected with a GeneralError, so both
// functions below can return it directly. The text reads like "Unable to convert option instrument
// <id>: strike price abc".
std::unexpected<GeneralError> unreadable(const SymbolInfoResult& record, std::string_view what, std::string_view text) {
    std::string message = "Unable to convert option instrument ";
    message.append(record.instrument_id).append(": ").append(what).append(" ").append(text);
    return std::unexpected(GeneralError(std::move(message)));
}

std::expected<zq_core::domain::UnifiedOptionInfo, GeneralError> option_info(const SymbolInfoResult& record) {
    zq_core::domain::UnifiedOptionInfo info;
    const auto strike = zq_core::utils::parse_float_text(record.strike_price);
    // A parsed number can still be infinite or NaN, which is no usable strike.
    if (!strike || !std::isfinite(*strike)) return unreadable(record, "strike price", record.strike_price);
    const auto expiry = zq_core::utils::parse_u64_text(record.expiry_time);
    // The bound comes before the cast below: 2^63 milliseconds would turn negative as a signed
    // 64-bit value.
    if (!expiry || *expiry > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return unreadable(record, "expiry time", record.expiry_time);
    }
    const auto delivery = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(*expiry));
    if (!delivery) return unreadable(record, "expiry time", record.expiry_time);
    // Only "c" or "C" makes a call; any other text becomes a put.
    const bool call = record.option_type == "c" || record.option_type == "C";
    info.price = *strike;
    info.settle_coin = record.settle_currency;
    info.option_type = call ? zq_core::domain::OptionType::Call : zq_core::domain::OptionType::Put;
    info.delivery_time = *delivery;
    return info;
}

}  // namespace

std::expected<SymbolInfoMap, GeneralError> to_unified_option_symbol_info(const std::vector<SymbolInfoResult>& list,
                                                                         zq_core::domain::Exchange exchange) {
    SymbolInfoMap out;
    out.reserve(list.size());
    for (const auto& record : list) {
        // An underlying such as "BTC-USD" gives the pair BTC and USD.
        auto pair = zq_core::domain::CurrencyPair::from_delimited_symbol(record.underlying, {'-'});
        if (!pair) return std::unexpected(std::move(pair.error()));
        // One contract is contract value × multiplier of the underlying (1 × 0.01 BTC): the unit every quantity of
        // the option is counted in, orders and positions alike.
        const double unit = zq_core::utils::decimal_product(record.contract_value, record.contract_multiplier);
        // A lot size that is not positive counts as one contract. With a unit of 1 × 0.01 = 0.01
        // and a lot of 1, the lot is 0.01 and the quantity precision 2.
        const double lot = zq_core::utils::decimal_product(record.lot_size > 0.0 ? record.lot_size : 1.0, unit);
        const auto quantity_precision = zq_core::utils::get_precision(lot);
        // A zero contract value or multiplier makes the lot zero and is refused here, before any
        // quantity is built on it.
        if (!std::isfinite(lot) || !(lot > 0.0) || !quantity_precision) {
            return unreadable(record, "contract multiplier", platform::text::float_display(record.contract_multiplier));
        }
        const auto price_precision = zq_core::utils::get_precision(record.tick_size);
        if (!price_precision) {
            return unreadable(record, "tick size", platform::text::float_display(record.tick_size));
        }
        auto option = option_info(record);
        if (!option) return std::unexpected(std::move(option.error()));
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = std::move(*pair);
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
        info.price_precision = static_cast<std::uint8_t>(*price_precision);
        info.option_info = std::move(*option);
        info.exchange = exchange;
        info.tick_size = record.tick_size;
        // The largest order the option takes: a limit order's (a market order's bound, "maxMktSz", is checked when
        // one is placed).
        info.max_qty = zq_core::utils::decimal_product(record.max_limit_size, unit);
        // With a unit of 0.01, a minimum of 1 contract becomes 0.01 of the underlying.
        info.min_qty = zq_core::utils::decimal_product(record.min_size, unit);
        // The sizes count contracts and bound the quantity above; OKX sets no bounds on an option order's value.
        info.max_amount = std::numeric_limits<double>::max();
        info.min_amount = 0.0;
        info.quanto_multiplier = unit;
        // A repeated instrument id keeps the later record.
        out.insert_or_assign(record.instrument_id, std::move(info));
    }
    return out;
}

}  // namespace ri_vevizidav::okx::models
