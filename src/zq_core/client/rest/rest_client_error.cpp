/*
 * Reads the one failure held, either a general error or a JSON error. Methods ask `exchange()`
 * first; when it is null the JSON error is the one held, so `serde()` is dereferenced without a
 * check.
 */
#include "zq_core/client/rest/rest_client_error.h"

#include "platform/json/debug.h"
#include "zq_core/domain/refused_before_sending.h"

namespace zq_core::client::rest {

std::string RestClientError::to_string() const {
    if (const auto* general = exchange()) {
        // Tested first, since such a refusal is also held as a general error and would otherwise
        // be worded as a failed call.
        if (domain::is_refused_before_sending(*general)) {
            return std::string(domain::refused_before_sending_prefix) + general->message();
        }
        return "An error occurred while calling the exchange's rest API: " + general->message();
    }
    return "An error occurred while parsing the response from the exchange's rest API: " + serde()->display();
}

bool RestClientError::may_have_been_sent() const {
    const auto* general = exchange();
    // Null for a JSON error, or for a general error in which no `ExchangeError` is found; both
    // answer false.
    const auto* failure = general != nullptr ? general->find<domain::ExchangeError>() : nullptr;
    return failure != nullptr && failure->kind() == domain::ExchangeErrorKind::MaybeSent;
}

std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>> RestClientError::rate_limited() const {
    const auto* general = exchange();
    const auto* failure = general != nullptr ? general->find<domain::ExchangeError>() : nullptr;
    // Callers must test the outer optional for the rate limit itself: one without a wait time, as
    // `coded_refusal` makes, gives a set outer optional holding an empty one.
    if (failure == nullptr || failure->kind() != domain::ExchangeErrorKind::RateLimit) return std::nullopt;
    return failure->error_type.retry_after();
}

std::string RestClientError::debug() const {
    std::string out;
    if (const auto* general = exchange()) {
        out.append("Exchange(");
        platform::text::write_debug(out, *general);
    } else {
        out.append("SerDe(");
        platform::text::write_debug(out, *serde());
    }
    out.push_back(')');
    return out;
}

domain::GeneralError RestClientError::source() const {
    if (const auto* general = exchange()) return *general;
    const platform::json::Error& error = *serde();
    return domain::GeneralError::wrap(error, error.display());
}

}  // namespace zq_core::client::rest
