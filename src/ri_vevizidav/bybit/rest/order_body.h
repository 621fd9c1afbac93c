#pragma once

// The order members every Bybit v5 market sends, typed and checked by the market's rules, and the checks of the
// caller's parameters that happen before anything is sent.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/json/free_value.h"
#include "ri_vevizidav/bybit/rest/market.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_id.h"

namespace ri_vevizidav::bybit::rest {

// "Unable to parse <key> value: " + the caller's text (in the market's form) + ", error: " + `reason`.
GeneralError unreadable_param(const Market& market, std::string_view key, std::string_view value,
                              std::string_view reason);
// The caller's text read as an unsigned 8-bit number ("+" allowed), else unreadable_param with the reader's
// description.
Result<std::uint8_t> read_u8_param(const Market& market, std::string_view key, std::string_view value);
// "limit": a number from 1 to 50.
Result<std::uint8_t> check_limit(const Market& market, std::string_view value);
// "openOnly": 0, 1 or 2.
Result<std::uint8_t> check_open_only(const Market& market, std::string_view value);

// The order quantity bounds and step of an instrument.
struct LotBounds {
    double min_order_qty = 0.0;
    double max_order_qty = 0.0;
    double qty_step = 0.0;  // 0: unknown, the minimum stands for it

    // The step a quantity is cut to: `qty_step`, or the minimum where it is unknown.
    double step() const { return qty_step > 0.0 ? qty_step : min_order_qty; }
};

// The bounds of `symbol` in a market's instrument table, none when it lists no such instrument.
template <class Table>
std::optional<LotBounds> lot_of(const Table& table, const std::string& symbol) {
    const auto found = table.find(symbol);
    if (found == table.end()) return std::nullopt;
    const auto& lot = found->second.lot_size_filter;
    return LotBounds{lot.min_order_qty, lot.max_order_qty, lot.qty_step};
}

// The quantity as sent: "This currency pair is invalid: <pair>" without an instrument, "The quantity is invalid:
// <qty>, quantity must be within: <min>, and: <max>" outside the bounds (both marked as refused before sending),
// else the quantity text (cut to a multiple of the quantity step where the market does so).
Result<std::string> checked_quantity(const Market& market, const std::optional<LotBounds>& lot,
                                     const zq_core::domain::CurrencyPair& pair, double quantity);

// The members of one placement, without "category": `symbol`, `qty`, the request's own and its extras of the market's
// table (market.h), each in its form (put_order_extras). With `referer`, the "Referer" extra is taken out into it
// (single orders send it as a header); without, it is an ordinary member (batch entries).
Result<platform::json::Value::Object> order_item(const Market& market, const zq_core::domain::OrderRequest& request,
                                                 std::string symbol, std::string qty,
                                                 std::optional<std::string>* referer);

// The request's extras of the market's table into `body`, each under its row's member in the row's form
// (order_extras.h): the small numbers ("triggerDirection" 1 or 2, "isLeverage" 0 or 1, "positionIdx" 0 to 2) as
// numbers, the flags as booleans, the prices as number texts, "tpslMode" in Bybit's spelling ("Full", "Partial",
// whatever the case given), the borrowing as "isLeverage"; a part of an option's name not at all; any other as text.
// With `referer`, the broker code is taken out into it (a single order's header); without, it is a member. A value
// that does not read fails with "Unable to parse <key> value: ...".
Result<void> put_order_extras(const Market& market, const zq_core::domain::OrderRequest& request,
                              platform::json::Value::Object& body, std::optional<std::string>* referer);

// The most characters Bybit takes in a client order id ("orderLinkId").
inline constexpr std::size_t max_client_order_id_length = 36;

// "orderLinkId" of the request's client order id, if it has one: "The client order id is invalid: <id> has <n>
// characters, Bybit takes at most 36" (refused before sending) for a longer one.
Result<void> put_client_order_id(platform::json::Value::Object& body, const zq_core::domain::OrderRequest& request);

// The members of one amendment, without "category": "symbol", "qty", the order's id and "price" (none for a price of
// 0: the order's price stays as it is).
platform::json::Value::Object amend_item(const zq_core::domain::ReplaceOrderRequest& request, std::string symbol,
                                         std::string qty);

// "orderId" for an exchange id, "orderLinkId" for a client id.
void put_order_id(platform::json::Value::Object& body, const zq_core::domain::OrderId& id);

// The members among `keys` that the extra parameters hold, copied as text.
void copy_params(platform::json::Value::Object& body, const std::optional<ExtraParams>& extra_params,
                 std::initializer_list<const char*> keys);

// The "Referer" extra parameter, as the header list of a single order.
HeaderParams referer_header(const std::optional<ExtraParams>& extra_params);
HeaderParams referer_header(const std::optional<std::string>& referer);

}  // namespace ri_vevizidav::bybit::rest
