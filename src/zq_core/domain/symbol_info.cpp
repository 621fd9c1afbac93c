/*
 * Turns texts into option kinds and level actions, giving none for a text that is not recognised.
 */
#include "zq_core/domain/symbol_info.h"

#include <cctype>
#include <string>

namespace zq_core::domain {

std::optional<OptionType> option_type_from_param(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "c" || lower == "call") return OptionType::Call;
    if (lower == "p" || lower == "put") return OptionType::Put;
    return std::nullopt;
}

std::optional<char> option_letter_of_param(std::string_view text) {
    const auto type = option_type_from_param(text);
    if (!type) return std::nullopt;
    return option_letter(*type);
}

std::optional<OptionType> option_type_from_text(std::string_view text) {
    // Looks up the spellings listed in the JSON description, so a spelling added there is read
    // here too. "cALL" finds nothing here, though option_type_from_param takes it.
    if (const auto* v = platform::json::Describe<OptionType>::description.find_text(text)) return v->value;
    return std::nullopt;
}

std::optional<LevelAction> level_action_from_text(std::string_view text) {
    if (const auto* v = platform::json::Describe<LevelAction>::description.find_text(text)) return v->value;
    return std::nullopt;
}

}  // namespace zq_core::domain
