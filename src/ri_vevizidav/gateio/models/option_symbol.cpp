#include "ri_vevizidav/gateio/models/option_symbol.h"

#include <cmath>
#include <utility>

#include "platform/text/debug.h"
#include "zq_core/domain/delivery_date.h"
#include "zq_core/domain/exchanges/gateio.h"
#include "zq_core/domain/option_name.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::option {

using zq_core::domain::extra_param;
using zq_core::domain::GeneralError;

std::expected<std::string, zq_core::domain::GeneralError> option_contract_name(
    const zq_core::domain::CurrencyPair& pair, const std::optional<zq_core::domain::ExtraParams>& extra_params) {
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
    const std::string* strike = extra_param(extra_params, "option_price");
    const std::string* type = extra_param(extra_params, "option_type");
    std::string name = pair.base;
    name.append("_").append(pair.quote).append("-").append(day).append("-");
    if (strike != nullptr) name.append(*strike);
    name.append("-");
    if (const auto letter = type != nullptr ? zq_core::domain::option_letter_of_param(*type) : std::nullopt) {
        name.push_back(*letter);
    }
    return name;
}

std::expected<std::optional<std::string>, GeneralError> selected_contract(
    const zq_core::domain::CurrencyPair& pair, const std::optional<zq_core::domain::ExtraParams>& extra_params) {
    const std::string* date = extra_param(extra_params, "option_delivery_date");
    const std::string* strike = extra_param(extra_params, "option_price");
    const std::string* type = extra_param(extra_params, "option_type");
    if (const auto rest = zq_core::domain::option_name_in_quote(pair, extra_params)) {
        return std::optional<std::string>(pair.base + "_" + std::string(*rest));
    }
    if (date == nullptr && strike == nullptr && type == nullptr) return std::nullopt;
    const auto invalid = [](std::string_view key, const std::string& value) {
        return GeneralError("Invalid " + std::string(key) + ": " + platform::text::debug(value));
    };
    if (date != nullptr && !zq_core::domain::get_delivery_date(*date, zq_core::domain::exchanges::GateIoOption)) {
        return std::unexpected(invalid("option_delivery_date", *date));
    }
    if (strike != nullptr) {
        const auto value = zq_core::utils::parse_float_text(*strike);
        if (!value || !std::isfinite(*value) || *value <= 0) return std::unexpected(invalid("option_price", *strike));
    }
    if (type != nullptr && !zq_core::domain::option_letter_of_param(*type))
        return std::unexpected(invalid("option_type", *type));
    const std::pair<std::string_view, const std::string*> parts[] = {
        {"option_delivery_date", date}, {"option_price", strike}, {"option_type", type}};
    for (const auto& [key, given] : parts) {
        if (given == nullptr) {
            return std::unexpected(GeneralError("Missing " + std::string(key) +
                                                ": option_delivery_date, option_price and option_type name a "
                                                "contract together"));
        }
    }
    auto name = option_contract_name(pair, extra_params);
    if (!name) return std::unexpected(std::move(name.error()));
    return std::optional<std::string>(std::move(*name));
}

}  // namespace ri_vevizidav::gateio::models::option
