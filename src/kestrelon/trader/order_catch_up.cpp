/*
 * Rebuilds the updates of an order whose stream was interrupted. catch_up picks a starting update,
 * from the trader's record or else from the exchange's state, and announces the order if no push
 * has reported it. It then replays the fills against running totals and closes with the state's
 * own status where that adds something. The last status, filled quantity and time emitted pass
 * from step to step, so the steps must run in this order. in_time_order then merges the lists of
 * several orders and relies on the times within each list never going backwards.
 */
#include "kestrelon/trader/order_catch_up.h"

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

// Empty when the double has no decimal form. Callers decide what that means: a quantity falls back
// to zero, a value stays unknown.
std::optional<Decimal> decimal_of(double value) {
    auto decimal = Decimal::from_f64(value);
    return decimal ? std::optional<Decimal>(*decimal) : std::nullopt;
}

// The update of an order the trader knew nothing of, from what the exchange tells of it: nothing filled yet.
UnifiedOrderUpdate from_state(const UnifiedOrderState& state, const CatchUpContext& context) {
    const zq_core::domain::UnifiedGetOrder& order = state.order;
    UnifiedOrderUpdate update;
    update.symbol = context.symbol;
    // Fields the exchange leaves out get defaults: a limit order, a buy, GTC, not reduce-only.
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
    return update;
}

// `base` having filled `filled` for `value` (none when not known), in `status`, priced as the stream prices it:
// `average` (else the value over the quantity, the quantity over the value for inverse contracts) once something
// filled, else `order_price`.
UnifiedOrderUpdate with_fills(UnifiedOrderUpdate base, const Decimal& filled, std::optional<Decimal> value,
                              OrderStatus status, double order_price, std::optional<double> average = std::nullopt) {
    base.status = status;
    base.filled_size = filled.to_f64();
    base.filled_value = value ? std::optional<double>(value->to_f64()) : std::nullopt;
    // Never negative: a size of 5 with 6 filled leaves 0 remaining.
    base.remain_size = base.filled_size < base.size ? decimal_difference(base.size, base.filled_size) : 0.0;
    // The price is derived only when no positive average was given, and the zero checks keep both
    // divisors usable, since inverse contracts divide by the value. For example, 2 filled for a
    // value of 100 gives 50 on a linear contract.
    if (!(average && *average > 0.0) && value && !filled.is_zero() && !value->is_zero()) {
        average = fill_price(base.filled_size, *value, zq_core::domain::is_inverse(base.exchange));
    }
    base.price = average && *average > 0.0 ? *average : order_price;
    return base;
}

// What the order has filled in all and for what value, as the exchange tells it; where it does not, what the known
// update and the fills add up to.
struct Totals {
    Decimal filled;
    std::optional<Decimal> value;
};

// A state that tells its filled quantity wins outright, and the fills are then not added, since
// that total already includes them. `reported` matters only without such a quantity: it decides
// whether the sum starts at the known filled size or at zero.
Totals totals_of(const OrderPicture& picture, const UnifiedOrderUpdate& base, bool reported) {
    if (picture.state && picture.state->order.filled_quantity) {
        const auto& order = picture.state->order;
        Totals totals{decimal_of(*order.filled_quantity).value_or(Decimal()), std::nullopt};
        // The stated value comes first, then one computed from a positive average price; with
        // neither, the value stays unknown.
        if (order.filled_value) {
            totals.value = decimal_of(*order.filled_value);
        } else if (order.average_price && *order.average_price > 0.0) {
            if (const auto average = decimal_of(*order.average_price)) {
                totals.value = fill_value(totals.filled, *average, zq_core::domain::is_inverse(base.exchange));
            }
        }
        return totals;
    }
    // No state to tell it: the known fills and the new ones.
    Totals totals{reported ? decimal_of(base.filled_size).value_or(Decimal()) : Decimal(), std::nullopt};
    for (const UnifiedFill& fill : picture.fills) {
        // A sum that cannot be formed leaves the total as it was.
        if (auto sum = totals.filled.checked_add(decimal_of(fill.quantity).value_or(Decimal()))) totals.filled = *sum;
    }
    return totals;
}

}  // namespace

