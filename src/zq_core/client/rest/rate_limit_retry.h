#pragma once

// A request the exchange refused for a reason that may pass, sent again once it may have: its rate limit, after the
// wait the exchange names (its limit's reset), else after `first_wait`, doubling each time, never sooner than 50 ms
// nor later than 60 s; at most `retries` more times. With `passing_errors`, the exchange's own internal and timeout
// errors (ServiceUnavailable, Timeout: it failed to serve the request, and said so) are sent again the same way,
// after `first_wait` doubling. What the exchange answered last is returned, refused or not, so the caller tells a
// refusal that outlasted the tries (`rate_limit_of`, `passing_refusal_of` still name it). With `every_refusal`, any
// refusal of the exchange's is sent again on that schedule. Only a request that may be
// sent twice is given to it: a refusal carried nothing out, but an answer that did not come (MaybeSent) is never
// sent again here.
//
//     auto cancelled = co_await retry_rate_limited([&] { return rest.cancel_order(request); }, RateLimitRetry{},
//                                                  [&](const RateLimitWait& wait) { ...log wait_text(wait)... });
//
// `on_wait` is told of each wait as it begins: `(wait)`, or `(wait, error)` with the refusal itself, for a line that
// says what was refused.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/async/time.h"
#include "zq_core/client/rest/rest_client_error.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

struct RateLimitRetry {
    // The wait before the first try again when the exchange names none.
    std::chrono::nanoseconds first_wait = std::chrono::seconds(1);
    // How many more times a refused request is sent.
    int retries = 5;
    // Whether the exchange's own internal and timeout errors are sent again too.
    bool passing_errors = false;
    // Whether every refusal is sent again so (any error of the exchange's, a send that failed): a read, which carries
    // nothing out, whose caller cannot go on without its answer (a trader's recovery of what its stream missed).
    bool every_refusal = false;
};

inline constexpr std::chrono::milliseconds kShortestRateLimitWait{50};
inline constexpr std::chrono::seconds kLongestRateLimitWait{60};

// A wait before a refused request is sent again.
struct RateLimitWait {
    std::chrono::nanoseconds pause{};
    // How long the exchange said to wait (until its limit resets; zero or less once that has passed), or none when
    // it did not say: the pause is then the retry's own wait.
    std::optional<std::chrono::nanoseconds> named;
    int attempt = 1;           // the refused send's, from 1
    bool rate_limited = true;  // refused for the rate limit, not for an error of the exchange's own that may pass

    friend bool operator==(const RateLimitWait&, const RateLimitWait&) = default;
};

// What the line of a refused request says of the wait before it is sent again, after "sent again in ": the pause,
// then why it is that long. "200ms, at the limit's reset the exchange named", "50ms, the shortest wait (the reset
// the exchange named had passed)", "50ms, the shortest wait (the exchange named a reset 3ms away)", "1m, the longest
// wait (the exchange named a reset 5m away)", "1s (the exchange named no reset)"; after another refusal the pause
// alone ("2s").
std::string wait_text(const RateLimitWait& wait);

// Whether `error` is the exchange's refusal for its rate limit, and how long it said to wait (none inside: it did not
// say). A REST client's error, or a general error that carries one (a trader's) or the exchange's error itself.
inline std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>> rate_limit_of(const RestClientError& error) {
    return error.rate_limited();
}
inline std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>> rate_limit_of(
    const domain::GeneralError& error) {
    if (const auto* rest = error.find<RestClientError>()) return rest->rate_limited();
    const auto* exchange = error.find<domain::ExchangeError>();
    if (exchange == nullptr || exchange->kind() != domain::ExchangeErrorKind::RateLimit) return std::nullopt;
    return exchange->error_type.retry_after();
}

// The exchange's own error inside a REST client's error, or in a general error's chain (a trader's); none for another
// failure (one that did not read, say).
inline const domain::ExchangeError* exchange_error_in(const RestClientError& error) {
    const auto* general = error.exchange();
    return general != nullptr ? general->find<domain::ExchangeError>() : nullptr;
}
inline const domain::ExchangeError* exchange_error_in(const domain::GeneralError& error) {
    if (const auto* rest = error.find<RestClientError>()) return exchange_error_in(*rest);
    return error.find<domain::ExchangeError>();
}

