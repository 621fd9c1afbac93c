/*
 * Judges an answer's code by walking tables linked through `then`. `answer_refusal` stops at a
 * done code; any other goes to `coded_refusal`, which takes its kind from `refusal_kind`. Each
 * walk ends only at a match or a null `then`, so a chain must not loop.
 */
#include "zq_core/client/rest/refusal_codes.h"

#include <utility>

namespace zq_core::client::rest {

using domain::ExchangeError;
using domain::ExchangeErrorKind;
using domain::ExchangeErrorType;

ExchangeErrorKind refusal_kind(const RefusalCodes& table, std::int64_t code, std::string_view message) {
    // The whole chain is searched for not-found answers before any row is read, so one in a later
    // table still wins over a row of the first.
    for (const RefusalCodes* codes = &table; codes != nullptr; codes = codes->then) {
        for (const NotFoundCode& answer : codes->not_found) {
            if (answer.code == code && (answer.text.empty() || answer.text == message)) {
                return ExchangeErrorKind::OrderNotFound;
            }
        }
    }
    for (const RefusalCodes* codes = &table; codes != nullptr; codes = codes->then) {
        for (const RefusalCode& row : codes->rows) {
            if (code >= row.first && code <= row.last) return row.kind;
        }
    }
    return ExchangeErrorKind::Unknown;
}

ExchangeError coded_refusal(const RefusalCodes& table, std::int64_t code, std::string message) {
    // Read before `message` is moved into the error, because the kind can depend on its text.
    const ExchangeErrorKind kind = refusal_kind(table, code, message);
    const ExchangeErrorType type =
        kind == ExchangeErrorKind::RateLimit ? ExchangeErrorType::rate_limit(std::nullopt) : ExchangeErrorType(kind);
    return ExchangeError::make(type, std::move(message), code);
}

bool done_code(const RefusalCodes& table, std::int64_t code) {
    // Done codes add up along the chain: if the first table names 200 and the next keeps the
    // default, both 200 and 0 count as done.
    for (const RefusalCodes* codes = &table; codes != nullptr; codes = codes->then) {
        for (const std::int64_t done : codes->done) {
            if (code == done) return true;
        }
    }
    return false;
}

std::optional<ExchangeError> answer_refusal(const RefusalCodes& table, std::int64_t code, std::string message) {
    if (done_code(table, code)) return std::nullopt;
    return coded_refusal(table, code, std::move(message));
}

}  // namespace zq_core::client::rest
