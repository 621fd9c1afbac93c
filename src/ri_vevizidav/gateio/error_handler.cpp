/*
 * Turns Gate.io's answers into exchange errors by looking up the answer's label in a table chosen
 * per market. market_labels picks the table, error_from_response reads the body, and label_refusal
 * builds the error with the kind label_kind finds. The tables are constant and shared by all
 * callers, so lookups need no locking. A label's kind depends on the market: ORDER_FINISHED is
 * InvalidOrder for futures and Unknown for spot.
 */
#include "ri_vevizidav/gateio/error_handler.h"

#include "zq_core/client/rest/order_not_found.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace ri_vevizidav::gateio {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

namespace {

// Labels of an unknown order are left out because label_kind tests them before it reads a table;
// an entry for one here would have no effect. NOT_FOUND is a different label from ORDER_NOT_FOUND
// and counts as a parameter error.
constexpr LabelKind futures_label_entries[] = {
    {"INVALID_PARAM_VALUE", ExchangeErrorKind::UnviableParameter},
    {"INVALID_PROTOCOL", ExchangeErrorKind::UnviableParameter},
    {"INVALID_ARGUMENT", ExchangeErrorKind::UnviableParameter},
    {"INVALID_REQUEST_BODY", ExchangeErrorKind::UnviableParameter},
    {"MISSING_REQUIRED_PARAM", ExchangeErrorKind::UnviableParameter},
    {"BAD_REQUEST", ExchangeErrorKind::UnviableParameter},
    {"INVALID_CONTENT_TYPE", ExchangeErrorKind::UnviableParameter},
    {"NOT_ACCEPTABLE", ExchangeErrorKind::UnviableParameter},
    {"NOT_FOUND", ExchangeErrorKind::UnviableParameter},
    {"INVALID_CREDENTIALS", ExchangeErrorKind::Authentication},
    {"INVALID_KEY", ExchangeErrorKind::Authentication},
    {"IP_FORBIDDEN", ExchangeErrorKind::Authentication},
    {"READ_ONLY", ExchangeErrorKind::Authentication},
    {"INVALID_SIGNATURE", ExchangeErrorKind::Authentication},
    {"MISSING_REQUIRED_HEADER", ExchangeErrorKind::Authentication},
    {"REQUEST_EXPIRED", ExchangeErrorKind::Authentication},
    {"ACCOUNT_LOCKED", ExchangeErrorKind::Authentication},
    {"FORBIDDEN", ExchangeErrorKind::Authentication},
    {"TOO_MANY_REQUESTS", ExchangeErrorKind::RateLimit},
    {"INSUFFICIENT_AVAILABLE", ExchangeErrorKind::InsufficientFunds},
    {"ORDER_NOT_OWNED", ExchangeErrorKind::InvalidOrder},
    {"ORDER_FINISHED", ExchangeErrorKind::InvalidOrder},
    {"TOO_MANY_ORDERS", ExchangeErrorKind::InvalidOrder},
    {"SIZE_TOO_LARGE", ExchangeErrorKind::InvalidOrder},
    {"SIZE_TOO_SMALL", ExchangeErrorKind::InvalidOrder},
};

// The parameter, credential and rate-limit entries repeat those of the futures table, so a change
// to a shared label has to be made in both.
constexpr LabelKind spot_label_entries[] = {
    {"INVALID_PARAM_VALUE", ExchangeErrorKind::UnviableParameter},
    {"INVALID_PROTOCOL", ExchangeErrorKind::UnviableParameter},
    {"INVALID_ARGUMENT", ExchangeErrorKind::UnviableParameter},
    {"INVALID_REQUEST_BODY", ExchangeErrorKind::UnviableParameter},
    {"MISSING_REQUIRED_PARAM", ExchangeErrorKind::UnviableParameter},
    {"BAD_REQUEST", ExchangeErrorKind::UnviableParameter},
    {"INVALID_CONTENT_TYPE", ExchangeErrorKind::UnviableParameter},
    {"NOT_ACCEPTABLE", ExchangeErrorKind::UnviableParameter},
    {"NOT_FOUND", ExchangeErrorKind::UnviableParameter},
    {"INVALID_CREDENTIALS", ExchangeErrorKind::Authentication},
    {"INVALID_KEY", ExchangeErrorKind::Authentication},
    {"IP_FORBIDDEN", ExchangeErrorKind::Authentication},
    {"READ_ONLY", ExchangeErrorKind::Authentication},
    {"INVALID_SIGNATURE", ExchangeErrorKind::Authentication},
    {"MISSING_REQUIRED_HEADER", ExchangeErrorKind::Authentication},
    {"REQUEST_EXPIRED", ExchangeErrorKind::Authentication},
    {"ACCOUNT_LOCKED", ExchangeErrorKind::Authentication},
    {"FORBIDDEN", ExchangeErrorKind::Authentication},
    {"TOO_MANY_REQUESTS", ExchangeErrorKind::RateLimit},
    {"INSUFFICIENT_AVAILABLE", ExchangeErrorKind::InsufficientFunds},
    {"BALANCE_NOT_ENOUGH", ExchangeErrorKind::InsufficientFunds},
    {"INVALID_CURRENCY", ExchangeErrorKind::InvalidOrder},
    {"ORDER_CLOSED", ExchangeErrorKind::InvalidOrder},
    {"ORDER_CANCELLED", ExchangeErrorKind::InvalidOrder},
    {"QUANTITY_NOT_ENOUGH", ExchangeErrorKind::InvalidOrder},
    {"AMOUNT_TOO_LITTLE", ExchangeErrorKind::InvalidOrder},
    {"AMOUNT_TOO_MUCH", ExchangeErrorKind::InvalidOrder},
};

}  // namespace

