#pragma once

// The error handler of an exchange REST client: identifies the client in the request and response log
// lines, and judges every response (`map_error_response`): a few HTTP statuses by fixed rules, two of them
// for particular exchanges, and everything else by the client type's error-body hook.
//
// An error-body hook is a type with a static `handle`, bound at compile time:
//
//     struct BybitErrorHook {
//         static std::optional<ExchangeError> handle(const ErrorHandlerBase& handler, const RestResponse& r);
//     };
//     using BybitErrorHandler = ExchangeErrorHandler<BybitErrorHook>;
//
// The hook is asked about every response the status rules leave open, successful ones included; it answers
// no error for the bodies its exchange sends with a successful answer. Under a status with a rule (401, 429, 503,
// 504, and 403 or 418 for some exchanges: KuCoin's, Zoomex's and Bybit's 403, Binance's 418, rows of data in
// exchange_error_handler.cpp) the rule decides the type, and the hook is asked for the venue's refusal in a non-empty
// body: when it reads the venue's refusal (a code, or a refusal typed without one, of a venue without codes: Gate.io's
// label and message), the error carries that code and the venue's text (and a rate limit the wait the venue stated);
// otherwise the rule's own text (the start of the body, as `unsuccessful_status_error` shows it, or the rule's fixed
// text).
// A 4xx answer whose body the hook cannot read (its ParsingError) is a refusal all the same, the request was not
// carried out: `unsuccessful_status_error` of the answer.
//
// A hook may also tell the time an answer was made on the exchange's clock (a static `answer_time_ms(response)`,
// milliseconds since the epoch; none when the answer tells none): the handler's clock (exchange_clock.h) is then
// measured from every answer.
//
// A handler may carry its market's refusal codes (refusal_codes.h), for a hook shared by markets whose venues
// document codes of their own (Binance's hook, on MEXC's markets); a hook reads them, or its own table when none.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/debug.h"
#include "platform/text/uuid.h"
#include "zq_core/client/rest/exchange_clock.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"

namespace zq_core::client::rest {

class ErrorHandlerBase;

using ErrorBodyHookFn = std::optional<domain::ExchangeError> (*)(const ErrorHandlerBase&, const RestResponse&);
using AnswerTimeFn = std::optional<std::uint64_t> (*)(const RestResponse&);

template <class H>
concept ErrorBodyHook = requires(const ErrorHandlerBase& handler, const RestResponse& response) {
    { H::handle(handler, response) } -> std::convertible_to<std::optional<domain::ExchangeError>>;
};

// Per-call marks for responses or request bodies that carry a secret (listen keys, connection tokens):
// their text is replaced by a marker in every log line of the call.
struct Redaction {
    bool request_body = false;
    bool response_content = false;
};

// The logging and judging shared by every client type; the hook is the only per-type part.
class ErrorHandlerBase {
public:
    ErrorHandlerBase(bool allow_empty_body, std::string exchange_account_id, domain::Exchange exchange,
                     ErrorBodyHookFn hook, const RefusalCodes* refusal_codes = nullptr,
                     AnswerTimeFn answer_time = nullptr)
        : exchange_account_id_(std::move(exchange_account_id)),
          exchange_(exchange),
          allow_empty_body_(allow_empty_body),
          hook_(hook),
          refusal_codes_(refusal_codes),
          answer_time_(answer_time),
          clock_(std::make_shared<ExchangeClock>(exchange_account_id_)) {}

    const std::string& exchange_account_id() const { return exchange_account_id_; }
    domain::Exchange exchange() const { return exchange_; }
    bool allow_empty_body() const { return allow_empty_body_; }
    // The market's own refusal codes; none: the hook's table.
    const RefusalCodes* refusal_codes() const { return refusal_codes_; }

