#pragma once

// A venue's documented refusal codes as rows of data: a row names one code or an inclusive range of codes and the
// kind of error it stands for (a rate limit, a credential or timestamp refusal, insufficient funds, an order that is
// not there, ...). An exchange's error hook reads its answer's code and text and makes the error through
// `coded_refusal`, so that a refusal carries the venue's own code and text whatever its kind. Rows are read in order:
// a code listed alone before a range that holds it takes its own row's kind.
//
// A venue that takes another's request form (MEXC and Bitmart take Binance's) reads that form's codes after its own:
// its table names the form's as `then`. Markets that share one client type, and so one error hook, name their own
// table in their market row; the client's error handler carries it to the hook (exchange_error_handler.h).
//
// A successful (2xx) answer whose own code is not one that says the request was done is the venue's refusal all the
// same: `answer_refusal` is the one reading of such a code for every venue whose answers carry one, so that a refusal
// in a 2xx body is never taken for the request's outcome.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zq_core/domain/exchange_error.h"

namespace zq_core::client::rest {

struct RefusalCode {
    std::int64_t first;
    std::int64_t last;
    domain::ExchangeErrorKind kind;
};

constexpr RefusalCode refusal_code(std::int64_t code, domain::ExchangeErrorKind kind) { return {code, code, kind}; }
constexpr RefusalCode refusal_codes(std::int64_t first, std::int64_t last, domain::ExchangeErrorKind kind) {
    return {first, last, kind};
}

// The code of a venue's answers that says the request was done, where its table names none of its own.
inline constexpr std::int64_t done_by_zero[] = {0};

// A venue's answer that says the order a request names is not there (never placed, or gone): its code, and the text
// it must come with where the venue answers other refusals with the same code too (empty: any text). Every venue's
// are listed in one place, order_not_found.h.
struct NotFoundCode {
    std::int64_t code;
    std::string_view text = {};
};

// A venue's table of rows, and the table read after them (none: the code is Unknown); the codes of its answers that
// say the request was done (0 unless it names its own); and its answers that say an order is not there, which are
// OrderNotFound whatever its rows give their codes (order_not_found.h), read before its rows.
struct RefusalCodes {
    std::span<const RefusalCode> rows;
    const RefusalCodes* then = nullptr;
    std::span<const std::int64_t> done = done_by_zero;
    std::span<const NotFoundCode> not_found = {};
};

// OrderNotFound for an answer of `code` and `message` that a table of the chain lists as not found; else the kind of
// the first row that holds `code`, in `table` and then in the tables it names; Unknown when none does.
domain::ExchangeErrorKind refusal_kind(const RefusalCodes& table, std::int64_t code, std::string_view message = {});

// The error of a refusal: the kind of its code (a rate limit without retry-after time), the venue's text and code.
domain::ExchangeError coded_refusal(const RefusalCodes& table, std::int64_t code, std::string message);

// Whether `code` says the request was done: one of the `done` codes of `table` or of the tables it names.
bool done_code(const RefusalCodes& table, std::int64_t code);

// The venue's verdict in the code of its answer: none for a code that says the request was done, else its refusal
// (`coded_refusal`: the kind of its code, the venue's text and code), under a 2xx status as under any other.
std::optional<domain::ExchangeError> answer_refusal(const RefusalCodes& table, std::int64_t code, std::string message);

}  // namespace zq_core::client::rest