// Whether `error` is the exchange's refusal for its rate limit, or one of its own errors of a kind `takes` takes, and
// how long the exchange said to wait (its rate limit's wait, none inside when it named none; none for any other).
template <class Error, class Takes>
std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>> refusal_taken(const Error& error, Takes takes) {
    if (auto limited = rate_limit_of(error)) return limited;
    const domain::ExchangeError* exchange = exchange_error_in(error);
    if (exchange == nullptr || !takes(exchange->kind())) return std::nullopt;
    return std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>>(std::in_place);
}

// Whether `error` is a refusal that may pass, and how long the exchange said to wait: its rate limit (the wait it
// named, none inside when it named none), or its own internal or timeout error (no wait named).
template <class Error>
std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>> passing_refusal_of(const Error& error) {
    return refusal_taken(error, [](domain::ExchangeErrorKind kind) {
        return kind == domain::ExchangeErrorKind::ServiceUnavailable || kind == domain::ExchangeErrorKind::Timeout;
    });
}

// Whether `error` is any refusal of the exchange's (its own error, a send that failed; not a request the client
// refused before sending, nor an answer that did not read or may have been carried out), and how long the exchange
// said to wait (a rate limit's reset; none inside for any other refusal).
template <class Error>
std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>> refusal_of(const Error& error) {
    return refusal_taken(error, [](domain::ExchangeErrorKind kind) {
        return kind != domain::ExchangeErrorKind::MaybeSent && kind != domain::ExchangeErrorKind::ParsingError;
    });
}

// The wait before a request refused with `error` on its `attempt`-th send (from 1) goes out again, `own` being the
// retry's own wait for that send (`first_wait`, doubled after each wait): the wait the exchange named, else `own`,
// within 50 ms and 60 s. None when `error` is no refusal that may pass under `retry`, or its tries are spent. What
// every request sent again waits, whoever waits it (retry_rate_limited below, or a caller that waits elsewhere).
template <class Error>
std::optional<RateLimitWait> retry_wait(const Error& error, const RateLimitRetry& retry, int attempt,
                                        std::chrono::nanoseconds own) {
    if (attempt > retry.retries) return std::nullopt;
    const auto passing = retry.every_refusal    ? refusal_of(error)
                         : retry.passing_errors ? passing_refusal_of(error)
                                                : rate_limit_of(error);
    if (!passing) return std::nullopt;
    const std::optional<std::chrono::nanoseconds> named = *passing;
    const std::chrono::nanoseconds pause =
        std::clamp<std::chrono::nanoseconds>(named.value_or(own), kShortestRateLimitWait, kLongestRateLimitWait);
    return RateLimitWait{pause, named, attempt, rate_limit_of(error).has_value()};
}

// `ask()` (an awaitable of a std::expected whose error `rate_limit_of` reads), sent again while the exchange refuses
// it for a reason that may pass (`retry`: its rate limit alone, or its internal and timeout errors too).
template <class Ask, class OnWait>
auto retry_rate_limited(Ask ask, RateLimitRetry retry, OnWait on_wait) -> decltype(ask()) {
    std::chrono::nanoseconds wait = retry.first_wait;
    for (int attempt = 1;; ++attempt) {
        auto asking = ask();
        auto answer = co_await std::move(asking);
        if (answer) co_return answer;
        const std::optional<RateLimitWait> told = retry_wait(answer.error(), retry, attempt, wait);
        if (!told) co_return answer;
        if constexpr (std::is_invocable_v<OnWait&, const RateLimitWait&, decltype(answer.error())>) {
            on_wait(*told, answer.error());
        } else {
            on_wait(*told);
        }
        co_await platform::async::sleep(told->pause);
        wait *= 2;
    }
}

}  // namespace zq_core::client::rest
