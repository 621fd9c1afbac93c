#pragma once

// The error body of a Bitmart request in the system's request form, {"code": <integer>, "msg": <text>}, and its
// codes are Binance's, and so is the hook that judges every answer of a Bitmart client (binance/error_handler.h):
// under a 2xx status a body with code 0 or 200 is no error, and a body without "msg" (Bitmart's own envelope
// {"code","message",...}) is none either; an error record is mapped by its code (-1003 and -1015 to a rate limit, ...,
// each with its message and code); a non-2xx body that is no error record is `Unknown` "status <N>, content: " with the
// start of the body, escaped (`unsuccessful_status_error`).
//
// Bitmart's own form {"code": <integer>, "message": <text>, ...} (its symbol and contract details, and a refusal
// it sends to the request form) is judged where it is read: code 1000 says the request was done, any other code
// is a refusal (`refusal`), typed by Bitmart's documented codes (`own_codes`).

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "ri_vevizidav/binance/error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/general_error.h"

namespace ri_vevizidav::bitmart {

using binance::Error;
using binance::ErrorHook;
using binance::ExchangeErrorHandler;

// The hook's judgement of one answer to a Bitmart request.
std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content);

// The code of Bitmart's own answers that says the request was done.
inline constexpr std::int64_t success_code = 1000;

// Bitmart's documented codes of its own form that have a type of their own: 30005 (signature error) and 30007
// (timestamp error) Authentication; every other code is Unknown.
extern const zq_core::client::rest::RefusalCodes own_codes;

// None for Bitmart's success code; any other code is Bitmart's refusal, of its type in `own_codes`, with its message
// and code.
std::optional<zq_core::domain::ExchangeError> refusal(std::int64_t code, std::string_view message);

// Whether a 2xx answer to cancelling all of a symbol's orders says they were cancelled: the cancelled orders (a
// list, empty when none was open), or a success code of the request form's {"code","msg"} (0, 200; the hook
// refused the others) or of Bitmart's own form (1000). Bitmart's own refusal fails as `refusal` says; any other
// answer, no JSON included, is a ParsingError "Unable to parse cancel all order: ..." (binance/rest/market.h).
std::expected<void, zq_core::domain::GeneralError> cancel_all_answered(const zq_core::client::rest::RestResponse& reply,
                                                                       zq_core::client::rest::ReasonCut cut);

}  // namespace ri_vevizidav::bitmart