    // No error, or the error the response stands for (logged here with the request id and description; a refusal
    // for the rate limit at DEBUG where the caller asks again and says so: `rate_limit_said`; every refusal at DEBUG
    // where the caller says each: `refusals_said`).
    std::optional<domain::ExchangeError> map_error_response(const RestResponse& response, std::string_view description,
                                                            const platform::text::Uuid& request_id,
                                                            Redaction redaction = {}, bool rate_limit_said = false,
                                                            bool refusals_said = false) const;

    // The exchange's clock as its answers told it (none told: it reads as this machine's).
    std::shared_ptr<const ExchangeClock> clock() const { return clock_; }
    // Measures the clock from `response`, where the hook tells the time it was made: its request left at `sent` and
    // it arrived at `received`, on this machine's clock.
    void observe_clock(const RestResponse& response, platform::text::UtcTime sent,
                       platform::text::UtcTime received) const;

    // The empty-body rule, then the client type's hook.
    std::optional<domain::ExchangeError> fallback(const RestResponse& response) const;

    // "REQUEST: [name] on account, with body: ..., uri: /path, request_id: ... at <start ns>" (INFO).
    void log_request(std::string_view name, const platform::text::Uuid& request_id, std::int64_t start_time_ns,
                     std::string_view body, std::string_view uri_path, Redaction redaction = {}) const;
    // "RESPONSE: [name] on account, <response>, | params <description>, request_id: ... at <now> took <n>ns".
    void log_response(std::string_view name, std::string_view description, const RestResponse& response,
                      const platform::text::Uuid& request_id, std::int64_t start_time_ns,
                      Redaction redaction = {}) const;

private:
    std::string exchange_account_id_;
    domain::Exchange exchange_;
    bool allow_empty_body_;
    ErrorBodyHookFn hook_;
    const RefusalCodes* refusal_codes_;
    AnswerTimeFn answer_time_;
    std::shared_ptr<ExchangeClock> clock_;
};

template <ErrorBodyHook Hook>
class ExchangeErrorHandler : public ErrorHandlerBase {
public:
    using hook_type = Hook;

    ExchangeErrorHandler(bool allow_empty_body, std::string exchange_account_id, domain::Exchange exchange,
                         const RefusalCodes* refusal_codes = nullptr)
        : ErrorHandlerBase(allow_empty_body, std::move(exchange_account_id), exchange, &invoke_hook, refusal_codes,
                           answer_time_of()) {}

private:
    static constexpr AnswerTimeFn answer_time_of() {
        if constexpr (requires(const RestResponse& response) {
                          { Hook::answer_time_ms(response) } -> std::convertible_to<std::optional<std::uint64_t>>;
                      }) {
            return [](const RestResponse& response) -> std::optional<std::uint64_t> {
                return Hook::answer_time_ms(response);
            };
        } else {
            return nullptr;
        }
    }
    static std::optional<domain::ExchangeError> invoke_hook(const ErrorHandlerBase& handler,
                                                            const RestResponse& response) {
        return Hook::handle(handler, response);
    }
};

// None for a 2xx answer; otherwise an Unknown error "status <N>, content: <the start of the content>", the content cut
// as platform::text::excerpt cuts and escaped (platform::text::escaped: no line break or control character of the
// answer reaches a log line): what an exchange's hook answers for a status it has no error body for, so that a
// refusal never passes as success.
std::optional<domain::ExchangeError> unsuccessful_status_error(std::uint16_t status, std::string_view content);

// A hook that never finds an error (for exchanges whose bodies carry no error report).
struct NoErrorBodyHook {
    static std::optional<domain::ExchangeError> handle(const ErrorHandlerBase&, const RestResponse&) {
        return std::nullopt;
    }
};

}  // namespace zq_core::client::rest

// The debug form shows nothing of the handler: "ExchangeErrorHandler".
template <std::derived_from<zq_core::client::rest::ErrorHandlerBase> H>
struct platform::text::Debug<H> {
    static void write(std::string& out, const H&) { out.append("ExchangeErrorHandler"); }
};
