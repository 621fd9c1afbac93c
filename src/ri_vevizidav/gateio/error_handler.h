#pragma once

// Gate.io's error body {"label": <text>, "message": <text>} ("detail" in place of "message", as Gate.io documents it
// may be named; also read from an array of the two texts) and the one
// error hook of every Gate.io market client (`MarketErrorHook`), over the label table of the client's market (a
// setting per market, `market_labels` of the handler's Exchange value: `futures_labels` for the USDT- and
// BTC-settled futures, `spot_labels` for spot, spot margin and options):
//
// - a body that reads as `Err`, under any status the hook sees (the REST layer classifies 401, 429, 503 and 504
//   itself, taking the label and text: "TOO_MANY_REQUESTS: Request Rate limit Exceeded"), is an error of its label's
//   kind (`label_refusal`); a label the table does
//   not hold, the empty one included, is `Unknown`;
// - any other body is no error under a 2xx status (the operation reads it) and `Unknown` "status <N>, content: " +
//   the start of the body, escaped (`unsuccessful_status_error`), under any other status, never a success.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "zq_core/client/rest/exchange_error_handler.h"
#include "zq_core/client/rest/rest_response.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchange_error.h"

namespace ri_vevizidav::gateio {

struct Err {
    std::string label;
    std::string message;

    friend bool operator==(const Err&, const Err&) = default;
};

// One label and the kind of error it stands for.
struct LabelKind {
    std::string_view label;
    zq_core::domain::ExchangeErrorKind kind;
};

// A market's labels, compared exactly (letter case and blanks count).
struct LabelTable {
    std::span<const LabelKind> entries;
};

// The futures labels: parameter labels UnviableParameter, credential labels Authentication, "TOO_MANY_REQUESTS"
// RateLimit, "INSUFFICIENT_AVAILABLE" InsufficientFunds, the other order labels (ORDER_FINISHED among them)
// InvalidOrder. On both tables the labels of an unknown order (zq_core/client/rest/order_not_found.h:
// "ORDER_NOT_FOUND") are OrderNotFound.
extern const LabelTable futures_labels;
// The spot labels, which Gate.io's spot, spot-margin and options answers share: parameter labels
// UnviableParameter, credential labels Authentication, "TOO_MANY_REQUESTS" RateLimit, "INSUFFICIENT_AVAILABLE" and
// "BALANCE_NOT_ENOUGH" InsufficientFunds, the other order and amount labels
// (ORDER_CLOSED and ORDER_CANCELLED among them) InvalidOrder; the futures' ORDER_FINISHED and SIZE_TOO_LARGE are
// Unknown here.
extern const LabelTable spot_labels;

// The label table of a market: the spot labels for spot, spot margin and options, the futures labels otherwise.
const LabelTable& market_labels(zq_core::domain::Exchange exchange);

// The kind of `label` in `table`; Unknown when it holds none.
zq_core::domain::ExchangeErrorKind label_kind(const LabelTable& table, std::string_view label);

// The error of a refusal: the kind of `label` in `table`, the message "<label>: <text>" (the one that is not empty
// when the other is), no code (Gate.io's codes are its labels).
zq_core::domain::ExchangeError label_refusal(const LabelTable& table, std::string_view label, std::string_view text);

// The hook's judgement of one response (see above).
std::optional<zq_core::domain::ExchangeError> error_from_response(const LabelTable& table, std::uint16_t status,
                                                                  std::string_view content);

// The one hook of every Gate.io market client, over the label table of the handler's market.
struct MarketErrorHook {
    static std::optional<zq_core::domain::ExchangeError> handle(const zq_core::client::rest::ErrorHandlerBase& handler,
                                                                const zq_core::client::rest::RestResponse& response) {
        return error_from_response(market_labels(handler.exchange()), response.status, response.content);
    }
};
static_assert(zq_core::client::rest::ErrorBodyHook<MarketErrorHook>);

}  // namespace ri_vevizidav::gateio

template <>
struct platform::json::Describe<ri_vevizidav::gateio::Err> {
    using T = ri_vevizidav::gateio::Err;
    static constexpr auto description =
        json::record<T>("Err", json::field(&T::label, "label"), json::field(&T::message, "message").alias("detail"));
};