// Both tables only view the arrays above, which live as long as the program. The extern
// declarations in the header give these const objects external linkage.
const LabelTable futures_labels{futures_label_entries};
const LabelTable spot_labels{spot_label_entries};

namespace {

// The markets whose labels are not the futures ones.
struct MarketLabels {
    zq_core::domain::Exchange exchange;
    const LabelTable* table;
};

// A market without a row gets the futures labels, so a new market that answers with spot labels
// needs a row here.
const MarketLabels market_label_rows[] = {
    {zq_core::domain::exchanges::GateIoSpot, &spot_labels},
    {zq_core::domain::exchanges::GateIoSpotMargin, &spot_labels},
    {zq_core::domain::exchanges::GateIoOption, &spot_labels},
};

}  // namespace

const LabelTable& market_labels(zq_core::domain::Exchange exchange) {
    for (const MarketLabels& row : market_label_rows) {
        if (row.exchange == exchange) return *row.table;
    }
    return futures_labels;
}

// The first match wins, and a label found in neither place is Unknown. The scan is linear, which
// suits tables this short.
ExchangeErrorKind label_kind(const LabelTable& table, std::string_view label) {
    // Checked ahead of the table so that an unknown order gets the same kind in every market.
    for (const std::string_view not_found : zq_core::client::rest::order_not_found::gateio_labels) {
        if (label == not_found) return ExchangeErrorKind::OrderNotFound;
    }
    for (const LabelKind& entry : table.entries) {
        if (entry.label == label) return entry.kind;
    }
    return ExchangeErrorKind::Unknown;
}

ExchangeError label_refusal(const LabelTable& table, std::string_view label, std::string_view text) {
    std::string message(label);
    // The separator goes in only between two non-empty parts: SIZE_TOO_SMALL with an empty text
    // stays "SIZE_TOO_SMALL", without a trailing colon.
    if (!message.empty() && !text.empty()) message.append(": ");
    message.append(text);
    return ExchangeError::make(label_kind(table, label), std::move(message), std::nullopt);
}

// With the futures table, the body {"label":"SIZE_TOO_LARGE","detail":"max 10"} gives InvalidOrder
// with the message "SIZE_TOO_LARGE: max 10".
std::optional<ExchangeError> error_from_response(const LabelTable& table, std::uint16_t status,
                                                 std::string_view content) {
    // The body is tried before the status is looked at, so a refusal sent under a 2xx status is
    // still reported as an error. A failed read is not an error in itself, since an ordinary
    // successful answer does not have this shape; the status then decides.
    auto body = platform::json::from_str<Err>(content);
    if (body) return label_refusal(table, body->label, body->message);
    return zq_core::client::rest::unsuccessful_status_error(status, content);
}

}  // namespace ri_vevizidav::gateio
