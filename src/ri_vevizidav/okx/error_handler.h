#pragma once

// How OKX's answers become exchange errors, for every OKX market: the error body ("code" and "msg"), the
// classification of codes, and the REST error hook. OKX judges an order request per order: a top-level code 1
// ("All operations failed") or 2 ("Batch operation partially succeeded") whose "data" items carry "sCode" is left
// to the order operation, which reads each item's own verdict (`entry_error`).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/refusal_codes.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange_error.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx {

// The two fields every OKX answer carries; a complete envelope reads as one.
struct ErrorBody {
    std::string msg;
    std::int64_t code = 0;

    friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

// OKX's documented codes that have a type of their own: 50011 (too many requests) RateLimit; 51008, 51119, 51127,
// 51131 (insufficient or no balance) and 52916 InsufficientFunds; 50100 to 50120 (the key, passphrase, signature and
// timestamp refusals among them) Authentication; 51000 to 51326 InvalidOrder; its answers of an unknown order, 51400
// (cancellation), 51503 (amendment) and 51603 (query), OrderNotFound (zq_core/client/rest/order_not_found.h). Every
// other code is Unknown.
extern const zq_core::client::rest::RefusalCodes return_codes;

// None for 0; otherwise the code's type in `return_codes`, with the message and the code.
std::optional<zq_core::domain::ExchangeError> error_for_code(std::int64_t code, std::string_view msg);

// One order's verdict ("sCode", "sMsg"): none when the code is absent or "0"; the code's error otherwise; a code
// that is not an integer text states no verdict: a ParsingError "Unable to parse order: unreadable sCode <code in
// debug form>" (never a success, and for a placement no refusal either: the order may have been placed).
std::optional<zq_core::domain::ExchangeError> entry_error(const std::optional<std::string>& code, std::string_view msg);

// An answer's reading error as OKX's error texts quote it: its debug form, Error("<message>", line: L,
// column: C), the message cut as platform::text::excerpt cuts (a reader may quote a value of the answer).
std::string reader_error_text(const platform::json::Error& error);

// The verdict on one answer body: none for code 0, and for codes 1 and 2 whose data items carry "sCode"; the
// code's error otherwise; ParsingError "Unable to parse response.content: " + reader_error_text + "\n" + the
// body (cut as platform::text::excerpt cuts) when it does not read as an error body, and "Unable to parse
// response.content: code 2 without every entry's verdict \"sCode\"\n" + the body for a code 2 ("partially
// succeeded") whose items do not all carry "sCode": which orders were done it does not say.
std::optional<zq_core::domain::ExchangeError> error_from_body(std::string_view content);

struct ErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response);
};

static_assert(zq_core::client::rest::ErrorBodyHook<ErrorHook>);

// The handler of every OKX client's ExchangeClient<ErrorHook, HeadersBuilderOkx>, built with the market's
// Exchange value and the empty-body flag false.
using ExchangeErrorHandler = zq_core::client::rest::ExchangeErrorHandler<ErrorHook>;

}  // namespace ri_vevizidav::okx

template <>
struct platform::json::Describe<ri_vevizidav::okx::ErrorBody> {
    using T = ri_vevizidav::okx::ErrorBody;
    static constexpr auto description = json::record<T>(
        "Error", json::field(&T::msg, "msg"), json::field(&T::code, "code").with<zq_core::utils::StringOrI64>());
};
