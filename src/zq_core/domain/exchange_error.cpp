/*
 * Builds the display and debug texts of exchange errors and wraps such an error as a general one.
 * Both texts name the classification through exchange_error_type_debug, which takes the kind's
 * name from one table and adds the waiting time for a rate limit.
 */
#include "zq_core/domain/exchange_error.h"

#include <array>

#include "platform/text/debug.h"
#include "platform/text/duration.h"

namespace zq_core::domain {
namespace {

// Indexed by the enumerator's number, so the order must match ExchangeErrorKind. With too few
// entries the array would still compile and leave empty names at its end.
constexpr std::array<std::string_view, 13> kKindNames{
    "Unknown",           "Timeout",      "Send",           "RateLimit",    "OrderNotFound",      "OrderCompleted",
    "InsufficientFunds", "InvalidOrder", "Authentication", "ParsingError", "ServiceUnavailable", "UnviableParameter",
    "MaybeSent",
};

void write_code(std::string& out, const std::optional<std::int64_t>& code) {
    // Tests presence, not value: a code of 0 gives "Some(0)", and just a missing code gives
    // "None".
    if (code) {
        out.append("Some(");
        out.append(std::to_string(*code));
        out.push_back(')');
    } else {
        out.append("None");
    }
}

}  // namespace

std::string_view exchange_error_kind_name(ExchangeErrorKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    // A number beyond the table is shown as "Unknown".
    return index < kKindNames.size() ? kKindNames[index] : kKindNames[0];
}

std::string exchange_error_type_debug(const ExchangeErrorType& type) {
    std::string out(exchange_error_kind_name(type.kind()));
    // Other kinds are the bare name; a rate limit without a waiting time still gets its
    // parentheses, as "RateLimit(None)".
    if (type.kind() == ExchangeErrorKind::RateLimit) {
        if (type.retry_after()) {
            out.append("(Some(");
            platform::text::write_duration_debug(out, *type.retry_after());
            out.append("))");
        } else {
            out.append("(None)");
        }
    }
    return out;
}

std::string ExchangeError::to_string() const {
    std::string out = "Type: ";
    out.append(exchange_error_type_debug(error_type));
    out.append(" Message: ");
    // The message goes in unquoted and may be empty: ExchangeError::rate_limit(std::nullopt) gives
    // "Type: RateLimit(None) Message:  Code None", with two spaces before "Code".
    out.append(message);
    out.append(" Code ");
    write_code(out, code);
    return out;
}

std::string ExchangeError::debug() const {
    std::string out;
    platform::text::DebugStruct(out, "ExchangeError")
        .field("error_type", error_type)
        .field("message", message)
        .field("code", code)
        .finish();
    return out;
}

GeneralError to_general_error(ExchangeError error) {
    // The text must be taken before the error is moved. Written inside the call below, it could be
    // evaluated after the move and read an emptied message.
    std::string text = error.to_string();
    return GeneralError::wrap(std::move(error), std::move(text));
}

}  // namespace zq_core::domain
