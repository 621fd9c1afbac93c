#pragma once

// The figures of the records the exchanges tell, held to what reading a number means: a "NaN", an "inf", a "-inf", a
// "1e400" or a "-1e400" the venue sends where it sends a number is no figure. One rule for every road a record comes
// by (each stream's push, each REST list), one test for it (unreadable_figure of a value: a finite number passes,
// and anything else, of either sign, is named): the readers of orders and executions set such a record aside as one
// that does not read, holding every figure of the venue's record to it as well as those of the unified one; the
// reader of positions refuses a position whose size is not a finite number and reads its other figures that are not
// finite numbers as absent (zero, or none), as any other figure that does not read; a balance whose wallet or
// available balance is not a finite number does not read (a REST list of balances fails naming its coin, a pushed one
// is set aside and said), and its margins that are not finite numbers read as none.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/json/record.h"
#include "platform/specialization.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_activity.h"
#include "zq_core/domain/order_update.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/utils/lenient_number.h"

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
// its optional members, lists and variants, and of the records nested in it (named by both keys: "leg.price"), and
// each text it keeps a figure in (a member read with zq_core::utils::FigureText, or another TextFigure codec): a text
// that reads as a number is held to it as that number ("-inf", "1e400"); an empty one, or one that is no number, is no
// figure. Any other text is no figure, whatever it reads as. A record is held to it beside its unified record's
// figures, so that a conversion that picks among its figures (the average price where it is above zero, else the limit)
// cannot pass one over.
template <platform::json::DescribedRecord Record>
std::optional<std::string> unreadable_venue_figure(const Record& record, const std::string& prefix = {});

// Moves the orders and fills of `activity` one of whose figures is not a finite number to its `unread` records,
// named by their order's exchange id and that reason.
void set_aside_unreadable(UnifiedOrderActivity& activity);

// "its size is not a number (NaN)" (or "... not a finite number (-inf)") for a size that is not a finite number;
// otherwise every other figure that is not a finite number, of either sign, made absent.
std::expected<void, GeneralError> readable_figures(UnifiedPosition& position);

// "its wallet balance is not a number (NaN)" (or "its available balance ...") for a balance whose wallet or available
// balance is not a finite number; otherwise its margins that are not finite numbers made none.
std::expected<void, GeneralError> readable_figures(UnifiedBalance& balance);

// The balances of an answer held to readable_figures: "Unable to parse balances: coin <coin>: <why>" for the first
// that does not read.
std::expected<void, GeneralError> readable_balances(std::vector<UnifiedBalance>& balances);

namespace detail {

// Why the text `text` of a figure is no finite number, where it reads as a number.
std::optional<std::string> unreadable_text_figure(const std::string& name, std::string_view text);

template <class M, class Codec = platform::json::NoCodec>
std::optional<std::string> unreadable_member(const std::string& name, const M& member, Codec = {}) {
    if constexpr (std::is_base_of_v<utils::TextFigure, Codec> && std::is_same_v<M, std::string>) {
        return unreadable_text_figure(name, member);
    } else if constexpr (std::is_floating_point_v<M>) {
        return unreadable_figure(name, static_cast<double>(member));
    } else if constexpr (platform::is_specialization_v<M, std::optional>) {
        // The member's codec reads what the optional holds.
        return member ? unreadable_member(name, *member, Codec{}) : std::nullopt;
    } else if constexpr (platform::is_specialization_v<M, std::vector>) {
        for (const auto& element : member) {
            if (auto why = unreadable_member(name, element)) return why;
        }
        return std::nullopt;
    } else if constexpr (platform::is_specialization_v<M, std::variant>) {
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
    platform::json::for_each_read_member(
        record, [&]<class Codec>(std::string_view key, const auto& member, std::type_identity<Codec>) {
            if (!found) found = detail::unreadable_member(prefix + std::string(key), member, Codec{});
        });
    return found;
}

}  // namespace zq_core::domain
