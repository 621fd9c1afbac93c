#pragma once

// How an order names an option, on every options market: by its underlying's pair and the extra parameters
// "option_delivery_date", "option_price" and "option_type", or by the pair an option's position carries, the
// underlying's base with the rest of the venue's name of the option as its quote (BTC/USDT-20211216-5000-P on
// Gate.io, BTC/27MAR26-70000-P-USDT on Bybit), so that a position names the option its orders reach.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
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

// What a request that takes one option or a whole underlying asks for (the open orders, the positions and the
// cancel-all of an options market): the option the pair names, or the pair's underlying.
enum class OptionSelection : std::uint8_t { Underlying, Option };

// Underlying where neither the extras nor the pair's quote name any part of an option; Option where the pair's
// quote holds the rest of an option's name (option_name_in_quote) or the three extras name one together, each read as
// the venue takes it: the delivery date as the milliseconds of a date of `exchange` (get_delivery_date), the strike a
// positive number, the type c, call, p or put in any letter case. Else the request is refused before anything is
// sent, naming the first extra that does not read ("Invalid option_type: \"cal\"") or is missing beside the others
// ("Missing option_price: option_delivery_date, option_price and option_type name an option together"), so that an
// option mistyped never widens to the whole underlying, and no venue is sent a name with empty parts.
std::expected<OptionSelection, GeneralError> option_selection(const CurrencyPair& pair,
                                                              const std::optional<ExtraParams>& extra_params,
                                                              Exchange exchange);

// That a request of one option (a placement, an amendment, a cancellation, a lookup) names one: by the pair's quote
// (option_name_in_quote) or by the three extras together. A pair alone, its underlying's, is refused before anything
// is sent, naming what it lacks ("BybitOption orders name one option: BTC/USDT names its underlying alone; name the
// option by option_delivery_date, option_price and option_type, or by the pair its position carries"), and so are
// extras that lack a part ("Missing option_price: ..." as option_selection says it), so that no venue is asked for a
// name of empty parts. Whether each part reads is the venue's namer's to say.
std::expected<void, GeneralError> check_one_option(const CurrencyPair& pair,
                                                   const std::optional<ExtraParams>& extra_params, Exchange exchange);

// The pair of an option's position: the underlying's base and, as quote, the venue's name of the option after that
// base and the separator (BTC_USDT-20211216-5000-P with '_': BTC/USDT-20211216-5000-P). A name that does not begin
// with the base and the separator is the quote whole.
CurrencyPair option_position_pair(std::string_view base, std::string_view name, char separator);

}  // namespace zq_core::domain
