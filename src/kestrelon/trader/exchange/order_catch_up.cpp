#include "kestrelon/trader/exchange/order_catch_up.h"

#include <algorithm>
#include <cstddef>
#include <tuple>
#include <utility>

#include "kestrelon/trader/common.h"
#include "zq_core/utils/decimal.h"

namespace kestrelon::trader {

namespace {

using zq_core::domain::OrderStatus;
using zq_core::domain::UnifiedFill;
using zq_core::domain::UnifiedOrderState;
using zq_core::domain::UnifiedOrderUpdate;
using zq_core::domain::UtcTime;
using zq_core::utils::Decimal;

std::optional<Decimal> decimal_of(double value) {
    auto decimal = Decimal::from_f64(value);
    return decimal ? std::optional<Decimal>(*decimal) : std::nullopt;
}

Decimal decimal_or_zero(double value) { return decimal_of(value).value_or(Decimal()); }

// The sum of two values, none when either is none or it overflows.
std::optional<Decimal> sum_of(const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
    if (!a || !b) return std::nullopt;
    auto sum = a->checked_add(*b);
    return sum ? std::optional<Decimal>(*sum) : std::nullopt;
}

// The update of an order the trader knew nothing of, from what the exchange tells of it: nothing filled yet.
UnifiedOrderUpdate from_state(const UnifiedOrderState& state, const CatchUpContext& context) {
    const zq_core::domain::UnifiedGetOrder& order = state.order;
    UnifiedOrderUpdate update;
    update.symbol = context.symbol;
    update.order_type = order.order_type.value_or(zq_core::domain::OrderType::limit());
    update.side = order.side.value_or(zq_core::domain::OrderSide::Buy);
    update.time_in_force = order.time_in_force.value_or(zq_core::domain::TimeInForce::GTC);
    update.exchange_order_id = order.exchange_order_id.value;
    update.client_order_id = order.client_order_id.value;
    update.order_time = state.created_time.value_or(context.now);
    update.updated_time = update.order_time;
    update.size = order.quantity;
    update.remain_size = order.quantity;
    update.price = order.price;
    update.status = OrderStatus::Created;
    update.exchange = context.exchange;
    update.is_reduce_only = order.is_reduce_only.value_or(false);
    update.is_hedge_mode = context.hedge_mode;
    update.exit_of = order.exit_of;
    return update;
}

// The same from what a fill tells of its order, for an order no list names yet: nothing filled yet.
UnifiedOrderUpdate from_fill(const UnifiedFill& fill, const CatchUpContext& context) {
    UnifiedOrderUpdate update;
    update.symbol = fill.symbol.value_or(context.symbol);
    update.order_type = fill.order_type.value_or(zq_core::domain::OrderType::limit());
    update.side = fill.side.value_or(zq_core::domain::OrderSide::Buy);
    update.exchange_order_id = fill.exchange_order_id.value;
    update.client_order_id = fill.client_order_id.value;
    update.order_time = fill.time;
    update.updated_time = fill.time;
    // Without the order's quantity, or with one its other figures contradict, at least what it filled with this fill
    // and what it left.
    const Decimal sum = decimal_or_zero(fill.quantity)
                            .checked_add(decimal_or_zero(fill.leaves_quantity.value_or(0.0)))
                            .value_or(decimal_or_zero(fill.quantity));
    const double at_least = sum.to_f64();
    update.size = fill.order_quantity && filled_after(fill) ? *fill.order_quantity
                                                            : std::max(fill.order_quantity.value_or(0.0), at_least);
    update.remain_size = update.size;
    update.price = fill.order_price.value_or(fill.price);
    update.status = OrderStatus::Created;
    update.exchange = context.exchange;
    update.is_hedge_mode = context.hedge_mode;
    // An exit's fill tells its kind, never its parent.
    if (fill.exit_kind) update.exit_of = zq_core::domain::ExchangeExit{*fill.exit_kind, {}};
    return update;
}

// `base` having filled `filled` for `value` (none when not known), in `status`, priced as the stream prices it:
// `average` (else the value over the quantity, the quantity over the value for inverse contracts) once something
// filled, else `order_price`.
UnifiedOrderUpdate with_fills(UnifiedOrderUpdate base, const Decimal& filled, const std::optional<Decimal>& value,
                              OrderStatus status, double order_price, std::optional<double> average = std::nullopt) {
    base.status = status;
    base.filled_size = filled.to_f64();
    base.filled_value = value ? std::optional<double>(value->to_f64()) : std::nullopt;
    // A filled spot market buy's size is what it filled: its estimate in the base coin gives way to it.
    if (status == OrderStatus::Filled && !filled.is_zero() && is_quote_sized(base)) base.size = base.filled_size;
    // A filled order has nothing left, whatever quantity it was amended to.
    base.remain_size = status != OrderStatus::Filled && base.filled_size < base.size
                           ? decimal_difference(base.size, base.filled_size)
                           : 0.0;
    if (!(average && *average > 0.0) && value && !filled.is_zero() && !value->is_zero()) {
        average = fill_price(base.filled_size, *value, zq_core::domain::is_inverse(base.exchange));
    }
    base.price = average && *average > 0.0 ? *average : order_price;
    base.fill_id.clear();
    base.fill_from_totals = false;
    base.base_coin_fee.reset();
    return base;
}

// The fee `fill` paid in the base coin of `order`'s spot market (the coin a spot buy bought); none for another fee.
std::optional<double> base_coin_fee(const UnifiedFill& fill, const UnifiedOrderUpdate& order) {
    if (!zq_core::domain::is_spot(order.exchange) || !fill.fee || !fill.fee_coin) return std::nullopt;
    if (*fill.fee_coin != order.symbol.base) return std::nullopt;
    return fill.fee;
}

// The value of one fill: its own figure, else its quantity at its price. An inverse fill's is its quantity over its
// price whenever it has one: the exchange rounds its figure in the coin (Bybit to 8 decimals, which would fill 1
// contract at 27,000 at 26,997.84).
std::optional<Decimal> value_of(const UnifiedFill& fill, bool inverse) {
    if (fill.value && !(inverse && fill.price > 0.0)) return decimal_of(*fill.value);
    const auto quantity = decimal_of(fill.quantity);
    const auto price = decimal_of(fill.price);
    if (!quantity || !price) return std::nullopt;
    return fill_value(*quantity, *price, inverse);
}

// The fills not delivered yet, oldest first (the lists give the newest first: equal times keep their listed order
// reversed), less those the trader's first read of the order counts and the oldest ones that what was delivered
// without an execution's id explains.
std::vector<UnifiedFill> undelivered(const OrderPicture& picture) {
    std::vector<UnifiedFill> fills(picture.fills.rbegin(), picture.fills.rend());
    std::ranges::stable_sort(fills, {}, &UnifiedFill::time);
    if (!picture.known) return fills;
    std::erase_if(fills, [&](const UnifiedFill& fill) {
        return picture.known->delivered(fill.fill_id) || (!picture.pushed && picture.known->counted_by_read(fill));
    });
    Decimal unnamed = decimal_or_zero(picture.known->unnamed);
    std::size_t explained = 0;
    for (; explained < fills.size(); ++explained) {
        const Decimal quantity = decimal_or_zero(fills[explained].quantity);
        if (unnamed.is_zero() || quantity > unnamed) break;
        unnamed = unnamed.checked_sub(quantity).value_or(Decimal());
    }
    fills.erase(fills.begin(), fills.begin() + static_cast<std::ptrdiff_t>(explained));
    return fills;
}

}  // namespace

CaughtUp catch_up(const OrderPicture& picture, const CatchUpContext& context, bool settle) {
    if (!picture.state && picture.fills.empty()) return {};
    const UnifiedOrderState* state = picture.state ? &*picture.state : nullptr;
    const std::vector<UnifiedFill> fills = undelivered(picture);
    UnifiedOrderUpdate base = picture.known ? picture.known->last
                              : state       ? from_state(*state, context)
                                            : from_fill(picture.fills.front(), context);
    if (state) {
        if (!state->order.exchange_order_id.value.empty())
            base.exchange_order_id = state->order.exchange_order_id.value;
        if (!state->order.client_order_id.value.empty()) base.client_order_id = state->order.client_order_id.value;
        if (state->order.quantity > 0.0) base.size = state->order.quantity;
        if (state->order.exit_of) base.exit_of = state->order.exit_of;
    } else if (!picture.known || !picture.known->reported) {
        const UnifiedOrderUpdate told = from_fill(picture.fills.front(), context);
        if (base.exchange_order_id.empty()) base.exchange_order_id = told.exchange_order_id;
        if (!(base.size > 0.0)) base.size = told.size;
    }
    const bool inverse = zq_core::domain::is_inverse(base.exchange);
    double order_price = base.price;
    if (state && state->order.price > 0.0) {
        order_price = state->order.price;
    } else if (!picture.fills.empty() && picture.fills.front().order_price) {
        order_price = *picture.fills.front().order_price;
    }
    const bool reported = picture.known && picture.known->reported;

    Decimal filled = reported ? decimal_or_zero(base.filled_size) : Decimal();
    std::optional<Decimal> value = reported ? filled_value_of(base) : std::optional<Decimal>(Decimal());
    Decimal explained = filled;
    for (const UnifiedFill& fill : fills)
        explained = explained.checked_add(decimal_or_zero(fill.quantity)).value_or(explained);
    std::optional<Decimal> total =
        state && state->order.filled_quantity ? decimal_of(*state->order.filled_quantity) : std::nullopt;
    // A filled order without its figure has filled its quantity.
    if (!total && state && state->status == OrderStatus::Filled) total = decimal_of(base.size);
    const bool disagrees = !state || (total && *total > explained);
    if (disagrees && !settle) return {{}, true};

    CaughtUp out{{}, disagrees};
    std::optional<OrderStatus> last_status;
    if (reported) last_status = base.status;
    UtcTime last_at = reported ? base.updated_time : UtcTime{};
    const auto add = [&](UnifiedOrderUpdate update, UtcTime at) {
        at = std::max(at, last_at);
        update.updated_time = at;
        last_at = at;
        last_status = update.status;
        out.updates.push_back(std::move(update));
    };

    if (!reported) {
        // Announced first, as its first push would have: the order as it was created.
        const bool untriggered = state && state->status == OrderStatus::Untriggered && fills.empty();
        UnifiedOrderUpdate created =
            with_fills(base, Decimal(), std::nullopt, untriggered ? OrderStatus::Untriggered : OrderStatus::Created,
                       order_price > 0.0 ? order_price : base.price);
        UtcTime at = context.now;
        if (state && state->created_time) {
            at = *state->created_time;
        } else if (!fills.empty()) {
            at = fills.front().time;
        } else if (picture.known) {
            at = picture.known->last.order_time;
        }
        add(std::move(created), at);
    }

    for (const UnifiedFill& fill : fills) {
        filled = filled.checked_add(decimal_or_zero(fill.quantity)).value_or(filled);
        value = sum_of(value, value_of(fill, inverse));
        // A spot market buy's size as the execution estimates it; any other order's is what its records tell.
        if (fill.order_quantity && *fill.order_quantity > 0.0 && is_quote_sized(base)) base.size = *fill.order_quantity;
        // Filled once its delivered executions add up to its quantity: an execution that left nothing is the
        // order's last, but one that became known earlier (a late push, a list that lags) is still to come.
        const auto size = decimal_of(base.size);
        const bool fills_it = size && !(filled < *size);
        OrderStatus status = fills_it ? OrderStatus::Filled : OrderStatus::PartiallyFilled;
        // An execution told after the order's end (one the trader's read had counted) keeps the status it ended in.
        if (reported && is_finished(base.status)) status = base.status;
        UnifiedOrderUpdate update = with_fills(base, filled, value, status, order_price);
        update.fill_id = fill.fill_id;
        update.base_coin_fee = base_coin_fee(fill, update);
        add(std::move(update), fill.time);
    }

    if (!state) return out;
    // The order's quantity now (an amendment after its executions).
    if (state->order.quantity > 0.0) base.size = state->order.quantity;
    const UtcTime at = state->updated_time.value_or(fills.empty() ? context.now : fills.back().time);
    if (total && *total > filled) {
        // What no execution explains: one fill known only from the order's figures, at the average of that part.
        std::optional<Decimal> total_value;
        if (state->order.filled_value) {
            total_value = decimal_of(*state->order.filled_value);
        } else if (state->order.average_price && *state->order.average_price > 0.0) {
            if (const auto average = decimal_of(*state->order.average_price)) {
                total_value = fill_value(*total, *average, inverse);
            }
        }
        UnifiedOrderUpdate rest =
            with_fills(base, *total, total_value, state->status.value_or(OrderStatus::PartiallyFilled), order_price,
                       state->order.average_price);
        rest.fill_from_totals = true;
        add(std::move(rest), at);
        return out;
    }
    // An answer that tells less than the executions is older than them: it takes nothing back, and its status is
    // of that time.
    if (total && *total < filled) return out;
    if (state->status && *state->status != last_status) {
        add(with_fills(base, filled, value, *state->status, order_price), at);
    }
    return out;
}

std::vector<UnifiedOrderUpdate> in_time_order(std::vector<std::vector<UnifiedOrderUpdate>> per_order) {
    struct Placed {
        UtcTime at;
        UtcTime order_first;
        std::size_t order;
        std::size_t step;
    };
    std::vector<Placed> places;
    for (std::size_t order = 0; order < per_order.size(); ++order) {
        const auto& steps = per_order[order];
        for (std::size_t step = 0; step < steps.size(); ++step) {
            places.push_back({steps[step].updated_time, steps.front().updated_time, order, step});
        }
    }
    std::ranges::sort(places, [](const Placed& a, const Placed& b) {
        return std::tie(a.at, a.order_first, a.order, a.step) < std::tie(b.at, b.order_first, b.order, b.step);
    });
    std::vector<UnifiedOrderUpdate> out;
    out.reserve(places.size());
    for (const Placed& place : places) out.push_back(std::move(per_order[place.order][place.step]));
    return out;
}

}  // namespace kestrelon::trader
