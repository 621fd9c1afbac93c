#pragma once

// The figures of the records the exchanges tell, held to what reading a number means: a "NaN", an "inf", a "-inf", a
// "1e400" or a "-1e400" the venue sends where it sends a number is no figure. One rule for every road a record comes
// by (each stream's push, each REST list), one test for it (unreadable_figure of a value: a finite number passes,
// and anything else, of either sign, is named): the readers of orders and executions set such a record aside as one
// that does not read, holding every figure of the venue's record to it as well as those of the unified one; the
// reader of positions refuses a position whose size is not a finite number and reads its other figures that are not
// finite numbers as absent (zero, or none), as any other figure that does not read.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/json/record.h"

#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/unified_account.h"

namespace zq_core::domain {

// Why `value`, the record's figure called `name`, is no figure: "its quantity is not a number (NaN)", "its price is
// not a finite number (inf)"; none for a finite number.
std::optional<std::string> unreadable_figure(std::string_view name, double value);

// The first of the record's figures that is not a finite number, said as unreadable_figure says it; none when every
// figure it holds is one. An order update's quantity, filled and remaining quantities, price, filled value and a stop's
// trigger price; a fill's price, quantity and value and what it tells of its order; a listed order's price, quantity,
// trigger price and what it has filled.
std::optional<std::string> unreadable_figure(const UnifiedOrderUpdate& update);
std::optional<std::string> unreadable_figure(const UnifiedFill& fill);
std::optional<std::string> unreadable_figure(const UnifiedGetOrder& order);

// The first figure of a venue's record that is not a finite number, named by its key ("its avgPrice is not a finite
// number (-inf)"); none when every figure it holds is one. Its figures: each floating-point member of the record, of
// its optional members, lists and variants, and of the records nested in it (named by both keys: "leg.price"). A
// record is held to it beside its unified record's figures, so that a conversion that picks among its figures (the
// average price where it is above zero, else the limit) cannot pass one over.
template <platform::json::DescribedRecord Record>
std::optional<std::string> unreadable_venue_figure(const Record& record, const std::string& prefix = {});

// Moves the orders and fills of `activity` one of whose figures is not a finite number to its `unread` records,
// named by their order's exchange id and that reason.
void set_aside_unreadable(UnifiedOrderActivity& activity);

// "its size is not a number (NaN)" (or "... not a finite number (-inf)") for a size that is not a finite number;
// otherwise every other figure that is not a finite number, of either sign, made absent.
std::expected<void, GeneralError> readable_figures(UnifiedPosition& position);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class M>
std::optional<std::string> unreadable_member(const std::string& name, const M& member) {
    if constexpr (std::is_floating_point_v<M>) {
        return unreadable_figure(name, static_cast<double>(member));
    } else if constexpr (IsOptional<M>::value) {
        return member ? unreadable_member(name, *member) : std::nullopt;
    } else if constexpr (IsVector<M>::value) {
        for (const auto& element : member) {
            if (auto why = unreadable_member(name, element)) return why;
        }
        return std::nullopt;
    } else if constexpr (IsVariant<M>::value) {
        return std::visit([&](const auto& held) { return unreadable_member(name, held); }, member);
    } else if constexpr (platform::json::DescribedRecord<M>) {
        return unreadable_venue_figure(member, name + ".");
    } else {
        return std::nullopt;
    }
}

}  // namespace detail

template <platform::json::DescribedRecord Record>
std::optional<std::string> unreadable_venue_figure(const Record& record, const std::string& prefix) {
    std::optional<std::string> found;
    platform::json::for_each_read_member(record, [&](std::string_view key, const auto& member) {
        if (!found) found = detail::unreadable_member(prefix + std::string(key), member);
    });
    return found;
}

}  // namespace zq_core::domain
