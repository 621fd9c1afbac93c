/*
 * Holds MEXC's two code tables and hands each answer, with the table of its market, to Binance's
 * judgement. Each table chains its own rows to Binance's codes and to an order-not-found rule.
 */
#include "ri_vevizidav/mexc/error_handler.h"

#include "zq_core/client/rest/order_not_found.h"

namespace ri_vevizidav::mexc {

using zq_core::client::rest::refusal_code;
using zq_core::client::rest::RefusalCode;
using zq_core::client::rest::RefusalCodes;
using zq_core::domain::ExchangeErrorKind;

namespace {

constexpr RefusalCode spot_code_rows[] = {
    refusal_code(700002, ExchangeErrorKind::Authentication),
    refusal_code(30002, ExchangeErrorKind::InvalidOrder),
};

constexpr RefusalCode futures_code_rows[] = {
    refusal_code(602, ExchangeErrorKind::Authentication),
    refusal_code(2005, ExchangeErrorKind::InsufficientFunds),
};

}  // namespace

// The codes for a missing order have no row above; they come in through `not_found`. `then` stores
// an address, which is valid whichever file's globals are initialized first.
const RefusalCodes spot_codes{.rows = spot_code_rows,
                              .then = &binance::return_codes,
                              .not_found = zq_core::client::rest::order_not_found::mexc_spot};
const RefusalCodes futures_codes{.rows = futures_code_rows,
                                 .then = &binance::return_codes,
                                 .not_found = zq_core::client::rest::order_not_found::mexc_futures};

std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content,
                                                                  const RefusalCodes& codes) {
    // The caller must pass its own market's table, as nothing here checks it.
    return binance::error_from_response(status, content, codes);
}

}  // namespace ri_vevizidav::mexc
