/*
 * Turns Gate.io account answers into the unified position and balance types. A position is looked
 * up in the contract table first, because its size counts contracts and only the table knows how
 * much one contract is worth. The two balance overloads are chosen by the answer's type and need
 * no table. Nothing is kept between calls.
 */
#include "ri_vevizidav/gateio/models/account_conversion.h"

#include <cmath>

#include "platform/text/display.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/utils/decimal.h"

namespace ri_vevizidav::gateio::models {

using zq_core::domain::GeneralError;
using zq_core::domain::PositionSide;
using zq_core::domain::UnifiedPosition;

namespace {

// A flat hedge leg keeps its side ("dual_long", "dual_short"): the leg is what closed; a flat one-way position is
// Closed.
std::expected<PositionSide, GeneralError> side_of(const Position& position) {
    // In the hedge modes the mode alone decides: "dual_short" with size -3 is HedgeShort, and the
    // sign of the size is not consulted.
    if (position.mode == "dual_long") return PositionSide::HedgeLong;
    if (position.mode == "dual_short") return PositionSide::HedgeShort;
    // Tested before "single", so the sign test below never sees a zero and needs only two
    // outcomes.
    if (position.size == 0) return PositionSide::Closed;
    if (position.mode == "single") return position.size > 0 ? PositionSide::OneWayLong : PositionSide::OneWayShort;
    if (position.mode == "dual_short") return PositionSide::HedgeShort;
    return std::unexpected(GeneralError("Unknown position mode: " + position.mode));
}

}  // namespace

// Callers must tell three outcomes apart: a position, an empty optional (nothing held in a
// contract the table lacks) and an error.
std::expected<std::optional<UnifiedPosition>, GeneralError> to_unified_position(const Position& position,
                                                                                zq_core::domain::Exchange exchange,
                                                                                const ContractTable& contracts) {
    const auto found = contracts.find(position.contract);
    if (found == contracts.end()) {
        // An empty position needs no multiplier, so a missing contract is harmless here; with a
        // size, the quantity could not be computed and the call fails.
        if (position.size == 0) return std::nullopt;
        return std::unexpected(GeneralError("Cannot find symbol info for " + position.contract + " in exchange " +
                                            platform::text::display(exchange)));
    }
    auto symbol = zq_core::domain::CurrencyPair::from_delimited_symbol(position.contract, {'_'});
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    auto side = side_of(position);
    if (!side) return std::unexpected(std::move(side.error()));
    UnifiedPosition out;
    out.symbol = std::move(*symbol);
    // Contracts × multiplier in decimals, as the stream counts them: 3 × 0.01 is 0.03 on both roads.
    out.quantity =
        zq_core::utils::decimal_product(std::fabs(position.size), std::fabs(found->second.quanto_multiplier));
    // Valued at the entry price, not the current one: quantity 0.03 at entry 20000 gives 600.
    // Direction is carried by `position_side`, since the quantity is built from absolute values.
    out.value = out.quantity * position.entry_price;
    out.entry_price = position.entry_price;
    out.cumulative_realized_pnl = position.realised_pnl;
    out.unrealized_pnl = position.unrealised_pnl;
    out.liquidation_price = position.liq_price;
    out.position_side = *side;
    out.initial_margin = position.margin;
    out.leverage = position.leverage;
    out.exchange = exchange;
    return out;
}

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const MarginAccountBalanceResultResponse& account,
                                                                zq_core::domain::Exchange exchange) {
    std::vector<zq_core::domain::UnifiedBalance> balances;
    balances.reserve(account.balances.size());
    for (const auto& [coin, balance] : account.balances) {
        zq_core::domain::UnifiedBalance out;
        out.exchange = exchange;
        out.coin = coin;
        // Frozen funds still belong to the wallet: 70 available and 30 frozen give 100. `borrowed`
        // is not subtracted.
        out.wallet_balance = balance.available + balance.freeze;
        out.available_balance = balance.available;
        // `equity` is optional and passed on as it is, so a currency without one stays distinct
        // from one whose equity is zero.
        out.margin_balance = balance.equity;
        balances.push_back(std::move(out));
    }
    return balances;
}

std::vector<zq_core::domain::UnifiedBalance> to_unified_balance(const BalanceResultResponse& account,
                                                                zq_core::domain::Exchange exchange) {
    zq_core::domain::UnifiedBalance out;
    out.exchange = exchange;
    out.coin = account.currency;
    out.wallet_balance = account.total;
    out.available_balance = account.available;
    out.initial_margin = account.position_margin + account.order_margin;
    // Unrealised PnL is signed: a total of 1000 with -50 gives a margin balance of 950, while the
    // wallet balance stays 1000.
    out.margin_balance = account.total + account.unrealised_pnl;
    return {std::move(out)};
}

}  // namespace ri_vevizidav::gateio::models
