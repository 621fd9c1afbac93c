#pragma once

// Gate.io option contract names from an order's pair (the underlying) and extra parameters: base, "_", quote, then
// the expiry day (UTC, "%Y%m%d"), the strike and C or P, each after a "-" (BTC_USDT-20240329-70000-C), from
// "option_delivery_date" (milliseconds since the epoch), "option_price" (the strike as Gate.io writes it, kept as
// given: "70000" and "70000.0" name different contracts) and "option_type" (c, call, p or put in any letter case).
// An option type of any other text leaves the type part empty, so the name finds no contract and a typo never trades
// the opposite option. Without any of the three, a pair whose quote holds the rest of the name, as an option's
// position carries it (BTC/USDT-20211216-5000-P), names that contract (zq_core/domain/option_name.h).

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::gateio::models::option {

// The name; fails with "Invalid option_delivery_date: <value in debug form>" for a delivery date that is not a whole
// number of milliseconds within the range of dates, and is refused before sending for a pair that names no option,
// alone or with a part missing (zq_core::domain::check_one_option).
std::expected<std::string, zq_core::domain::GeneralError> option_contract_name(
    const zq_core::domain::CurrencyPair& pair, const std::optional<zq_core::domain::ExtraParams>& extra_params);

}  // namespace ri_vevizidav::gateio::models::option
