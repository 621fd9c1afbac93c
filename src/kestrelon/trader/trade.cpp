/*
 * Does the decimal arithmetic behind positions and turns condensed records into legs and profit.
 * The two entry points that take trades each build a TradeHistory, whose fold calls back into the
 * helpers here, and position_of maps the records that come out to long and short. Quantities and
 * prices are doubles at both ends and decimals in between; a decimal failure comes back as a
 * GeneralError. The profit formula stands apart and works in plain doubles.
 */
#include "kestrelon/trader/trade.h"

#include <bit>
#include <cstdint>

#include "kestrelon/trader/trade_fold.h"
#include "kestrelon/trader/trade_history.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {

namespace fold {

using zq_core::utils::Decimal;
using zq_core::utils::DecimalError;

GeneralError failure(DecimalError error) {
    return GeneralError(std::string("Failed to condense trades: ") +
                        std::string(zq_core::utils::decimal_error_message(error)));
}

std::expected<Decimal, GeneralError> decimal(double value) {
    auto d = Decimal::from_f64(value);
    if (!d) return std::unexpected(failure(d.error()));
    return *d;
}

namespace {

int bit_width(unsigned __int128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    // std::bit_width takes no 128-bit value portably, so the upper half decides: if it is
    // non-zero, its width plus 64, otherwise the width of the lower half.
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(value));
}

// Whether a × b fits the decimal without rounding.
bool exact_product(const Decimal& a, const Decimal& b) {
    // An a-bit number times a b-bit number needs at most a + b bits, so a sum within 96 is sure to
    // fit the mantissa. The test is cautious: a product it turns down may still fit, and then
    // merely takes the longer path.
    return a.scale() + b.scale() <= Decimal::max_scale && bit_width(a.mantissa()) + bit_width(b.mantissa()) <= 96;
}

}  // namespace

namespace {

// The harmonic average of the leg's entries and `quantity` at `price`: (Q + q) × P × p / (Q × p + q × P), the leg
// holding Q at P and q added at p.
std::expected<Decimal, GeneralError> harmonic_average(const Leg& leg, const Decimal& quantity, const Decimal& price,
                                                      const Decimal& total) {
    // With 1,000 held at 20,000 and 1,000 added at 25,000, the cross products are 25,000,000 and
    // 20,000,000, and 2,000 × 500,000,000 / 45,000,000 gives 22,222.22.
    auto held = leg.quantity.checked_mul(price);
    auto added = quantity.checked_mul(leg.price);
    if (!held) return std::unexpected(failure(held.error()));
    if (!added) return std::unexpected(failure(added.error()));
    auto weight = held->checked_add(*added);
    if (!weight) return std::unexpected(failure(weight.error()));
    auto prices = leg.price.checked_mul(price);
    if (!prices) return std::unexpected(failure(prices.error()));
    // Dividing before multiplying by the prices keeps the intermediate values smaller than the
    // full numerator would be.
    auto ratio = total.checked_div(*weight);
    if (!ratio) return std::unexpected(failure(ratio.error()));
    auto average = prices->checked_mul(*ratio);
    if (!average) return std::unexpected(failure(average.error()));
    return *average;
}

}  // namespace

std::expected<void, GeneralError> add_to(Leg& leg, const Decimal& quantity, const Decimal& price,
                                         EntryAverage average) {
    // Nothing held yet and a notional the decimal holds exactly: the average below is the trade's own price
    // (normalized, as a quotient is), so it is taken without the multiply-add-divide.
    if (leg.quantity.is_zero() && !quantity.is_zero() && exact_product(price, quantity)) {
        auto total = leg.quantity.checked_add(quantity);
        if (!total) return std::unexpected(failure(total.error()));
        leg.price = price.normalize();
        leg.quantity = *total;
        return {};
    }
    // Results stay in locals until the last step that can fail has passed; assigning to the leg
    // sooner would leave it half updated on an error.
    auto total = leg.quantity.checked_add(quantity);
    if (!total) return std::unexpected(failure(total.error()));
    if (average == EntryAverage::Harmonic) {
        // A total of zero has no average: the division is skipped and the leg keeps the price it
        // had.
        if (!total->is_zero()) {
            auto harmonic = harmonic_average(leg, quantity, price, *total);
            if (!harmonic) return std::unexpected(harmonic.error());
            leg.price = harmonic->normalize();
        }
        leg.quantity = *total;
        return {};
    }
    auto held = leg.price.checked_mul(leg.quantity);
    auto added = price.checked_mul(quantity);
    if (!held) return std::unexpected(failure(held.error()));
    if (!added) return std::unexpected(failure(added.error()));
    auto notional = held->checked_add(*added);
    if (!notional) return std::unexpected(failure(notional.error()));
    if (!total->is_zero()) {
        // 1 at 100 and 3 at 200 make a notional of 700 over 4, an average of 175.
        auto average_price = notional->checked_div(*total);
        if (!average_price) return std::unexpected(failure(average_price.error()));
        leg.price = *average_price;
    }
    leg.quantity = *total;
    return {};
}

Trade zero_record(OrderSide side, UtcTime now) { return Trade{0.0, side, 0.0, now, TradeType::Open}; }

Trade to_record(const Leg& leg, OrderSide side, UtcTime time) {
    return Trade{leg.quantity.to_f64(), side, leg.price.to_f64(), time, TradeType::Open};
}

}  // namespace fold

std::expected<std::optional<std::vector<Trade>>, GeneralError> condense_trades(std::vector<Trade> trades, bool hedge) {
    return TradeHistory(std::move(trades)).condensed(hedge);
}

double calculate_pnl(double entry_price, double entry_quantity, double exit_price, double exit_quantity,
                     double fee_rate, OrderSide side) {
    // The fee is taken from the sale's proceeds, which for a long leg is the exit: 2 bought at 100
    // and valued at 110 with a rate of 0.001 give 219.78 - 200 = 19.78.
    if (side == OrderSide::Buy) return exit_price * exit_quantity * (1.0 - fee_rate) - entry_price * entry_quantity;
    // For a short leg the sale is the entry: 2 sold at 100 and valued at 90 give 199.8 - 180 =
    // 19.8.
    return entry_price * entry_quantity * (1.0 - fee_rate) - exit_price * exit_quantity;
}

Position fold::position_of(const std::optional<std::vector<Trade>>& condensed) {
    Position position;
    if (!condensed || condensed->empty()) return position;
    const auto& records = *condensed;
    // The number of records tells the position mode. Two are read by place, long first, without
    // looking at their sides, so the order condensed puts them in matters; a single one goes to
    // the leg its side names.
    if (records.size() >= 2) {
        position.long_ = {records[0].quantity, records[0].entry_price};
        position.short_ = {records[1].quantity, records[1].entry_price};
    } else if (records[0].side == OrderSide::Sell) {
        position.short_ = {records[0].quantity, records[0].entry_price};
    } else {
        position.long_ = {records[0].quantity, records[0].entry_price};
    }
    return position;
}

std::expected<Position, GeneralError> position_from_trades(const std::vector<Trade>& trades, bool hedge) {
    // Copies the trades and folds them all on each call, so the cost grows with the length of the
    // history.
    return TradeHistory(trades).position(hedge);
}

}  // namespace kestrelon::trader
