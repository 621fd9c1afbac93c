#pragma once

// How long an exchange's rate limit lasts, by the exchange's own clock: from the time its answer says it was made
// to the reset instant it names, both read off the exchange's clock, so that a machine whose clock is ahead of the
// exchange's (or behind it) waits neither too little nor too long. Only an answer that tells no time of its own is
// measured from the machine's clock.
//
//     error.error_type = ExchangeErrorType::rate_limit(limit_reset_wait(reset_ms, body.time, now_utc()));

#include <cstdint>
#include <optional>

#include "platform/text/datetime.h"
#include "zq_core/domain/exchange_error.h"

namespace zq_core::client::rest {

// The wait from `answered_ms` (the answer's own time, milliseconds since the epoch on the exchange's clock; none
// when the answer tells none: `now` stands for it) to `reset_ms`; zero when the reset is not after it. None without
// a reset, or with a reset or answer time that is no instant in range (after the year 2262).
std::optional<domain::ExchangeErrorType::RetryAfter> limit_reset_wait(std::optional<std::uint64_t> reset_ms,
                                                                      std::optional<std::uint64_t> answered_ms,
                                                                      platform::text::UtcTime now);

}  // namespace zq_core::client::rest
