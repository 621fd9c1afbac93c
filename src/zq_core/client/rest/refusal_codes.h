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

#include <cstdint>
#include <span>
#include <string>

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

// A venue's table of rows, and the table read after them (none: the code is Unknown).
struct RefusalCodes {
    std::span<const RefusalCode> rows;
    const RefusalCodes* then = nullptr;
};

// The kind of the first row that holds `code`, in `table` and then in the tables it names; Unknown when none does.
domain::ExchangeErrorKind refusal_kind(const RefusalCodes& table, std::int64_t code);

// The error of a refusal: the kind of its code (a rate limit without retry-after time), the venue's text and code.
domain::ExchangeError coded_refusal(const RefusalCodes& table, std::int64_t code, std::string message);

}  // namespace zq_core::client::rest
