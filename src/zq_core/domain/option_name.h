#pragma once

// How an order names an option, on every options market: by its underlying's pair and the extra parameters
// "option_delivery_date", "option_price" and "option_type", or by the pair an option's position carries, the
// underlying's base with the rest of the venue's name of the option as its quote (BTC/USDT-20211216-5000-P on
// Gate.io, BTC/27MAR26-70000-P-USDT on Bybit), so that a position names the option its orders reach.

#include <optional>
#include <string>
#include <string_view>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/order_request.h"

namespace zq_core::domain {

// The extra parameters that name an option's parts. The venues never receive them as members of their own.
inline constexpr std::string_view option_naming_extras[] = {"option_delivery_date", "option_price", "option_type"};

// Whether the extra parameters name any part of an option.
bool names_option_parts(const std::optional<ExtraParams>& extra_params);

// The rest of the option's name the pair carries in its quote (USDT-20211216-5000-P): the quote when the extras name
// no part of an option and it holds a "-"; none otherwise (the order names its option by the extras).
std::optional<std::string_view> option_name_in_quote(const CurrencyPair& pair,
                                                     const std::optional<ExtraParams>& extra_params);

// The pair of an option's position: the underlying's base and, as quote, the venue's name of the option after that
// base and the separator (BTC_USDT-20211216-5000-P with '_': BTC/USDT-20211216-5000-P). A name that does not begin
// with the base and the separator is the quote whole.
CurrencyPair option_position_pair(std::string_view base, std::string_view name, char separator);

}  // namespace zq_core::domain
