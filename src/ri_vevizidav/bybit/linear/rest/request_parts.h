#pragma once

// The pieces every operation of the linear client builds its request from, and the checks of the caller's
// parameters that happen before anything is sent.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "ri_vevizidav/bybit/linear/rest/client.h"
#include "zq_core/client/rest/rest_response.h"

namespace ri_vevizidav::bybit::linear::rest::detail {

inline constexpr std::string_view log_target = "ri_vevizidav::bybit::linear::rest::client";

// A number sent as text: the shortest decimal that reads back to the value, never in exponent form (100, 0.001).
std::string float_text(double value);

// The caller's text read as an unsigned 8-bit number ("+" allowed): fails with "Unable to parse <key> value: "
// + the quoted text + ", error: " + the reader's description.
Result<std::uint8_t> read_u8_param(std::string_view key, std::string_view value);
// "limit": a number from 1 to 50.
Result<std::uint8_t> check_limit(std::string_view value);
// "openOnly": 0, 1 or 2.
Result<std::uint8_t> check_open_only(std::string_view value);

// "Invalid order type: <name>" for the types this market does not take; "Market" or "Limit" otherwise.
Result<std::string> order_type_text(const zq_core::domain::OrderType& type);
// "0" one-way; hedge mode: "1" for an opening buy or a reducing sell, "2" otherwise.
std::string position_idx(bool hedge_mode, zq_core::domain::OrderSide side, bool reduce_only);

// The instrument of a pair ("This currency pair is invalid: <pair debug>"), the quantity checked against its
// bounds ("The quantity is invalid: ...") and cut to the decimals of its minimum order quantity, as text.
Result<std::string> checked_quantity(const Client& client, const zq_core::domain::CurrencyPair& pair, double quantity);

// The DEBUG event "Raw response from [<name>]: <response>".
void log_raw_response(std::string_view name, const zq_core::client::rest::RestResponse& response);

// A ParsingError "Unable to parse <what>: <reader's description>", wrapped.
GeneralError parse_failure(std::string_view what, const platform::json::Error& error);

template <class T>
Result<T> read_body(const zq_core::client::rest::RestResponse& response, std::string_view what) {
    auto read = platform::json::from_str<T>(response.content);
    if (!read) return std::unexpected(parse_failure(what, read.error()));
    return std::move(*read);
}

// The body fields of one placement, without "category". With `referer`, a "Referer" extra parameter is taken
// out into it (single placement sends it as a header); without, it is an ordinary field (batch items).
Result<platform::json::Value::Object> order_item(const Client& client, const zq_core::domain::OrderRequest& request,
                                                 std::optional<std::string>* referer);
// "orderId" for an exchange id, "orderLinkId" for a client id.
void put_order_id(platform::json::Value::Object& body, const zq_core::domain::OrderId& id);

// The failure of a REST call, wrapped.
GeneralError request_failure(zq_core::domain::ExchangeError error);

}  // namespace ri_vevizidav::bybit::linear::rest::detail
