#pragma once

// The figures of the records the exchanges tell, held to what reading a number means: a "NaN", an "inf" or a "1e400"
// the venue sends where it sends a number is no figure. One rule for every road a record comes by (each stream's
// push, each REST list): the readers of orders and executions set such a record aside as one that does not read;
// the reader of positions refuses a position whose size is not a finite number and reads its other figures that are
// not numbers as absent (zero, or none), as any other figure that does not read.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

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

// Moves the orders and fills of `activity` one of whose figures is not a finite number to its `unread` records,
// named by their order's exchange id and that reason.
void set_aside_unreadable(UnifiedOrderActivity& activity);

// "its size is not a number (NaN)" (or "... not a finite number (inf)") for a size that is not a finite number;
// otherwise every NaN figure made absent.
std::expected<void, GeneralError> readable_figures(UnifiedPosition& position);

}  // namespace zq_core::domain