std::vector<UnifiedOrderUpdate> catch_up(const OrderPicture& picture, const CatchUpContext& context) {
    if (!picture.state && picture.fills.empty()) return {};
    if (!picture.known && !picture.state) return {};  // an order known by its fills alone cannot be made an update
    const UnifiedOrderState* state = picture.state ? &*picture.state : nullptr;
    // The return above guarantees a state whenever nothing is known, so the dereference is valid.
    UnifiedOrderUpdate base = picture.known ? picture.known->last : from_state(*state, context);
    if (state) {
        if (!state->order.exchange_order_id.value.empty())
            base.exchange_order_id = state->order.exchange_order_id.value;
        if (!state->order.client_order_id.value.empty()) base.client_order_id = state->order.client_order_id.value;
        // Empty ids and a zero quantity from the exchange don't overwrite what the trader already
        // knows.
        if (state->order.quantity > 0.0) base.size = state->order.quantity;
    }
    const double order_price = state && state->order.price > 0.0 ? state->order.price : base.price;
    const bool reported = picture.known && picture.known->reported;

    std::vector<UnifiedOrderUpdate> out;
    // What has been told so far. An unreported order starts from zero filled and no status, even
    // when the trader has its own record of it.
    Decimal last_filled = reported ? decimal_of(base.filled_size).value_or(Decimal()) : Decimal();
    std::optional<OrderStatus> last_status;
    if (reported) last_status = base.status;
    UtcTime last_at = reported ? base.updated_time : UtcTime{};
    // Every update goes out through here, which keeps the progress current. A time earlier than
    // the previous update's is raised to it: a fill at 12:00:05 after an update at 12:00:07 is
    // stamped 12:00:07. Status and size are read before the update is moved away.
    const auto add = [&](UnifiedOrderUpdate update, UtcTime at) {
        at = std::max(at, last_at);
        update.updated_time = at;
        last_at = at;
        last_status = update.status;
        last_filled = decimal_of(update.filled_size).value_or(Decimal());
        out.push_back(std::move(update));
    };

    std::vector<UnifiedFill> fills = picture.fills;
    // The backward count below needs the latest fill last; the fill id settles equal times.
    std::ranges::sort(fills, [](const UnifiedFill& a, const UnifiedFill& b) {
        return std::tie(a.time, a.fill_id) < std::tie(b.time, b.fill_id);
    });

    if (!reported) {
        // Announced first, as its first push would have: the order as it was created.
        const bool untriggered = state && state->status == OrderStatus::Untriggered && fills.empty();
        UnifiedOrderUpdate created =
            with_fills(base, Decimal(), std::nullopt, untriggered ? OrderStatus::Untriggered : OrderStatus::Created,
                       order_price > 0.0 ? order_price : base.price);
        created.filled_value.reset();
        UtcTime at = context.now;
        // The best time at hand: the exchange's creation time, the earliest fill, the known order
        // time, and lastly now.
        if (state && state->created_time) {
            at = *state->created_time;
        } else if (!fills.empty()) {
            at = fills.front().time;
        } else if (picture.known) {
            at = picture.known->last.order_time;
        }
        add(std::move(created), at);
    }

    const Totals totals = totals_of(picture, base, reported);
    // What each fill leaves the order having filled, counted back from the totals: the last fill leaves the totals.
    std::vector<std::pair<Decimal, std::optional<Decimal>>> after(fills.size());
    // With a total of 10 and fills of 3, 2 and 1, the walk stores 10 for the last, 9 for the
    // middle and 7 for the first.
    Decimal filled = totals.filled;
    std::optional<Decimal> value = totals.value;
    for (std::size_t i = fills.size(); i-- > 0;) {
        after[i] = {filled, value};
        const auto quantity = decimal_of(fills[i].quantity).value_or(Decimal());
        filled = filled.checked_sub(quantity).value_or(Decimal());
        if (value && fills[i].value) {
            auto less = value->checked_sub(decimal_of(*fills[i].value).value_or(Decimal()));
            value = less ? std::optional<Decimal>(*less) : std::nullopt;
        } else {
            // One fill without a value makes the value unknown for all earlier fills, while later
            // ones keep theirs.
            value.reset();
        }
    }
    const std::optional<OrderStatus> final_status = state ? state->status : std::nullopt;
    const auto size = decimal_of(base.size);
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const auto& [filled_after, value_after] = after[i];
        // If 7 was already reported in that example, the first fill is skipped and the updates for
        // 9 and 10 go out.
        if (!(filled_after > last_filled)) continue;  // counted already
        // Needs the exchange's Filled status as well as the full size, so without a state each
        // fill is told as PartiallyFilled.
        const bool fills_it = final_status == OrderStatus::Filled && size && !(filled_after < *size);
        add(with_fills(base, filled_after, value_after, fills_it ? OrderStatus::Filled : OrderStatus::PartiallyFilled,
                       order_price),
            fills[i].time);
    }

    if (final_status) {
        const bool says_more = *final_status != last_status || totals.filled != last_filled;
        // A state with less filled than already told is dropped along with its status, so the
        // filled quantity never falls. A cancellation at the same quantity still goes out, because
        // its status differs.
        if (says_more && !(totals.filled < last_filled)) {
            const auto average = state->order.average_price;
            UtcTime at = state->updated_time.value_or(fills.empty() ? context.now : fills.back().time);
            add(with_fills(base, totals.filled, totals.value, *final_status, order_price, average), at);
        }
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
    // At equal times the order whose first update is earlier goes first, then list position. The
    // step comes last and keeps one order's simultaneous updates in sequence.
    std::ranges::sort(places, [](const Placed& a, const Placed& b) {
        return std::tie(a.at, a.order_first, a.order, a.step) < std::tie(b.at, b.order_first, b.order, b.step);
    });
    std::vector<UnifiedOrderUpdate> out;
    out.reserve(places.size());
    // Each place names a different update, so none is moved from twice.
    for (const Placed& place : places) out.push_back(std::move(per_order[place.order][place.step]));
    return out;
}

}  // namespace kestrelon::trader
