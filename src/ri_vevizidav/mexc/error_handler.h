#pragma once

// MEXC's error body {"code": <integer>, "msg": <text>} is Binance's, and so is the hook that judges every answer of a
// MEXC client (binance/error_handler.h): under a 2xx status a body with code 0 or 200 is no error; an error record is
// mapped by its code, each with its message and code; a non-2xx body that is no error record is `Unknown` "status
// <N>, content: " with the start of the body, escaped (`unsuccessful_status_error`).
//
// MEXC documents codes of its own, per API: each market's row (rest/market.h) names its table, which the client's
// error handler carries to the shared hook. Binance's codes are read after MEXC's (-1003 and -1015 a rate limit, ...).

#include <cstdint>
#include <optional>
#include <string_view>

#include "ri_vevizidav/binance/error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"

namespace ri_vevizidav::mexc {

using binance::Error;
using binance::ErrorHook;
using binance::ExchangeErrorHandler;

// The spot API's documented codes that have a type of their own: 700002 (signature not valid) Authentication;
// 30002 (below the minimum transaction volume) InvalidOrder; -2011 ("Unknown order sent") OrderNotFound, as the
// futures API's 2040 ("order not exist") is (zq_core/client/rest/order_not_found.h).
extern const zq_core::client::rest::RefusalCodes spot_codes;

// The futures API's documented codes that have a type of their own (both futures markets): 602 (verify failed: the
// signature) Authentication; 2005 (balance insufficient) InsufficientFunds.
extern const zq_core::client::rest::RefusalCodes futures_codes;

// The hook's judgement of one answer to a request of the MEXC market whose codes are `codes`.
std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content,
                                                                  const zq_core::client::rest::RefusalCodes& codes);

}  // namespace ri_vevizidav::mexc
