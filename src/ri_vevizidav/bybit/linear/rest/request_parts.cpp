/*
 * Checks and converts what a caller supplies into the texts a linear order request carries, and
 * words the failures. The limit and openOnly checks share one 8-bit reader and add their own
 * ranges, so a text that is no number and a number out of range give different messages. The
 * quantity check reads the client's instrument table, which must already hold the pair. Nothing
 * here sends a request or keeps state; failures come back as values, and parse failures pass
 * through request_failure to become a GeneralError.
 */
#include "ri_vevizidav/bybit/linear/rest/request_parts.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "platform/text/float.h"
#include "zq_core/utils/lenient_number.h"
#include "zq_core/utils/precision.h"
#include "platform/text/excerpt.h"

namespace ri_vevizidav::bybit::linear::rest::detail {

using zq_core::domain::OrderSide;
using zq_core::domain::OrderTypeKind;

std::string float_text(double value) { return platform::text::float_display(value); }

// Parses at 64 bits first and narrows afterwards, so both kinds of failure end in one message. For
// key "limit" and text "300" the parse succeeds, 300 exceeds 255, and the message ends in "number
// too large to fit in target type".
Result<std::uint8_t> read_u8_param(std::string_view key, std::string_view value) {
    auto number = zq_core::utils::parse_u64_text(value);
    std::string failure;
    if (!number) {
        // Has to come before the cast, which would wrap silently: 256 would become 0.
        failure = number.error();
    } else if (*number > 255) {
        failure = "number too large to fit in target type";
    } else {
        return static_cast<std::uint8_t>(*number);
    }
    std::string message = "Unable to parse ";
    message.append(key);
    message.append(" value: ");
    platform::text::write_str_debug(message, value);
    message.append(", error: ");
    message.append(failure);
    return std::unexpected(GeneralError(std::move(message)));
}

Result<std::uint8_t> check_limit(std::string_view value) {
    auto limit = read_u8_param("limit", value);
    if (!limit) return limit;
    // Both ends are allowed. "0" and "51" fail here, while "300" has already failed in the reader
    // with the other message.
    if (*limit < 1 || *limit > 50) {
        return std::unexpected(GeneralError("Invalid limit request params input, must within 1 to 50!"));
    }
    return limit;
}

Result<std::uint8_t> check_open_only(std::string_view value) {
    auto open_only = read_u8_param("openOnly", value);
    if (!open_only) return open_only;
    // No lower test is needed because the value is unsigned; "-1" has to fail in the reader.
    if (*open_only > 2) {
        return std::unexpected(GeneralError("Invalid openOnly request params input, only 0,1,2 are valid!"));
    }
    return open_only;
}

// Stop kinds give the same text as their plain counterparts, so the result alone does not tell a
// StopLimit from a Limit order.
Result<std::string> order_type_text(const zq_core::domain::OrderType& type) {
    switch (type.kind) {
        case OrderTypeKind::Market:
        case OrderTypeKind::StopMarket: return std::string("Market");
        case OrderTypeKind::Limit:
        case OrderTypeKind::StopLimit: return std::string("Limit");
        default: break;
    }
    return std::unexpected(GeneralError("Invalid order type: " + std::string(zq_core::domain::name(type.kind))));
}

std::string position_idx(bool hedge_mode, OrderSide side, bool reduce_only) {
    if (!hedge_mode) return "0";
    // The comparison works as an exclusive or. An opening buy is true != false, giving "1"; a
    // reducing buy is true != true, giving "2"; a reducing sell is false != true, giving "1",
    // since it shrinks a long position.
    const bool long_side = (side == OrderSide::Buy) != reduce_only;
    return long_side ? "1" : "2";
}

Result<std::string> checked_quantity(const Client& client, const zq_core::domain::CurrencyPair& pair, double quantity) {
    const auto found = client.symbol_info().find(pair.to_symbol());
    if (found == client.symbol_info().end()) {
        return std::unexpected(GeneralError("This currency pair is invalid: " + platform::text::debug(pair)));
    }
    const auto& lot = found->second.lot_size_filter;
    // Written as a negated "inside" test so that NaN is refused too: each comparison with NaN is
    // false. Both bounds are themselves valid quantities.
    if (!(quantity >= lot.min_order_qty && quantity <= lot.max_order_qty)) {
        std::string message = "The quantity is invalid: ";
        platform::text::write_float_debug(message, quantity);
        message.append(", quantity must be within: ");
        platform::text::write_float_debug(message, lot.min_order_qty);
        message.append(", and: ");
        platform::text::write_float_debug(message, lot.max_order_qty);
        return std::unexpected(GeneralError(std::move(message)));
    }
    // The decimals come from the minimum order quantity: with a minimum of 0.001, a quantity of
    // 1.2349 is cut to 1.234. The cut follows the bounds check, so the error message above shows
    // the quantity as the caller gave it.
    auto precision = zq_core::utils::get_precision(lot.min_order_qty);
    if (!precision) return std::unexpected(precision.error());
    auto truncated = zq_core::utils::truncate_to_precision(quantity, *precision);
    if (!truncated) return std::unexpected(truncated.error());
    return float_text(*truncated);
}

void log_raw_response(std::string_view name, const zq_core::client::rest::RestResponse& response) {
    KN_LOG_DEBUG(log_target, "Raw response from [{}]: {}", name, platform::text::display(response));
}

GeneralError parse_failure(std::string_view what, const platform::json::Error& error) {
    std::string message = "Unable to parse ";
    message.append(what);
    message.append(": ");
    message.append(platform::text::excerpt(platform::text::display(error)));  // a reader may quote a value
    return request_failure(zq_core::domain::ExchangeError::parsing_error(std::move(message)));
}

GeneralError request_failure(zq_core::domain::ExchangeError error) {
    return zq_core::domain::to_general_error(std::move(error));
}

}  // namespace ri_vevizidav::bybit::linear::rest::detail
