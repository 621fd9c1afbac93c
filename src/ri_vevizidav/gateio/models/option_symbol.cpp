/*
 * Builds the Gate.io contract name from a currency pair and optional extra parameters. A quote
 * that already holds the option's name is used directly; otherwise the name is assembled from the
 * pair, delivery date, strike and type.
 */
#include "ri_vevizidav/gateio/models/option_symbol.h"

#include <utility>

#include "platform/text/debug.h"
#include "zq_core/domain/delivery_date.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::gateio::models::option {

using zq_core::domain::extra_param;

std::expected<std::string, zq_core::domain::GeneralError> option_contract_name(
    const zq_core::domain::CurrencyPair& pair, const std::optional<zq_core::domain::ExtraParams>& extra_params) {
    // With base BTC and a rest of "USDT-20240329-70000-C" the result is
    // "BTC_USDT-20240329-70000-C", and the extra parameters are not examined further here.
    if (const auto rest = zq_core::domain::option_name_in_quote(pair, extra_params)) {
        return pair.base + "_" + std::string(*rest);
    }
    std::string day;
    if (const std::string* millis = extra_param(extra_params, "option_delivery_date")) {
        auto date = zq_core::domain::get_delivery_date(*millis, zq_core::domain::exchanges::GateIoOption);
        if (!date) {
            return std::unexpected(
                zq_core::domain::GeneralError("Invalid option_delivery_date: " + platform::text::debug(*millis)));
        }
        day = std::move(*date);
    }
    // Runs after the date is parsed, so an unreadable date is reported with its own message first.
    if (auto named = zq_core::domain::check_one_option(pair, extra_params, zq_core::domain::exchanges::GateIoOption);
        !named) {
        return std::unexpected(std::move(named.error()));
    }
    const std::string* strike = extra_param(extra_params, "option_price");
    const std::string* type = extra_param(extra_params, "option_type");
    std::string name = pair.base;
    name.append("_").append(pair.quote).append("-").append(day).append("-");
    // The dashes around the strike are added whether or not it is present, so each part keeps its
    // place in the name.
    if (strike != nullptr) name.append(*strike);
    name.append("-");
    if (const auto letter = type != nullptr ? zq_core::domain::option_letter_of_param(*type) : std::nullopt) {
        name.push_back(*letter);
    }
    return name;
}

}  // namespace ri_vevizidav::gateio::models::option
