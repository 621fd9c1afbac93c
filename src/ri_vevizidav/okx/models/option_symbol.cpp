/*
 * Builds an option's instrument id by gathering the delivery date, strike and type from the extra
 * parameters and joining them to the pair in one fixed order. Only the date can make the call
 * fail. The strike is copied as text, and the type is reduced to one letter.
 */
#include "ri_vevizidav/okx/models/option_symbol.h"

#include "zq_core/domain/delivery_date.h"
#include "zq_core/domain/exchanges/okx.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::okx::models {

namespace {

// Gives null both when there are no parameters and when the key is absent, so callers test once.
// The pointer looks into the caller's map and lasts only as long as that map is left unchanged.
const std::string* find_param(const std::optional<zq_core::domain::ExtraParams>& extra_params, const char* key) {
    if (!extra_params) return nullptr;
    const auto found = extra_params->find(key);
    return found == extra_params->end() ? nullptr : &found->second;
}

}  // namespace

// The returned view points at a string literal or is empty, so it outlives the argument. An
// unrecognised type gives the empty view instead of falling through to "P".
std::string_view option_type_part(std::string_view option_type) {
    const auto type = zq_core::domain::option_type_from_param(option_type);
    if (!type) return {};
    return *type == zq_core::domain::OptionType::Call ? "C" : "P";
}

std::expected<std::string, zq_core::domain::GeneralError> option_instrument_id(
    const zq_core::domain::CurrencyPair& pair, const std::optional<zq_core::domain::ExtraParams>& extra_params) {
    std::string day;
    if (const std::string* millis = find_param(extra_params, "option_delivery_date")) {
        // The exchange argument selects OKX's day format: 1719561600000 falls on 28 June 2024 UTC
        // and gives 240628. A failure returns here, before any part of the id is built.
        auto date = zq_core::domain::get_delivery_date(*millis, zq_core::domain::exchanges::OkxOption);
        if (!date) return std::unexpected(zq_core::domain::GeneralError("Invalid delivery date timestamp: " + *millis));
        day = std::move(*date);
    }
    const std::string* strike = find_param(extra_params, "option_price");
    const std::string* type = find_param(extra_params, "option_type");
    // The parts are positional, so their order and dashes must stay: BTC, USD, 240628, "60000" and
    // "call" give BTC-USD-240628-60000-C. With the type "cal" the id ends in "60000-", without a
    // letter.
    std::string id = pair.base;
    id.append("-").append(pair.quote).append("-").append(day).append("-");
    if (strike != nullptr) id.append(*strike);
    id.append("-");
    if (type != nullptr) id.append(option_type_part(*type));
    return id;
}

}  // namespace ri_vevizidav::okx::models
