/*
 * Tests the figures of orders, fills, positions and balances for being finite, and settles what
 * becomes of a record that fails. The test of a single value words the reason; the overloads for
 * whole records run it over a list of named figures and give the first reason found. The functions
 * that change records build on these: an order or fill moves to the unread list, a position or
 * balance is refused for its main figures, and lesser figures are cleared in place.
 */
#include "zq_core/domain/record_figures.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/text/float.h"

namespace zq_core::domain {

namespace {

using Figure = std::pair<std::string_view, std::optional<double>>;

// The first of `figures` (an absent one is no figure) that is not a finite number.
std::optional<std::string> first_unreadable(std::initializer_list<Figure> figures) {
    // The order of the list decides which figure is named when several fail: an update with both
    // quantity and price NaN is reported for its quantity.
    for (const auto& [name, value] : figures) {
        if (!value) continue;
        if (auto why = unreadable_figure(name, *value)) return why;
    }
    return std::nullopt;
}

// A trigger price counts only on a stop. For any other type the field is passed over, so whatever
// it holds cannot condemn the order.
std::optional<double> trigger_of(const OrderType& type) {
    return type.is_stop() ? std::optional<double>(type.trigger_price) : std::nullopt;
}

}  // namespace

std::optional<std::string> unreadable_figure(std::string_view name, double value) {
    if (std::isfinite(value)) return std::nullopt;
    // The value is not finite here, so one that is not NaN is an infinity; float_display then
    // shows which sign it has.
    const char* what = std::isnan(value) ? " is not a number (" : " is not a finite number (";
    return "its " + std::string(name) + what + platform::text::float_display(value) + ")";
}

std::optional<std::string> detail::unreadable_text_figure(const std::string& name, std::string_view text) {
    // A text that yields no number gives none here, the same answer as a finite one: only a text
    // that reads as a number can be faulted.
    const auto value = utils::optional_float_text(text);
    return value ? unreadable_figure(name, *value) : std::nullopt;
}

std::optional<std::string> unreadable_figure(const UnifiedOrderUpdate& update) {
    return first_unreadable({{"quantity", update.size},
                             {"filled quantity", update.filled_size},
                             {"remaining quantity", update.remain_size},
                             {"price", update.price},
                             {"filled value", update.filled_value},
                             {"trigger price", trigger_of(update.order_type)}});
}

std::optional<std::string> unreadable_figure(const UnifiedFill& fill) {
    // The order type may itself be absent, so it is checked before trigger_of reads it; without
    // one there is no trigger price to test.
    return first_unreadable({{"quantity", fill.quantity},
                             {"price", fill.price},
                             {"value", fill.value},
                             {"order's quantity", fill.order_quantity},
                             {"order's price", fill.order_price},
                             {"quantity left", fill.leaves_quantity},
                             {"trigger price", fill.order_type ? trigger_of(*fill.order_type) : std::nullopt}});
}

std::optional<std::string> unreadable_figure(const UnifiedGetOrder& order) {
    return first_unreadable({{"quantity", order.quantity},
                             {"price", order.price},
                             {"filled quantity", order.filled_quantity},
                             {"filled value", order.filled_value},
                             {"average price", order.average_price},
                             {"trigger price", order.order_type ? trigger_of(*order.order_type) : std::nullopt}});
}

void set_aside_unreadable(UnifiedOrderActivity& activity) {
    const auto set_aside = [&](auto& records, auto order_of) {
        // The predicate also records what it removes. The id is taken while the record is still in
        // place, because `order` refers into it and erasing moves or destroys the elements.
        std::erase_if(records, [&](const auto& record) {
            const auto& order = order_of(record);
            auto why = unreadable_figure(order);
            if (!why) return false;
            activity.unread.push_back({order.exchange_order_id.value, std::move(*why)});
            return true;
        });
    };
    // A listed state wraps its order, while a fill carries the order's id itself; these accessors
    // let one routine serve both shapes.
    const auto listed = [](const UnifiedOrderState& state) -> const UnifiedGetOrder& { return state.order; };
    set_aside(activity.open, listed);
    set_aside(activity.changed, listed);
    set_aside(activity.fills, [](const UnifiedFill& fill) -> const UnifiedFill& { return fill; });
}

std::expected<void, GeneralError> readable_figures(UnifiedPosition& position) {
    // The size decides first, so a refusal leaves the other figures untouched.
    if (auto why = unreadable_figure("size", position.quantity)) return std::unexpected(GeneralError(std::move(*why)));
    for (double* figure : {&position.value, &position.entry_price, &position.unrealized_pnl,
                           &position.liquidation_price, &position.initial_margin, &position.leverage}) {
        // The name is left empty because the reason is dropped; only whether there is one matters.
        if (unreadable_figure({}, *figure)) *figure = 0.0;
    }
    if (position.cumulative_realized_pnl && unreadable_figure({}, *position.cumulative_realized_pnl)) {
        position.cumulative_realized_pnl.reset();
    }
    return {};
}

std::expected<void, GeneralError> readable_figures(UnifiedBalance& balance) {
    // Both balances are tested before any margin is cleared, and the wallet balance is named when
    // both fail.
    if (auto why = first_unreadable(
            {{"wallet balance", balance.wallet_balance}, {"available balance", balance.available_balance}})) {
        return std::unexpected(GeneralError(std::move(*why)));
    }
    for (std::optional<double>* figure :
         {&balance.initial_margin, &balance.margin_balance, &balance.maintenance_margin}) {
        if (*figure && unreadable_figure({}, **figure)) figure->reset();
    }
    return {};
}

std::expected<void, GeneralError> readable_balances(std::vector<UnifiedBalance>& balances) {
    for (UnifiedBalance& balance : balances) {
        // Stops at the first balance that fails, for example with "Unable to parse balances: coin
        // BTC: its wallet balance is not a number (NaN)". Balances before it may already have had
        // margins cleared, and those after it are not looked at.
        if (auto readable = readable_figures(balance); !readable) {
            return std::unexpected(
                GeneralError("Unable to parse balances: coin " + balance.coin + ": " + readable.error().message()));
        }
    }
    return {};
}

}  // namespace zq_core::domain
