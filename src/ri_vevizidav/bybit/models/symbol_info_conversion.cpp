/*
 * Builds the unified symbol table from Bybit's instrument lists. Each list goes through
 * convert_list, which converts entry by entry and keys the results by Bybit's own symbol, while
 * apply_rules fills in precisions and limits the same way for every market. The markets differ in
 * which field gives the quantity step, in whether amount limits are present, and in the strike,
 * type and delivery time that options add. One entry that fails to convert fails its whole list,
 * so a caller gets a complete table or an error.
 */
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::bybit::models {

using zq_core::domain::CurrencyPair;
using zq_core::domain::Exchange;
namespace exchanges = zq_core::domain::exchanges;
using zq_core::domain::GeneralError;
using zq_core::domain::OptionType;
using zq_core::domain::UnifiedOptionInfo;
using zq_core::domain::UnifiedSymbolInfo;

namespace {

// Decimal places of a step, as the 8-bit count the unified record holds.
std::expected<std::uint8_t, GeneralError> decimals(double step) {
    // A step of 0.001 stands for 3 places, so a quantity is later rounded to thousandths.
    const auto precision = zq_core::utils::get_precision(step);
    if (!precision) return std::unexpected(precision.error());
    return static_cast<std::uint8_t>(*precision);
}

// Milliseconds as a whole count: the fraction cut toward zero, ends of the range kept, NaN as 0.
std::int64_t whole_millis(double millis) {
    // Tested first because each comparison with NaN is false: it would fall through both range
    // tests to a cast that is undefined for it.
    if (std::isnan(millis)) return 0;
    // As a double this literal rounds up to 2^63, one past the largest 64-bit value, so `>=`
    // catches just what the cast couldn't hold. The lower bound, -2^63, is exact.
    if (millis >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (millis <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(millis);
}

// Handles ASCII letters alone and ignores the locale; other characters come back unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_call(std::string_view options_type) {
    constexpr std::string_view call = "call";
    // Equal lengths keep the loop's index inside both texts and refuse longer words: "CALL"
    // matches, "calls" doesn't.
    if (options_type.size() != call.size()) return false;
    for (std::size_t i = 0; i < call.size(); ++i) {
        if (lower(options_type[i]) != call[i]) return false;
    }
    return true;
}

// The trading rules every market's record gives: precisions from the quantity step and tick size, then limits.
struct TradingRules {
    // Each market feeds this from another field: the minimum order quantity for futures and copy
    // trading, the base precision for spot, the quantity step for options.
    double quantity_step;
    double tick_size;
    double max_qty;
    double min_qty;
    // The defaults stand for markets whose records pass no amount limits; of the callers here,
    // spot alone sets both.
    double max_amount = std::numeric_limits<double>::max();
    double min_amount = 1.0;
};

// Both precisions are worked out before the first write, so a step that can't be read leaves
// `info` untouched.
std::expected<void, GeneralError> apply_rules(UnifiedSymbolInfo& info, const TradingRules& rules) {
    const auto quantity_precision = decimals(rules.quantity_step);
    if (!quantity_precision) return std::unexpected(quantity_precision.error());
    const auto price_precision = decimals(rules.tick_size);
    if (!price_precision) return std::unexpected(price_precision.error());
    info.quantity_precision = *quantity_precision;
    info.price_precision = *price_precision;
    info.tick_size = rules.tick_size;
    info.max_qty = rules.max_qty;
    info.min_qty = rules.min_qty;
    info.max_amount = rules.max_amount;
    info.min_amount = rules.min_amount;
    return {};
}

// Works for any result with a `list` whose entries have a `symbol`; `convert` turns one entry into
// an `expected` of the unified record.
template <class Result>
std::expected<SymbolInfoMap, GeneralError> convert_list(const Result& result, auto&& convert) {
    SymbolInfoMap table;
    table.reserve(result.list.size());
    for (const auto& data : result.list) {
        auto info = convert(data);
        // Returns at once and drops the entries converted so far.
        if (!info) return std::unexpected(std::move(info.error()));
        // The key is the name as Bybit sends it, such as "BTCUSDT", and not the pair inside the
        // record; stream records are looked up by that name.
        table.insert_or_assign(data.symbol, std::move(*info));
    }
    return table;
}

}  // namespace

// The exchange comes from the caller because linear and inverse contracts share this record type
// and the category stands on the list, not the entry.
std::expected<UnifiedSymbolInfo, GeneralError> to_unified(const GetFuturesSymbolData& data, Exchange exchange) {
    UnifiedSymbolInfo info;
    info.symbol = CurrencyPair(data.base_coin, data.quote_coin);
    // The minimum order quantity serves as both step and minimum: 0.001 gives a precision of 3 and
    // a `min_qty` of 0.001.
    const auto applied = apply_rules(info, {.quantity_step = data.lot_size_filter.min_order_qty,
                                            .tick_size = data.price_filter.tick_size,
                                            .max_qty = data.lot_size_filter.max_order_qty,
                                            .min_qty = data.lot_size_filter.min_order_qty});
    if (!applied) return std::unexpected(applied.error());
    info.exchange = exchange;
    return info;
}

std::expected<UnifiedSymbolInfo, GeneralError> to_unified(const GetSpotSymbolData& data) {
    UnifiedSymbolInfo info;
    info.symbol = CurrencyPair(data.base_coin, data.quote_coin);
    // Step and minimum are separate here, so the precision can be finer than the smallest order: a
    // base precision of 0.000001 gives 6 places whatever `min_order_qty` is.
    const auto applied = apply_rules(info, {.quantity_step = data.lot_size_filter.base_precision,
                                            .tick_size = data.price_filter.tick_size,
                                            .max_qty = data.lot_size_filter.max_order_qty,
                                            .min_qty = data.lot_size_filter.min_order_qty,
                                            .max_amount = data.lot_size_filter.max_order_amt,
                                            .min_amount = data.lot_size_filter.min_order_amt});
    if (!applied) return std::unexpected(applied.error());
    info.exchange = exchanges::BybitSpot;
    return info;
}

std::expected<UnifiedSymbolInfo, GeneralError> to_unified(const GetOptionSymbolData& data) {
    // underlying-expiry-strike-type (the last piece keeps any further dashes)
    const std::string_view symbol = data.symbol;
    // A failed search is carried along as npos instead of being searched from again: npos + 1
    // wraps to 0 and would find the first dash a second time. Testing `third` therefore covers all
    // three.
    const auto first = symbol.find('-');
    const auto second = first == std::string_view::npos ? first : symbol.find('-', first + 1);
    const auto third = second == std::string_view::npos ? second : symbol.find('-', second + 1);
    if (third == std::string_view::npos) {
        return std::unexpected(GeneralError("Failed to extract option info from symbol " + data.symbol));
    }
    // For "BTC-29DEC23-40000-C" the dashes are at 3, 11 and 17, so this takes 5 characters from
    // 12: "40000".
    const std::string_view strike_text = symbol.substr(second + 1, third - second - 1);

    UnifiedSymbolInfo info;
    // Holds the coins alone, so a call and a put on one underlying have the same pair and are told
    // apart by the table's key. The stream's pair_of builds the option's own pair from this base
    // and the symbol.
    info.symbol = CurrencyPair(data.base_coin, data.quote_coin);
    const auto applied = apply_rules(info, {.quantity_step = data.lot_size_filter.qty_step,
                                            .tick_size = data.price_filter.tick_size,
                                            .max_qty = data.lot_size_filter.max_order_qty,
                                            .min_qty = data.lot_size_filter.min_order_qty});
    if (!applied) return std::unexpected(applied.error());

    // The view points into `data.symbol`, which outlives this call; text that isn't a number fails
    // the entry.
    const auto strike = zq_core::utils::parse_float_text(strike_text);
    if (!strike) return std::unexpected(GeneralError(strike.error()));
    // The count arrives as a double; whole_millis makes the conversion defined for every value,
    // and the time helper then decides whether it is a date it can hold.
    const auto delivery = zq_core::utils::datetime_from_millis(whole_millis(data.delivery_time));
    if (!delivery) return std::unexpected(delivery.error());

    // The type is read from `options_type`, not from the last piece of the symbol.
    info.option_info = UnifiedOptionInfo{*strike, data.settle_coin,
                                         is_call(data.options_type) ? OptionType::Call : OptionType::Put, *delivery};
    info.exchange = exchanges::BybitOption;
    return info;
}

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const GetFuturesSymbolResult& result) {
    // Left unset until the category is known; the branch that assigns nothing returns, so the
    // lambda below captures a set value. An unknown category fails even when the list is empty.
    Exchange exchange;
    if (result.category == "linear") {
        exchange = exchanges::BybitLinear;
    } else if (result.category == "inverse") {
        exchange = exchanges::BybitInverse;
    } else {
        return std::unexpected(GeneralError("Unknown category: " + result.category));
    }
    return convert_list(result, [exchange](const GetFuturesSymbolData& data) { return to_unified(data, exchange); });
}

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const GetSpotSymbolResult& result) {
    // The lambda picks the overload: to_unified has several, so its bare name couldn't be passed
    // to a template.
    return convert_list(result, [](const GetSpotSymbolData& data) { return to_unified(data); });
}

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const CopyTradeSymbolList& result) {
    // The return type is spelled out because the body returns both an `unexpected` and a plain
    // record, from which a lambda can't deduce one type.
    return convert_list(result, [](const CopyTradeSymbolData& data) -> std::expected<UnifiedSymbolInfo, GeneralError> {
        UnifiedSymbolInfo info;
        info.symbol = CurrencyPair(data.base_currency, data.quote_currency);
        const auto applied = apply_rules(info, {.quantity_step = data.lot_size_filter.min_order_qty,
                                                .tick_size = data.price_filter.tick_size,
                                                .max_qty = data.lot_size_filter.max_order_qty,
                                                .min_qty = data.lot_size_filter.min_order_qty});
        if (!applied) return std::unexpected(applied.error());
        // The entries carry the same exchange as linear futures, so code that goes by `exchange`
        // can't tell the two lists apart.
        info.exchange = exchanges::BybitLinear;
        return info;
    });
}

std::expected<SymbolInfoMap, GeneralError> to_unified_symbol_info(const GetOptionSymbolResult& result) {
    // The entry's own conversion sets the exchange and option details; nothing is added at list
    // level.
    return convert_list(result, [](const GetOptionSymbolData& data) { return to_unified(data); });
}

}  // namespace ri_vevizidav::bybit::models
