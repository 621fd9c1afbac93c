#include "zq_core/client/rest/exchange_error_handler.h"

#include "platform/log/log.h"
#include "zq_core/domain/exchanges/binance.h"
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

bool logged_at_error(ExchangeErrorKind kind) {
    switch (kind) {
        case ExchangeErrorKind::RateLimit:
        case ExchangeErrorKind::InsufficientFunds:
        case ExchangeErrorKind::InvalidOrder:
        case ExchangeErrorKind::Authentication: return true;
        default: return false;
    }
}

// The venue's own refusal in a body under a status with a rule of its own: the hook's error, when it read a code.
std::optional<ExchangeError> body_refusal(const ErrorHandlerBase& handler, const RestResponse& response) {
    if (response.content.empty()) return std::nullopt;
    std::optional<ExchangeError> error = handler.fallback(response);
    if (!error || !error->code) return std::nullopt;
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

// The answer of the status rules: decided (an error), or left to the fallback step.
std::optional<ExchangeError> status_rule(const ErrorHandlerBase& handler, const RestResponse& response,
                                         Redaction redaction) {
    const Exchange exchange = handler.exchange();
    const std::string body_text = platform::text::excerpt(response.content);
    const auto decided = [&](ExchangeErrorType type, std::string_view own_text) {
        return with_refusal(ExchangeError::make(type, std::string{}, std::nullopt), own_text,
                            body_refusal(handler, response));
    };
    switch (response.status) {
        case 401: return decided(ExchangeErrorKind::Authentication, body_text);
        case 403:
            if (exchange == exchanges::KucoinSpot || exchange == exchanges::KucoinLinear ||
                exchange == exchanges::KucoinInverse) {
                return decided(ExchangeErrorType::rate_limit(std::nullopt),
                               "The request is forbidden or Access limit breached in kucoin.");
            }
            if (exchange == exchanges::ZoomexLinear || exchange == exchanges::ZoomexInverse) {
                return decided(ExchangeErrorType::rate_limit(std::chrono::seconds(1800)),
                               "Your IP has been either temporarily banned by Zoomex.");
            }
            return std::nullopt;
        case 418:
            if (exchange == exchanges::BinanceSpot || exchange == exchanges::BinanceLinear ||
                exchange == exchanges::BinanceInverse) {
                KN_LOG_ERROR(log_target, "Binance ip banned response {}", [&] {
                    std::string text;
                    write_response(text, response, redaction);
                    return text;
                }());
                return decided(ExchangeErrorType::rate_limit(std::nullopt), "IP banned by Binance");
            }
            return std::nullopt;
        case 429: return decided(ExchangeErrorType::rate_limit(std::nullopt), body_text);
        case 503:
        case 504: return decided(ExchangeErrorKind::ServiceUnavailable, body_text);
        default: return std::nullopt;
    }
}

bool status_has_rule(std::uint16_t status, Exchange exchange) {
    switch (status) {
        case 401:
        case 429:
        case 503:
        case 504: return true;
        case 403:
            return exchange == exchanges::KucoinSpot || exchange == exchanges::KucoinLinear ||
                   exchange == exchanges::KucoinInverse || exchange == exchanges::ZoomexLinear ||
                   exchange == exchanges::ZoomexInverse;
        case 418:
            return exchange == exchanges::BinanceSpot || exchange == exchanges::BinanceLinear ||
                   exchange == exchanges::BinanceInverse;
        default: return false;
    }
}

}  // namespace

std::optional<ExchangeError> ErrorHandlerBase::fallback(const RestResponse& response) const {
    if (response.content.empty() && allow_empty_body_) return std::nullopt;
    return hook_(*this, response);
}

std::optional<ExchangeError> ErrorHandlerBase::map_error_response(const RestResponse& response,
                                                                  std::string_view description,
                                                                  const platform::text::Uuid& request_id,
                                                                  Redaction redaction) const {
    std::optional<ExchangeError> error =
        status_has_rule(response.status, exchange_) ? status_rule(*this, response, redaction) : fallback(response);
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

    if (logged_at_error(error->kind())) {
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
    message.append(displayed_content(content));
    return ExchangeError::make(ExchangeErrorKind::Unknown, std::move(message), std::nullopt);
}

}  // namespace zq_core::client::rest
