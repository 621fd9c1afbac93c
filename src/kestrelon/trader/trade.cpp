#include "kestrelon/trader/trade.h"

#include <algorithm>
#include <chrono>

#include "kestrelon/runtime/flags.h"
#include "kestrelon/trader/trade_fold.h"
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

std::expected<void, GeneralError> add_to(Leg& leg, const Decimal& quantity, const Decimal& price) {
    auto held = leg.price.checked_mul(leg.quantity);
    auto added = price.checked_mul(quantity);
    if (!held) return std::unexpected(failure(held.error()));
    if (!added) return std::unexpected(failure(added.error()));
    auto notional = held->checked_add(*added);
    auto total = leg.quantity.checked_add(quantity);
    if (!notional) return std::unexpected(failure(notional.error()));
    if (!total) return std::unexpected(failure(total.error()));
    if (!total->is_zero()) {
        auto average = notional->checked_div(*total);
        if (!average) return std::unexpected(failure(average.error()));
        leg.price = *average;
    }
    leg.quantity = *total;
    return {};
}

Trade zero_record(OrderSide side, UtcTime now) { return Trade{0.0, side, 0.0, now, TradeType::Open}; }

Trade to_record(const Leg& leg, OrderSide side, UtcTime time) {
    return Trade{leg.quantity.to_f64(), side, leg.price.to_f64(), time, TradeType::Open};
}

}  // namespace fold

namespace {

using fold::add_to;
using fold::Leg;
using fold::to_record;
using fold::zero_record;
GeneralError decimal_failure(zq_core::utils::DecimalError error) { return fold::failure(error); }
std::expected<zq_core::utils::Decimal, GeneralError> dec(double value) { return fold::decimal(value); }

}  // namespace

std::expected<std::optional<std::vector<Trade>>, GeneralError> condense_trades(std::vector<Trade> trades) {
    if (trades.empty()) return std::optional<std::vector<Trade>>{};
    const bool hedge = runtime::hedge_mode();
    const UtcTime now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());

    if (trades.size() == 1) {
        if (!hedge) return std::optional(std::move(trades));
        const Trade only = trades.front();
        if (only.side == OrderSide::Buy) return std::optional(std::vector<Trade>{only, zero_record(OrderSide::Sell, now)});
        return std::optional(std::vector<Trade>{zero_record(OrderSide::Buy, now), only});
    }

    std::stable_sort(trades.begin(), trades.end(),
                     [](const Trade& a, const Trade& b) { return a.entry_time < b.entry_time; });

    if (!hedge) {
        Leg net;
        OrderSide side = OrderSide::Buy;
        UtcTime time = now;
        for (const Trade& trade : trades) {
            auto quantity = dec(trade.quantity);
            if (!quantity) return std::unexpected(quantity.error());
            auto price = dec(trade.entry_price);
            if (!price) return std::unexpected(price.error());
            if (trade.side == side) {
                if (auto added = add_to(net, *quantity, *price); !added) return std::unexpected(added.error());
            } else {
                auto rest = net.quantity.checked_sub(*quantity);
                if (!rest) return std::unexpected(decimal_failure(rest.error()));
                if (rest->is_sign_negative() && !rest->is_zero()) {
                    // The position flipped to the trade's side at the trade's price.
                    net.quantity = -*rest;
                    side = trade.side;
                    net.price = *price;
                } else {
                    net.quantity = *rest;
                }
            }
            time = trade.entry_time;
        }
        return std::optional(std::vector<Trade>{to_record(net, side, time)});
    }

    Leg long_leg;
    Leg short_leg;
    for (const Trade& trade : trades) {
        auto quantity = dec(trade.quantity);
        if (!quantity) return std::unexpected(quantity.error());
        auto price = dec(trade.entry_price);
        if (!price) return std::unexpected(price.error());
        const bool buy = trade.side == OrderSide::Buy;
        if (trade.trade_type == TradeType::Open) {
            if (auto added = add_to(buy ? long_leg : short_leg, *quantity, *price); !added) {
                return std::unexpected(added.error());
            }
        } else {
            // A Buy close reduces the short leg, a Sell close the long leg; the average price stays.
            Leg& closed = buy ? short_leg : long_leg;
            auto rest = closed.quantity.checked_sub(*quantity);
            if (!rest) return std::unexpected(decimal_failure(rest.error()));
            if (rest->is_sign_negative() && !rest->is_zero()) {
                closed = Leg{};  // closed beyond its size: the leg is flat; the excess opens nothing
            } else {
                closed.quantity = *rest;
            }
        }
    }
    return std::optional(std::vector<Trade>{to_record(long_leg, OrderSide::Buy, now),
                                            to_record(short_leg, OrderSide::Sell, now)});
}

double calculate_pnl(double entry_price, double entry_quantity, double exit_price, double exit_quantity,
                     double fee_rate, OrderSide side) {
    if (side == OrderSide::Buy) return exit_price * exit_quantity * (1.0 - fee_rate) - entry_price * entry_quantity;
    return entry_price * entry_quantity * (1.0 - fee_rate) - exit_price * exit_quantity;
}

Position fold::position_of(const std::optional<std::vector<Trade>>& condensed) {
    Position position;
    if (!condensed || condensed->empty()) return position;
    const auto& records = *condensed;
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

std::expected<Position, GeneralError> position_from_trades(const std::vector<Trade>& trades) {
    auto condensed = condense_trades(trades);
    if (!condensed) return std::unexpected(condensed.error());
    return fold::position_of(*condensed);
}

std::int64_t unix_millis(UtcTime time) {
    return std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
}

void MillisText::write(platform::json::Output& out, const UtcTime& time) {
    out.string(std::to_string(unix_millis(time)));
}

}  // namespace kestrelon::trader
