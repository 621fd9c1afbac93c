/*
 * Decides whether a request names one option or only its underlying, and refuses half-named
 * options before sending. An option comes either from the pair's quote or from three extra
 * parameters; the presence of any one of those extras makes the quote's name be ignored. Two entry
 * points share these tests: one demands an option, the other also accepts an underlying. A further
 * function builds the pair whose quote carries an option's name.
 */
#include "zq_core/domain/option_name.h"

#include <cmath>
#include <utility>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/domain/delivery_date.h"
#include "zq_core/domain/refused_before_sending.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/utils/lenient_number.h"

namespace zq_core::domain {

bool names_option_parts(const std::optional<ExtraParams>& extra_params) {
    if (!extra_params) return false;
    // One key is enough, whatever its value; whether the set is complete is checked separately.
    for (const std::string_view key : option_naming_extras) {
        if (extra_params->contains(std::string(key))) return true;
    }
    return false;
}

std::optional<std::string_view> option_name_in_quote(const CurrencyPair& pair,
                                                     const std::optional<ExtraParams>& extra_params) {
    // A dash is the only sign looked for in the quote, so USDT names no option and
    // USDT-20211216-5000-P does. The result is a view into `pair.quote` and must not outlive the
    // pair.
    if (names_option_parts(extra_params) || pair.quote.find('-') == std::string::npos) return std::nullopt;
    return std::string_view(pair.quote);
}

namespace {

// The refusal of extras that name an option in part: the first of the three that is missing, if any.
std::optional<GeneralError> missing_option_part(const std::optional<ExtraParams>& extra_params) {
    // Goes through the keys in their declared order, so with only the type given the refusal names
    // option_delivery_date.
    for (const std::string_view key : option_naming_extras) {
        if (extra_param(extra_params, std::string(key)) == nullptr) {
            return refused_before_sending("Missing " + std::string(key) +
                                          ": option_delivery_date, option_price and option_type name an option "
                                          "together");
        }
    }
    return std::nullopt;
}

}  // namespace

std::expected<void, GeneralError> check_one_option(const CurrencyPair& pair,
                                                   const std::optional<ExtraParams>& extra_params, Exchange exchange) {
    if (option_name_in_quote(pair, extra_params)) return {};
    // This is where the function differs from `option_selection`, which answers Underlying for the
    // same input.
    if (!names_option_parts(extra_params)) {
        return std::unexpected(refused_before_sending(
            platform::text::debug(exchange) + " orders name one option: " + platform::text::display(pair) +
            " names its underlying alone; name the option by option_delivery_date, option_price and option_type, "
            "or by the pair its position carries"));
    }
    if (auto missing = missing_option_part(extra_params)) return std::unexpected(std::move(*missing));
    return {};
}

std::expected<OptionSelection, GeneralError> option_selection(const CurrencyPair& pair,
                                                              const std::optional<ExtraParams>& extra_params,
                                                              Exchange exchange) {
    // A name in the quote is accepted as it stands; its date, strike and type are not read here.
    if (option_name_in_quote(pair, extra_params)) return OptionSelection::Option;
    if (!names_option_parts(extra_params)) return OptionSelection::Underlying;
    const std::string* date = extra_param(extra_params, "option_delivery_date");
    const std::string* strike = extra_param(extra_params, "option_price");
    const std::string* type = extra_param(extra_params, "option_type");
    const auto invalid = [](std::string_view key, const std::string& value) {
        return std::unexpected(
            refused_before_sending("Invalid " + std::string(key) + ": " + platform::text::debug(value)));
    };
    // Parts that are present are checked before missing ones are looked for, so a strike of "-5"
    // without a type is reported as an invalid option_price, not as a missing option_type.
    if (date != nullptr && !get_delivery_date(*date, exchange)) return invalid("option_delivery_date", *date);
    if (strike != nullptr) {
        const auto value = utils::parse_float_text(*strike);
        // The finite test is needed beside the sign test: infinity is above zero, and NaN compares
        // false with `<= 0`.
        if (!value || !std::isfinite(*value) || *value <= 0) return invalid("option_price", *strike);
    }
    if (type != nullptr && !option_letter_of_param(*type)) return invalid("option_type", *type);
    if (auto missing = missing_option_part(extra_params)) return std::unexpected(std::move(*missing));
    return OptionSelection::Option;
}

CurrencyPair option_position_pair(std::string_view base, std::string_view name, char separator) {
    // The size test comes first so that `name[base.size()]` is within the name. Checking the
    // separator keeps a longer base whole: with BTC and '_', BTC_USDT-1 loses four characters,
    // while BTCX_USDT-1 is left unchanged.
    if (name.size() > base.size() && name.substr(0, base.size()) == base && name[base.size()] == separator) {
        name.remove_prefix(base.size() + 1);
    }
    return CurrencyPair(std::string(base), std::string(name));
}

}  // namespace zq_core::domain
