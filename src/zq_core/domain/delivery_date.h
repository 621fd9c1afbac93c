#pragma once
// The delivery-date text of an option instrument in its exchange's own form, as symbols and instrument names
// carry it.

#include <expected>
#include <string>
#include <string_view>

#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::domain {

// The delivery date of an option from its millisecond timestamp text (optional sign, decimal digits):
// BinanceOption and OkxOption "240329", BybitOption " 5APR24"/"29MAR24" (day padded with a blank, upper case),
// GateIoOption "20240329". Any other exchange logs the warning "Only option need delivery date" and gives
// "NOTIMPLEMENTED". Fails for a text that is not a whole decimal number or a timestamp out of range.
std::expected<std::string, GeneralError> get_delivery_date(std::string_view millis_text, Exchange exchange);

}  // namespace zq_core::domain
