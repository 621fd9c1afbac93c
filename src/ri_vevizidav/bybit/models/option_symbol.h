#pragma once

// Bybit's option instrument names: underlying, delivery day, strike and C or P joined by "-"
// (BTC-29DEC23-40000-C). The delivery day is written without padding (BTC-5JAN24-40000-P), as Bybit names
// its instruments.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/datetime.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::bybit::models {

// "5JAN24", "29DEC23": day of month, English month abbreviation in capitals, two-digit year (UTC).
std::string option_delivery_date(platform::text::UtcTime delivery);

// The same from a text of milliseconds since the epoch; fails for a text that is not one.
std::expected<std::string, zq_core::domain::GeneralError> option_delivery_date(std::string_view millis_text);

// The instrument name of an order's option from the order's "option_price", "option_delivery_date" and
// "option_type" parameters: base, date, price and C/P joined by "-". A parameter that is missing or cannot be
// read leaves its part empty (a type other than call or put counts as a put; the clients refuse such orders
// before sending them).
std::string option_symbol_from_params(std::string_view base,
                                      const std::optional<zq_core::domain::ExtraParams>& extra_params);

// The option name of an order's parameters: date, price and C/P joined by "-" (30DEC22-20000-C). Fails before
// anything is sent for a delivery date that is not a millisecond count ("invalid option delivery date: ...") and
// for an "option_type" that is neither a call nor a put form ("invalid option type: ..."). A missing parameter
// leaves its part empty.
std::expected<std::string, zq_core::domain::GeneralError> checked_option_name(
    const std::optional<zq_core::domain::ExtraParams>& extra_params);

}  // namespace ri_vevizidav::bybit::models
