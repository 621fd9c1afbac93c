/*
 * Turns quantities into settlement-coin worth and profit, with one branch for linear and spot
 * markets and another for inverse ones. The free functions choose the branch from the exchange and
 * take the face value from the symbol's information; ContractValue's methods then only calculate.
 * Inverse formulas divide by prices, so those must not be zero.
 */
#include "kestrelon/trader/contract_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "kestrelon/trader/trader_state.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bitmart.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/mexc.h"

namespace kestrelon::trader {

namespace {

namespace exchanges = zq_core::domain::exchanges;

// The inverse markets whose quantity counts contracts of the instrument's face value.
constexpr std::array kCountedInContracts{exchanges::BinanceInverse, exchanges::MexcInverse, exchanges::BitmartInverse,
                                         exchanges::KucoinInverse};

}  // namespace

double ContractValue::value(double quantity, double price) const {
    return inverse ? quantity * face_value / price : quantity * price;
}

double ContractValue::pnl(double entry, double exit, double quantity, zq_core::domain::OrderSide side) const {
    if (!inverse) return calculate_pnl(entry, quantity, exit, quantity, 0.0, side);
    // With an entry of 0, 1/entry is infinite and 0 times infinity is NaN, which would spoil any
    // sum over legs.
    if (quantity == 0.0) return 0.0;  // an empty leg has no entry price
    // 100 contracts of 100 USD bought at 20,000 and valued at 25,000: 10,000 × (0.00005 − 0.00004)
    // = 0.1 coin.
    const double earned = quantity * face_value * (1.0 / entry - 1.0 / exit);
    return side == zq_core::domain::OrderSide::Buy ? earned : -earned;
}

double ContractValue::traded_quantity(double volume, double close, std::optional<double> turnover) const {
    if (!inverse) return volume;
    // A turnover given as 0 counts as 0; only an absent one falls back to the close.
    const double quote = turnover ? *turnover : volume * close;
    return quote / face_value;
}

namespace {

// The face value of one contract, where the market's quantity counts contracts of it.
std::optional<double> contract_face_value(zq_core::domain::Exchange exchange,
                                          const zq_core::domain::UnifiedSymbolInfo& info) {
    const bool in_contracts =
        std::ranges::find(kCountedInContracts, exchange) != kCountedInContracts.end() && info.quanto_multiplier;
    // The presence test comes first, so an empty multiplier is never dereferenced. Zero is refused
    // because traded_quantity divides by the face value.
    if (!in_contracts || !std::isfinite(*info.quanto_multiplier) || !(*info.quanto_multiplier > 0.0)) {
        return std::nullopt;
    }
    return *info.quanto_multiplier;
}

}  // namespace

ContractValue contract_value(zq_core::domain::Exchange exchange, const zq_core::domain::UnifiedSymbolInfo& info) {
    if (!zq_core::domain::is_inverse(exchange)) return {};
    return ContractValue{.inverse = true, .face_value = contract_face_value(exchange, info).value_or(1.0)};
}

std::string quantity_unit(zq_core::domain::Exchange exchange, const zq_core::domain::UnifiedSymbolInfo& info) {
    if (!zq_core::domain::is_inverse(exchange)) return info.symbol.base;
    // Shares contract_value's test, so the unit named matches the face value used: without a
    // usable multiplier, the quote coin and 1.
    return contract_face_value(exchange, info) ? "contracts" : info.symbol.quote;
}

ContractValue contract_of(const TraderState& state, const zq_core::domain::CurrencyPair& symbol) {
    if (!zq_core::domain::is_inverse(state.exchange)) return {};
    const auto info = state.symbol_info.find(symbol);
    // Still inverse, with face value 1, when the symbol has no information.
    if (info == state.symbol_info.end()) return ContractValue{.inverse = true};
    return contract_value(state.exchange, info->second);
}

// Inverse profit is linear in 1/entry, so reciprocals are averaged: equal quantities at 10,000 and
// 20,000 give about 13,333, not 15,000.
EntryAverage entry_average(zq_core::domain::Exchange exchange) {
    return zq_core::domain::is_inverse(exchange) ? EntryAverage::Harmonic : EntryAverage::Weighted;
}

}  // namespace kestrelon::trader
