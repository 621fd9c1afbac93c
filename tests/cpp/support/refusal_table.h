#pragma once

// A venue's answers as the REST framework judges them after a request: the status rules, then the venue's error
// hook, through the venue's own error handler. Each row is an answer (status, body) and the error it must give.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/log/capture_sink.h"
#include "platform/text/uuid.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/domain/exchange_error.h"

namespace support {

// The type of a rate limit whose answer names no wait.
inline const zq_core::domain::ExchangeErrorType throttled =
    zq_core::domain::ExchangeErrorType::rate_limit(std::nullopt);

struct RefusalRow {
    std::uint16_t status;
    std::string body;
    zq_core::domain::ExchangeErrorType type;
    std::optional<std::int64_t> code;
    std::string message;
};

// `codes`: the market's own refusal codes, as its row gives them to its client's handler (none: the hook's own).
template <class Handler>
std::optional<zq_core::domain::ExchangeError> judged_answer(
    zq_core::domain::Exchange exchange, std::uint16_t status, std::string body,
    const zq_core::client::rest::RefusalCodes* codes = nullptr) {
    const Handler handler(false, "refusal-table", exchange, codes);
    const zq_core::client::rest::RestResponse response{status, std::move(body), {}};
    return handler.map_error_response(response, "Place order", platform::text::Uuid::new_v4());
}

template <class Handler>
void expect_refusals(zq_core::domain::Exchange exchange, std::span<const RefusalRow> rows,
                     const zq_core::client::rest::RefusalCodes* codes = nullptr) {
    // The handler's log lines of each refusal are held, not printed: the rows check the errors.
    platform::log::ScopedCapture capture;
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "status " << row.status << ", body " << row.body);
        const auto error = judged_answer<Handler>(exchange, row.status, row.body, codes);
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, zq_core::domain::ExchangeError::make(row.type, row.message, row.code));
    }
}

}  // namespace support
