#include "zq_core/client/rest/exchange_error_handler.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <span>

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "zq_core/domain/exchanges/binance.h"
#include "zq_core/domain/exchanges/bybit.h"
#include "zq_core/domain/exchanges/kucoin.h"
#include "zq_core/domain/exchanges/zoomex.h"
#include "zq_core/utils/time.h"
#include "platform/text/excerpt.h"

namespace zq_core::client::rest {

namespace exchanges = zq_core::domain::exchanges;

namespace {

constexpr std::string_view log_target = "zq_core::client::rest::exchange_error_handler";

using domain::Exchange;
using domain::ExchangeError;
using domain::ExchangeErrorKind;
using domain::ExchangeErrorType;

void write_response(std::string& out, const RestResponse& response, Redaction redaction) {
    if (redaction.response_content) {
        write_display_redacted(out, response);
    } else {
        write_display(out, response);
    }
}

// The start of a body that states no refusal of the exchange's, as an error's text: cut as platform::text::excerpt cuts
// and escaped, so that no line break or control character of the answer reaches a log line.
std::string unread_body_text(std::string_view content) {
    return platform::text::escaped(platform::text::excerpt(content));
}

bool logged_at_error(ExchangeErrorKind kind) {
    switch (kind) {
        case ExchangeErrorKind::RateLimit:
        case ExchangeErrorKind::InsufficientFunds:
        case ExchangeErrorKind::InvalidOrder:
        case ExchangeErrorKind::Authentication: return true;
        default: return false;
    }
}

// The venue's own refusal in a body under a status with a rule of its own: the hook's error, when it read one: a code,
// or a refusal it typed without one (a venue without codes: Gate.io's label and text). An error of no kind without a
// code (the start of a body it did not read) and a ParsingError state nothing.
std::optional<ExchangeError> body_refusal(const ErrorHandlerBase& handler, const RestResponse& response) {
    if (response.content.empty()) return std::nullopt;
    std::optional<ExchangeError> error = handler.fallback(response);
    if (!error) return std::nullopt;
    if (error->code) return error;
    if (error->kind() == ExchangeErrorKind::Unknown || error->kind() == ExchangeErrorKind::ParsingError) {
        return std::nullopt;
    }
    return error;
}

// The status rule's error with the venue's code and text where the body states them; without them, the rule's own
// text. A rate limit keeps the rule's wait, or takes the one the venue stated.
ExchangeError with_refusal(ExchangeError rule, std::string_view own_text, std::optional<ExchangeError> refusal) {
    if (!refusal) {
        rule.message = std::string(own_text);
        return rule;
    }
    rule.message = std::move(refusal->message);
    rule.code = refusal->code;
    if (rule.kind() == ExchangeErrorKind::RateLimit && !rule.error_type.retry_after() &&
        refusal->error_type.retry_after()) {
        rule.error_type = refusal->error_type;
    }
    return rule;
}

// A status that some exchanges' answers give a meaning of their own: a ban or an IP rate limit. The rule types the
// answer for the exchanges it names; its text is the exchange's refusal where the body states one, else `text`, or
// the start of the body (unread_body_text) when the rule has none.
struct ExchangeStatusRule {
    std::uint16_t status;
    std::span<const Exchange> exchanges;
    ExchangeErrorType type;
    std::optional<std::string_view> text;
    bool logs_ban = false;  // the answer is logged whole at ERROR first ("Binance ip banned response ...")
};

constexpr Exchange kucoin_markets[] = {exchanges::KucoinSpot, exchanges::KucoinLinear, exchanges::KucoinInverse};
constexpr Exchange zoomex_markets[] = {exchanges::ZoomexLinear, exchanges::ZoomexInverse};
// Every Bybit market: the IP rate limit ("403 access too frequent", plain text or a page) is the whole API's.
constexpr Exchange bybit_markets[] = {exchanges::BybitSpot,      exchanges::BybitLinear,  exchanges::BybitOption,
                                      exchanges::BybitCopyTrade, exchanges::BybitInverse, exchanges::BybitSpotMargin};
// Every Binance market: an IP ban (418) is the whole API's.
constexpr Exchange binance_markets[] = {exchanges::BinanceSpot, exchanges::BinanceLinear, exchanges::BinanceInverse,
                                        exchanges::BinanceOption, exchanges::BinanceSpotMargin};

constexpr ExchangeStatusRule exchange_status_rules[] = {
    {403, kucoin_markets, ExchangeErrorType::rate_limit(std::nullopt),
     "The request is forbidden or Access limit breached in kucoin."},
    {403, zoomex_markets, ExchangeErrorType::rate_limit(std::chrono::seconds(1800)),
     "Your IP has been either temporarily banned by Zoomex."},
    {403, bybit_markets, ExchangeErrorType::rate_limit(std::nullopt), std::nullopt},
    {418, binance_markets, ExchangeErrorType::rate_limit(std::nullopt), "IP banned by Binance", true},
};

const ExchangeStatusRule* exchange_status_rule(std::uint16_t status, Exchange exchange) {
    for (const ExchangeStatusRule& rule : exchange_status_rules) {
        if (rule.status == status && std::ranges::find(rule.exchanges, exchange) != rule.exchanges.end()) return &rule;
    }
    return nullptr;
}

bool status_has_rule(std::uint16_t status, Exchange exchange) {
    switch (status) {
        case 401:
        case 429:
        case 503:
        case 504: return true;
        default: return exchange_status_rule(status, exchange) != nullptr;
    }
}

// The wait a rate-limit answer's "Retry-After" header names in whole seconds, on the markets whose venue documents it
// (Binance's 429 and 418), or none: an HTTP date or a text that does not read names none.
std::optional<ExchangeErrorType::RetryAfter> retry_after_header(const RestResponse& response, Exchange exchange) {
    if (std::ranges::find(binance_markets, exchange) == std::end(binance_markets)) return std::nullopt;
    const auto value = response.header.get("retry-after");
    if (!value || value->empty() || value->size() > 9 || value->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::stoll(std::string(*value)));
}

// The answer of the status rules, for a status that has one (status_has_rule). A rate limit whose wait neither the
// rule nor the body states takes the one of the answer's "Retry-After" header, where the venue names it there.
ExchangeError status_rule(const ErrorHandlerBase& handler, const RestResponse& response, Redaction redaction) {
    const std::string body_text = unread_body_text(response.content);
    const auto decided = [&](ExchangeErrorType type, std::string_view own_text) {
        auto error = with_refusal(ExchangeError::make(type, std::string{}, std::nullopt), own_text,
                                  body_refusal(handler, response));
        if (error.kind() == ExchangeErrorKind::RateLimit && !error.error_type.retry_after()) {
            if (const auto wait = retry_after_header(response, handler.exchange())) {
                error.error_type = ExchangeErrorType::rate_limit(wait);
            }
        }
        return error;
    };
    switch (response.status) {
        case 401: return decided(ExchangeErrorKind::Authentication, body_text);
        case 429: return decided(ExchangeErrorType::rate_limit(std::nullopt), body_text);
        case 503:
        case 504: return decided(ExchangeErrorKind::ServiceUnavailable, body_text);
        default: break;
    }
    const ExchangeStatusRule& rule = *exchange_status_rule(response.status, handler.exchange());
    if (rule.logs_ban) {
        KN_LOG_ERROR(log_target, "Binance ip banned response {}", [&] {
            std::string text;
            write_response(text, response, redaction);
            return text;
        }());
    }
    return decided(rule.type, rule.text.value_or(body_text));
}

// A 4xx answer is the exchange's refusal: the request was not carried out, whether or not its body reads. A 5xx one
// whose body does not read (a gateway's page) is the exchange failing to serve it, which may pass: ServiceUnavailable,
// naming its status.
std::optional<ExchangeError> refusal_of_unread_body(const RestResponse& response, std::optional<ExchangeError> error) {
    if (!error || error->kind() != ExchangeErrorKind::ParsingError || response.status < 400) return error;
    auto refusal = unsuccessful_status_error(response.status, response.content);
    if (refusal && response.status >= 500) refusal->error_type = ExchangeErrorKind::ServiceUnavailable;
    return refusal;
}

}  // namespace

void ErrorHandlerBase::observe_clock(const RestResponse& response, platform::text::UtcTime sent,
                                     platform::text::UtcTime received) const {
    if (answer_time_ == nullptr) return;
    const std::optional<std::uint64_t> answered = answer_time_(response);
    // The latest instant the clock type holds, in milliseconds (year 2262).
    constexpr std::uint64_t latest = static_cast<std::uint64_t>(INT64_MAX / 1'000'000);
    if (!answered || *answered > latest) return;
    clock_->observe(sent, received,
                    platform::text::UtcTime{std::chrono::milliseconds(static_cast<std::int64_t>(*answered))});
}

std::optional<ExchangeError> ErrorHandlerBase::fallback(const RestResponse& response) const {
    if (response.content.empty() && allow_empty_body_) return std::nullopt;
    return hook_(*this, response);
}

std::optional<ExchangeError> ErrorHandlerBase::map_error_response(const RestResponse& response,
                                                                  std::string_view description,
                                                                  const platform::text::Uuid& request_id,
                                                                  Redaction redaction, bool rate_limit_said,
                                                                  bool refusals_said) const {
    std::optional<ExchangeError> error = status_has_rule(response.status, exchange_)
                                             ? std::optional<ExchangeError>(status_rule(*this, response, redaction))
                                             : refusal_of_unread_body(response, fallback(response));
    if (!error) return std::nullopt;

    // Response has an error {type:?}, on exchange_account_id {id}, request_id: {rid}: {error:?}, params: {desc}
    std::string text;
    text.reserve(error->message.size() + 512);
    text.append("Response has an error ");
    text.append(domain::exchange_error_type_debug(error->error_type));
    text.append(", on exchange_account_id ");
    text.append(exchange_account_id_);
    text.append(", request_id: ");
    request_id.write(text);
    text.append(": ");
    if (redaction.response_content) {
        // The message may be a copy of the secret-bearing body.
        ExchangeError shown = *error;
        shown.message = "[redacted]";
        text.append(shown.debug());
    } else {
        text.append(error->debug());
    }
    text.append(", params: ");
    text.append(description);

    std::string log_text;
    log_text.reserve(text.size() + response.content.size() + 128);
    log_text.append("Request_id: ");
    request_id.write(log_text);
    log_text.append(". Message: ");
    log_text.append(text);
    log_text.append(". Response: ");
    write_response(log_text, response, redaction);

    if (refusals_said || (rate_limit_said && error->kind() == ExchangeErrorKind::RateLimit)) {
        KN_LOG_DEBUG(log_target, "").field_display("log_msg", log_text);
    } else if (logged_at_error(error->kind())) {
        KN_LOG_ERROR(log_target, "").field_display("log_msg", log_text);
    } else {
        KN_LOG_WARN(log_target, "").field_display("log_msg", log_text);
    }
    return error;
}

void ErrorHandlerBase::log_request(std::string_view name, const platform::text::Uuid& request_id,
                                   std::int64_t start_time_ns, std::string_view body, std::string_view uri_path,
                                   Redaction redaction) const {
    const std::string_view shown_body = redaction.request_body && !body.empty() ? "[redacted]" : body;
    KN_LOG_INFO(log_target, "REQUEST: [{}] on {}, with body: {}, uri: {}, request_id: {} at {}", name,
                exchange_account_id_, shown_body, uri_path, request_id, start_time_ns);
}

void ErrorHandlerBase::log_response(std::string_view name, std::string_view description, const RestResponse& response,
                                    const platform::text::Uuid& request_id, std::int64_t start_time_ns,
                                    Redaction redaction) const {
    const std::int64_t now = utils::now_nanos();
    KN_LOG_INFO(
        log_target, "RESPONSE: [{}] on {}, {}, | params {}, request_id: {} at {} took {}ns", name, exchange_account_id_,
        [&] {
            std::string text;
            write_response(text, response, redaction);
            return text;
        }(),
        description, request_id, now, now - start_time_ns);
}

std::optional<ExchangeError> unsuccessful_status_error(std::uint16_t status, std::string_view content) {
    if (status >= 200 && status < 300) return std::nullopt;
    std::string message = "status " + std::to_string(status) + ", content: ";
    message.append(unread_body_text(content));
    return ExchangeError::make(ExchangeErrorKind::Unknown, std::move(message), std::nullopt);
}

}  // namespace zq_core::client::rest
