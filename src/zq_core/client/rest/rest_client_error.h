#pragma once

// The error the exchange market clients return from their REST operations: either a failure of the
// exchange operation (any error, kept as a general error) or a JSON reading/writing failure.

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/json/error.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/domain/general_error.h"

namespace zq_core::client::rest {

class RestClientError {
public:
    enum class Kind : std::uint8_t { Exchange, SerDe };

    // Conversions, so an operation passes either kind of failure on in one step.
    RestClientError(domain::GeneralError error) : value_(std::move(error)) {}   // NOLINT
    RestClientError(platform::json::Error error) : value_(std::move(error)) {}  // NOLINT
    RestClientError(domain::ExchangeError error)                                // NOLINT
        : value_(domain::to_general_error(std::move(error))) {}

    Kind kind() const { return value_.index() == 0 ? Kind::Exchange : Kind::SerDe; }
    // Whether the request may have reached the exchange though no answer said what became of it (a `MaybeSent`
    // exchange error): a placement failing so may have placed its order, one failing otherwise was refused.
    bool may_have_been_sent() const;
    // The exchange refused the request for its rate limit (a `RateLimit` exchange error), and how long it said to
    // wait: none when it is no such refusal; the wait none inside when the exchange did not say.
    std::optional<std::optional<domain::ExchangeErrorType::RetryAfter>> rate_limited() const;
    const domain::GeneralError* exchange() const { return std::get_if<domain::GeneralError>(&value_); }
    const platform::json::Error* serde() const { return std::get_if<platform::json::Error>(&value_); }

    // "An error occurred while calling the exchange's rest API: <outermost message>",
    // "Refused before sending: <message>" for a request the client refused before anything was sent
    // (refused_before_sending.h), or
    // "An error occurred while parsing the response from the exchange's rest API: <json error>".
    std::string to_string() const;
    // "Exchange(<debug of the general error>)" or "SerDe(<debug of the json error>)".
    std::string debug() const;
    // The carried error, as the underlying cause.
    domain::GeneralError source() const;

private:
    std::variant<domain::GeneralError, platform::json::Error> value_;
};

}  // namespace zq_core::client::rest

template <>
struct platform::text::Display<zq_core::client::rest::RestClientError> {
    static void write(std::string& out, const zq_core::client::rest::RestClientError& e) { out.append(e.to_string()); }
};

template <>
struct platform::text::Debug<zq_core::client::rest::RestClientError> {
    static void write(std::string& out, const zq_core::client::rest::RestClientError& e) { out.append(e.debug()); }
};
