#pragma once

// The error every exchange operation reports: a classification, a message and the exchange's numeric code
// where it gave one. Its display form is "Type: <type> Message: <message> Code <Some(n)|None>".

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zq_core/domain/general_error.h"

namespace zq_core::domain {

enum class ExchangeErrorKind : std::uint8_t {
    Unknown = 0,
    Timeout = 1,
    Send = 2,
    RateLimit = 3,
    OrderNotFound = 4,
    OrderCompleted = 5,
    InsufficientFunds = 6,
    InvalidOrder = 7,
    Authentication = 8,
    ParsingError = 9,
    ServiceUnavailable = 10,
    UnviableParameter = 11,
    // A request that may not be repeated (an order) may have reached the exchange, and no answer tells what became
    // of it: the caller asks the exchange (the order's client id) instead of sending it again.
    MaybeSent = 12,
};

std::string_view exchange_error_kind_name(ExchangeErrorKind kind);

// The classification; `RateLimit` may carry how long to wait before retrying.
class ExchangeErrorType {
public:
    using RetryAfter = std::chrono::nanoseconds;

    constexpr ExchangeErrorType(ExchangeErrorKind kind = ExchangeErrorKind::Unknown) : kind_(kind) {}  // NOLINT
    static constexpr ExchangeErrorType rate_limit(std::optional<RetryAfter> retry_after) {
        ExchangeErrorType out(ExchangeErrorKind::RateLimit);
        out.retry_after_ = retry_after;
        return out;
    }

    constexpr ExchangeErrorKind kind() const { return kind_; }
    // Set only for RateLimit, and only when the exchange said how long to wait.
    constexpr const std::optional<RetryAfter>& retry_after() const { return retry_after_; }

    friend constexpr bool operator==(const ExchangeErrorType&, const ExchangeErrorType&) = default;

private:
    ExchangeErrorKind kind_;
    std::optional<RetryAfter> retry_after_;
};

// "RateLimit(Some(1.5s))", "RateLimit(None)", "InvalidOrder".
std::string exchange_error_type_debug(const ExchangeErrorType& type);

struct ExchangeError {
    ExchangeErrorType error_type;
    std::string message;
    std::optional<std::int64_t> code;

    static ExchangeError make(ExchangeErrorType type, std::string message, std::optional<std::int64_t> code) {
        return ExchangeError{type, std::move(message), code};
    }
    static ExchangeError authentication(std::string message) {
        return ExchangeError{ExchangeErrorKind::Authentication, std::move(message), std::nullopt};
    }
    // A request that could not be sent; the message is the transport error's display text.
    static ExchangeError send_error(std::string transport_error_text) {
        return ExchangeError{ExchangeErrorKind::Send, std::move(transport_error_text), std::nullopt};
    }
    static ExchangeError send_error(const GeneralError& error) { return send_error(error.to_string()); }
    static ExchangeError parsing_error(std::string message) {
        return ExchangeError{ExchangeErrorKind::ParsingError, std::move(message), std::nullopt};
    }
    static ExchangeError timeout(std::string message) {
        return ExchangeError{ExchangeErrorKind::Timeout, std::move(message), std::nullopt};
    }
    static ExchangeError maybe_sent(std::string message) {
        return ExchangeError{ExchangeErrorKind::MaybeSent, std::move(message), std::nullopt};
    }
    static ExchangeError rate_limit(std::optional<ExchangeErrorType::RetryAfter> retry_after) {
        return ExchangeError{ExchangeErrorType::rate_limit(retry_after), std::string{}, std::nullopt};
    }

    ExchangeErrorKind kind() const { return error_type.kind(); }

    // "Type: InvalidOrder Message: bad qty Code Some(10001)"
    std::string to_string() const;
    // ExchangeError { error_type: InvalidOrder, message: "bad qty", code: Some(10001) }
    std::string debug() const;

    friend bool operator==(const ExchangeError&, const ExchangeError&) = default;
};

// A general error that wraps this exchange error and shows its display text.
GeneralError to_general_error(ExchangeError error);

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::ExchangeErrorType> {
    static void write(std::string& out, const zq_core::domain::ExchangeErrorType& t) {
        out.append(zq_core::domain::exchange_error_type_debug(t));
    }
};

template <>
struct platform::text::Display<zq_core::domain::ExchangeError> {
    static void write(std::string& out, const zq_core::domain::ExchangeError& e) { out.append(e.to_string()); }
};

template <>
struct platform::text::Debug<zq_core::domain::ExchangeError> {
    static void write(std::string& out, const zq_core::domain::ExchangeError& e) { out.append(e.debug()); }
};
