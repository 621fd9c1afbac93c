#pragma once

// OKX option instrument ids from an order's pair and extra parameters: base, quote, expiry day (UTC, "%y%m%d"),
// strike and C or P joined by "-" (BTC-USD-240628-60000-C), from "option_delivery_date" (milliseconds since the
// epoch), "option_price" (the strike as OKX writes it, kept as given) and "option_type" (c, call, p or put in any
// letter case). An option type of any other text leaves the type part empty, so the id names no instrument and a
// typo never trades the opposite option. Without any of the three, a pair whose quote holds the rest of the id, as
// an option's position carries it (BTC/USD-240628-60000-C), names that instrument (zq_core/domain/option_name.h).

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::okx::models {

// The id; fails with "Invalid delivery date timestamp: <text>" for a delivery date that is not a whole number of
// milliseconds within the range of dates, and is refused before sending for a pair that names no option, alone or
// with a part missing (zq_core::domain::check_one_option).
std::expected<std::string, zq_core::domain::GeneralError> option_instrument_id(
    const zq_core::domain::CurrencyPair& pair, const std::optional<zq_core::domain::ExtraParams>& extra_params);

}  // namespace ri_vevizidav::okx::models
