#pragma once

// MEXC's error body {"code": <integer>, "msg": <text>} and its codes are Binance's, and so is the hook that judges
// every answer of a MEXC client (binance/error_handler.h): under a 2xx status a body with code 0 or 200 is no error; an
// error record is mapped by its code (-1003 and -1015 to a rate limit, ..., each with its message and code); a non-2xx
// body that is no error record is `Unknown` "status <N>, content: " with the body cut at 1500 characters.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ri_vevizidav/binance/error_handler.h"

namespace ri_vevizidav::mexc {

using binance::Error;
using binance::ErrorHook;
using binance::ExchangeErrorHandler;

// The hook's judgement of one answer to a MEXC request.
std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content);

}  // namespace ri_vevizidav::mexc
