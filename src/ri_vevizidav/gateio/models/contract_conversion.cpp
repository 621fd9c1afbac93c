/*
 * Converts contracts to unified symbol info and order quantities to whole contracts. The table
 * builder converts each contract in turn, and each conversion first settles the effective
 * multiplier, then validates it and the price step before deriving anything from them.
 * `contract_count` works in the opposite direction, dividing a quantity by a multiplier its caller
 * supplies. Failures are returned as errors that name the contract or the quantity.
 */
#include "ri_vevizidav/gateio/models/contract_conversion.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/text/debug.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"

namespace ri_vevizidav::gateio::models {

using zq_core::domain::CurrencyPair;
using zq_core::domain::GeneralError;
using zq_core::domain::UnifiedSymbolInfo;
using zq_core::utils::Decimal;

namespace {

// The finite test is there for infinity, which would pass `value > 0`; NaN fails both tests.
std::expected<void, GeneralError> check_step(std::string_view contract, std::string_view field, double value) {
    if (std::isfinite(value) && value > 0) return {};
    return std::unexpected(GeneralError("Contract " + std::string(contract) + " has an invalid " + std::string(field) +
                                        ": " + platform::text::debug(value)));
}

}  // namespace

double quantity_multiplier(const SymbolInfoResult& contract, ContractUnit unit) {
    // Only `Contract` falls back to 1.0. A zero under `Quanto` is returned unchanged for the
    // caller's check to reject, and so is NaN under either unit, since NaN <= 0 is false.
    if (unit == ContractUnit::Contract && contract.quanto_multiplier <= 0) return 1.0;
    return contract.quanto_multiplier;
}

std::expected<UnifiedSymbolInfo, GeneralError> to_unified_symbol_info(const SymbolInfoResult& contract,
                                                                      zq_core::domain::Exchange exchange,
                                                                      ContractUnit unit) {
    const std::string_view name = contract.name;
    const auto first = name.find('_');
    if (first == std::string_view::npos) return std::unexpected(GeneralError("unable to find quote in symbol"));
    const std::string_view base = name.substr(0, first);
    std::string_view quote = name.substr(first + 1);
    // Drops whatever follows a second "_": "BTC_USDT_X" gives quote "USDT". Without a second one,
    // `find` returns npos and the whole rest is kept.
    quote = quote.substr(0, quote.find('_'));

    const double multiplier = quantity_multiplier(contract, unit);
    if (auto ok = check_step(name, "quanto_multiplier", multiplier); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = check_step(name, "order_price_round", contract.order_price_round); !ok) {
        return std::unexpected(std::move(ok.error()));
    }
    auto quantity_precision = zq_core::utils::get_precision(multiplier);
    if (!quantity_precision) return std::unexpected(std::move(quantity_precision.error()));
    auto price_precision = zq_core::utils::get_precision(contract.order_price_round);
    if (!price_precision) return std::unexpected(std::move(price_precision.error()));

    UnifiedSymbolInfo info;
    info.symbol = CurrencyPair(std::string(base), std::string(quote));
    info.quantity_precision = static_cast<std::uint8_t>(*quantity_precision);
    info.price_precision = static_cast<std::uint8_t>(*price_precision);
    info.exchange = exchange;
    // The contract's own price step: prices are cut to a whole multiple of it, so a coarser one would move prices the
    // venue takes.
    info.tick_size = contract.order_price_round;
    // With multiplier 0.01 and size limits 1 and 1000000, `Quanto` bounds are 0.01 and 10000.
    // `Contract` bounds stay 1 and 1000000 even when the multiplier is above 0.
    const double bound_unit = unit == ContractUnit::Quanto ? multiplier : 1.0;
    info.max_qty = static_cast<double>(contract.order_size_max) * bound_unit;
    info.min_qty = static_cast<double>(contract.order_size_min) * bound_unit;
    info.max_amount = static_cast<double>(contract.order_size_max);
    info.min_amount = static_cast<double>(contract.order_size_min);
    // The effective multiplier, not the stated one: a BTC-settled contract that states 0 is stored
    // with 1.0, which can be divided by.
    info.quanto_multiplier = multiplier;
    return info;
}

std::expected<zq_core::client::rest::UnifiedSymbolTable, GeneralError> to_unified_symbol_table(
    const SymbolInfoList& contracts, zq_core::domain::Exchange exchange, ContractUnit unit) {
    zq_core::client::rest::UnifiedSymbolTable table;
    for (const SymbolInfoResult& contract : contracts) {
        auto info = to_unified_symbol_info(contract, exchange, unit);
        // One contract that fails to convert discards the whole table, so callers never get a
        // partial one.
        if (!info) return std::unexpected(info.error().context("Failed to convert into UnifiedSymbolInfo"));
        // The key must be built before `*info` is moved into the table. Names that differ only
        // after the second "_" share a key.
        std::string key = info->symbol.to_symbol('_');
        table.insert_or_assign(std::move(key), std::move(*info));
    }
    return table;
}

std::expected<std::int64_t, GeneralError> contract_count(double quantity, double multiplier,
                                                         std::string_view contract) {
    if (auto ok = check_step(contract, "quanto_multiplier", multiplier); !ok) return std::unexpected(ok.error());
    const auto invalid = [quantity] {
        return GeneralError("The quantity is invalid: " + platform::text::debug(quantity));
    };
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(quantity > 0)) return std::unexpected(invalid());
    const auto amount = Decimal::from_f64(quantity);
    if (!amount) return std::unexpected(invalid());
    const auto step = Decimal::from_f64(multiplier);
    if (!step)
        return std::unexpected(GeneralError("Contract " + std::string(contract) + " has an invalid " +
                                            "quanto_multiplier: " + platform::text::debug(multiplier)));
    // Divided in decimal because binary doubles give 0.3 / 0.1 as just under 3, which would be cut
    // to 2 contracts.
    const auto count = amount->checked_div(*step);
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // As a double the int64 maximum rounds up to 2^63, one past the range, so `>=` is needed to
    // keep the cast below defined.
    if (!count || count->trunc().to_f64() >= limit) return std::unexpected(invalid());
    // A quantity smaller than one contract succeeds with 0: 0.05 at multiplier 0.1 is cut to 0, so
    // a caller that needs at least one contract must test for it.
    return static_cast<std::int64_t>(count->trunc().to_f64());
}

}  // namespace ri_vevizidav::gateio::models
