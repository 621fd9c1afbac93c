#pragma once

// Every venue's answers that say the order a request names is not there (never placed, or gone: a cancellation, an
// amendment or a lookup of an unknown order): OrderNotFound on every venue, whatever kind the venue's table gives
// the codes around them. One list per venue, named by the venue's refusal table (RefusalCodes::not_found), so that
// what "order not found" is on each venue is read here, and read alike. A code the venue answers other refusals
// with too carries the text of this one. Gate.io names its refusals by label, not by code: its not-found labels are
// here too. Venues whose documents give no such answer (KuCoin, Zoomex, GMEX, Paradigm, Bitmart's own form) have
// none.

#include <string_view>

#include "zq_core/client/rest/refusal_codes.h"

namespace zq_core::client::rest::order_not_found {

// 110001 "order not exists or too late to cancel" (derivatives), 170213 "Order does not exist." (spot).
inline constexpr NotFoundCode bybit[] = {{110001}, {170213}};

// 51400 "Order cancellation failed as the order has been filled, canceled or does not exist", 51503 the same of an
// amendment, 51603 "Order does not exist" (a query).
inline constexpr NotFoundCode okx[] = {{51400}, {51503}, {51603}};

// -2013 "Order does not exist."; -2011 is every refused cancel's code, "Unknown order sent." that of an unknown
// order; -1014.
inline constexpr NotFoundCode binance[] = {{-2013}, {-2011, "Unknown order sent."}, {-1014}};

// MEXC's own codes, read before Binance's: -2011 "Unknown order sent" (spot), 2040 "order not exist" (futures).
inline constexpr NotFoundCode mexc_spot[] = {{-2011}};
inline constexpr NotFoundCode mexc_futures[] = {{2040}};

// Gate.io's labels.
inline constexpr std::string_view gateio_labels[] = {"ORDER_NOT_FOUND"};

}  // namespace zq_core::client::rest::order_not_found
