#include "zq_core/domain/option_name.h"

namespace zq_core::domain {

bool names_option_parts(const std::optional<ExtraParams>& extra_params) {
    if (!extra_params) return false;
    for (const std::string_view key : option_naming_extras) {
        if (extra_params->contains(std::string(key))) return true;
    }
    return false;
}

std::optional<std::string_view> option_name_in_quote(const CurrencyPair& pair,
                                                     const std::optional<ExtraParams>& extra_params) {
    if (names_option_parts(extra_params) || pair.quote.find('-') == std::string::npos) return std::nullopt;
    return std::string_view(pair.quote);
}

CurrencyPair option_position_pair(std::string_view base, std::string_view name, char separator) {
    if (name.size() > base.size() && name.substr(0, base.size()) == base && name[base.size()] == separator) {
        name.remove_prefix(base.size() + 1);
    }
    return CurrencyPair(std::string(base), std::string(name));
}

}  // namespace zq_core::domain
