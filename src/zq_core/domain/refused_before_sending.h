#pragma once

// The mark of a request refused before anything of it was sent: nothing reached the exchange, so the caller may
// correct it and send it again. A client marks such a refusal with `refused_before_sending`; whoever shows the
// error says that it was refused before sending instead of blaming the exchange.

#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::domain {

struct RefusedBeforeSending {};

// What a text about such a refusal begins with.
inline constexpr std::string_view refused_before_sending_prefix = "Refused before sending: ";

// The refusal, its message `reason` as it is.
inline GeneralError refused_before_sending(std::string reason) {
    return GeneralError::wrap(RefusedBeforeSending{}, std::move(reason));
}

// The same, of a refusal already worded as an error.
inline GeneralError refused_before_sending(const GeneralError& error) {
    return refused_before_sending(error.message());
}

// A pair the market lists no instrument of: "This currency pair is invalid: CurrencyPair { base: "XRP", ... }".
inline GeneralError refused_unlisted_pair(const CurrencyPair& pair) {
    return refused_before_sending("This currency pair is invalid: " + platform::text::debug(pair));
}

inline bool is_refused_before_sending(const GeneralError& error) {
    return error.get_if<RefusedBeforeSending>() != nullptr;
}

}  // namespace zq_core::domain
