#include "ri_vevizidav/mexc/error_handler.h"

namespace ri_vevizidav::mexc {

using zq_core::client::rest::refusal_code;
using zq_core::client::rest::RefusalCode;
using zq_core::client::rest::RefusalCodes;
using zq_core::domain::ExchangeErrorKind;

namespace {

constexpr RefusalCode spot_code_rows[] = {
    refusal_code(700002, ExchangeErrorKind::Authentication),
    refusal_code(30002, ExchangeErrorKind::InvalidOrder),
    refusal_code(-2011, ExchangeErrorKind::OrderNotFound),
};

constexpr RefusalCode futures_code_rows[] = {
    refusal_code(602, ExchangeErrorKind::Authentication),
    refusal_code(2005, ExchangeErrorKind::InsufficientFunds),
};

}  // namespace

const RefusalCodes spot_codes{spot_code_rows, &binance::return_codes};
const RefusalCodes futures_codes{futures_code_rows, &binance::return_codes};

std::optional<zq_core::domain::ExchangeError> error_from_response(std::uint16_t status, std::string_view content,
                                                                  const RefusalCodes& codes) {
    return binance::error_from_response(status, content, codes);
}

}  // namespace ri_vevizidav::mexc
