#include "zq_core/domain/symbol_info.h"

namespace zq_core::domain {

std::optional<OptionType> option_type_from_text(std::string_view text) {
    if (const auto* v = platform::json::Describe<OptionType>::description.find_text(text)) return v->value;
    return std::nullopt;
}

std::optional<LevelAction> level_action_from_text(std::string_view text) {
    if (const auto* v = platform::json::Describe<LevelAction>::description.find_text(text)) return v->value;
    return std::nullopt;
}

}  // namespace zq_core::domain
