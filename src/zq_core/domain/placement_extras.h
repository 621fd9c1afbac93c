#pragma once

// The gate every placement passes: an order's extras go out in the venue's own fields, or the order is refused before
// anything is sent, naming the extra; an extra is never passed over. Each market client names the extras its
// placement sends in a table (`placement_extras()`), a row per field: the caller's key, the field of the venue's
// request it goes to, the orders that carry it and how the venue writes it. The unified client lets an order through
// only when its market's table names each of its extras for that order; a placement that copies extras into its
// request does so from the same rows (`put_extras`), so that a row is what goes out.
//
//     enum class Form : std::uint8_t { Text, Flag };
//     inline constexpr PlacementExtraOf<Form> newex_extras[] = {
//         {"takeProfit", "tpPrice"},
//         {"takeProfitPrice", "tpPrice"},
//         {"postOnly", "post_only", CarriedBy::Plain, Form::Flag},
//     };
//
// A key may have several rows, one per field it fills (OKX's take-profit: its trigger and its order price).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace zq_core::domain {

// The orders an extra goes out with.
enum class CarriedBy : std::uint8_t {
    Every,  // every order
    Plain,  // orders without a trigger: a trigger order's request has no such field
    Stop,   // stop orders: a setting of the trigger, which a plain order has none of
};

// A venue whose fields all take the caller's text as it is.
enum class TextAsGiven : std::uint8_t { Text };

// One field of a placement that an extra fills.
template <class Form>
struct PlacementExtraOf {
    std::string_view key;    // as the caller gives it
    std::string_view field;  // where the venue's request carries it
    CarriedBy carried_by = CarriedBy::Every;
    Form form = {};  // how the venue writes it (its first enumerator: the caller's text as it is)
};

using PlacementExtra = PlacementExtraOf<TextAsGiven>;
template <class Form>
using PlacementExtrasOf = std::span<const PlacementExtraOf<Form>>;
using PlacementExtras = PlacementExtrasOf<TextAsGiven>;

// Whether an order of `type` carries what `carried_by` names.
bool carries(CarriedBy carried_by, const OrderType& type);

// The refusal, marked as made before sending, of an extra the venue's table names for no order ("BinanceLinear does
// not support takeProfit: the order is not placed without it") or for other orders only (`on`: "BinanceLinear does
// not support workingType on a Limit order: the order is not placed without it").
GeneralError refused_extra(Exchange exchange, std::string_view key, const OrderType* on = nullptr);

// The keys of the request's extras in ascending order: the first refused is always the same.
std::vector<std::string_view> extra_keys(const OrderRequest& request);

// The gate: every extra of `request` named in `table` for its order type, else the refusal of the first that is not.
template <class Form>
std::expected<void, GeneralError> admit_extras(const OrderRequest& request, Exchange exchange,
                                               PlacementExtrasOf<Form> table) {
    for (const std::string_view key : extra_keys(request)) {
        bool named = false;
        bool carried = false;
        for (const auto& row : table) {
            if (row.key != key) continue;
            named = true;
            carried = carried || carries(row.carried_by, request.order_type);
        }
        if (!carried) return std::unexpected(refused_extra(exchange, key, named ? &request.order_type : nullptr));
    }
    return {};
}

// Calls `put(row, value)` for each row of `table`, in the table's order, whose key the request's extras hold and whose
// orders include the request's; the first failure `put` returns (a value that does not read) ends it with that.
template <class Form, class Put>
std::expected<void, GeneralError> put_extras(const OrderRequest& request, PlacementExtrasOf<Form> table, Put put) {
    if (!request.extra_params) return {};
    for (const auto& row : table) {
        const auto found = request.extra_params->find(std::string(row.key));
        if (found == request.extra_params->end() || !carries(row.carried_by, request.order_type)) continue;
        if constexpr (std::is_void_v<decltype(put(row, found->second))>) {
            put(row, found->second);
        } else {
            if (auto done = put(row, found->second); !done) return std::unexpected(std::move(done.error()));
        }
    }
    return {};
}

}  // namespace zq_core::domain
