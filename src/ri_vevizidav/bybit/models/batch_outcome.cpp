#include "ri_vevizidav/bybit/models/batch_outcome.h"

#include <cstdint>

#include "ri_vevizidav/bybit/error_codes.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

using zq_core::domain::ExchangeError;
using zq_core::domain::ExchangeErrorKind;

namespace {

// The entry's code: a JSON integer, or a text of one. Anything else that is not absent counts as a failure
// with an unknown code, so an unreadable outcome is never taken for a success.
std::optional<std::int64_t> entry_code(const platform::json::Value& code, bool& unreadable) {
    if (const auto* number = code.if_number()) {
        if (number->is_i64()) return number->as_i64();
        if (number->is_f64() && number->as_f64() == 0.0) return 0;
        unreadable = true;
        return std::nullopt;
    }
    if (const auto* text = code.if_string()) {
        if (const auto value = zq_core::utils::parse_i64_text(*text)) return *value;
    }
    unreadable = true;
    return std::nullopt;
}

}  // namespace

std::vector<std::optional<ExchangeError>> batch_entry_errors(
    const std::unordered_map<std::string, platform::json::Value>& ret_ext_info) {
    std::vector<std::optional<ExchangeError>> errors;
    const auto found = ret_ext_info.find("list");
    if (found == ret_ext_info.end()) return errors;
    const auto* list = found->second.if_array();
    if (list == nullptr) return errors;
    errors.reserve(list->size());
    for (const platform::json::Value& entry : *list) {
        const platform::json::Value* code = entry.find("code");
        const platform::json::Value* msg = entry.find("msg");
        const std::string message = (msg != nullptr && msg->is_string()) ? *msg->if_string() : std::string{};
        if (code == nullptr || code->is_null()) {
            errors.emplace_back();
            continue;
        }
        bool unreadable = false;
        const auto value = entry_code(*code, unreadable);
        if (unreadable) {
            errors.emplace_back(ExchangeError::make(ExchangeErrorKind::Unknown, message, std::nullopt));
        } else if (is_rate_limit_code(*value)) {
            errors.emplace_back(
                ExchangeError::make(zq_core::domain::ExchangeErrorType::rate_limit(std::nullopt), message, *value));
        } else {
            errors.emplace_back(error_for_code(*value, message));
        }
    }
    return errors;
}

}  // namespace ri_vevizidav::bybit::models
