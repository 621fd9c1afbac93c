/*
 * Pairs each order of a batch with its own outcome from the envelope's extra information. The
 * result has exactly count elements, whatever the length of the list, so callers can index it by
 * order position. An outcome that cannot be read becomes an error, never a silent success.
 */
#include "ri_vevizidav/bybit/models/batch_outcome.h"

#include <cstdint>

#include "ri_vevizidav/bybit/error_codes.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

using zq_core::domain::ExchangeError;

namespace {

// The entry's code: a JSON integer, or a text of one; none when absent or anything else, which states no outcome the
// entry can be judged by.
std::optional<std::int64_t> entry_code(const platform::json::Value* code) {
    if (code == nullptr) return std::nullopt;
    if (const auto* number = code->if_number()) {
        if (number->is_i64()) return number->as_i64();
        // Accepts a zero written as a float, such as 0.0, as success. Other floats, 1.5 for
        // example, give no code.
        if (number->is_f64() && number->as_f64() == 0.0) return 0;
        return std::nullopt;
    }
    if (const auto* text = code->if_string()) {
        if (const auto value = zq_core::utils::parse_i64_text(*text)) return *value;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::optional<ExchangeError>> batch_entry_errors(
    const std::unordered_map<std::string, platform::json::Value>& ret_ext_info, std::size_t count) {
    const platform::json::Value::Array* list = nullptr;
    // A missing "list", or one that is no array, leaves the pointer null, and every entry then
    // ends in the parsing error below.
    if (const auto found = ret_ext_info.find("list"); found != ret_ext_info.end()) list = found->second.if_array();
    std::vector<std::optional<ExchangeError>> errors;
    errors.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const platform::json::Value* code = nullptr;
        const platform::json::Value* msg = nullptr;
        if (list != nullptr && i < list->size()) {
            code = (*list)[i].find("code");
            msg = (*list)[i].find("msg");
        }
        const auto value = entry_code(code);
        if (!value) {
            // Entries are counted from 1 in the message: index 0 is reported as "entry 1".
            errors.emplace_back(ExchangeError::parsing_error(
                "Unable to parse order: retExtInfo states no outcome for entry " + std::to_string(i + 1)));
            continue;
        }
        // A missing or non-text message becomes empty and does not hide the code, which is still
        // classified.
        const std::string message = (msg != nullptr && msg->is_string()) ? *msg->if_string() : std::string{};
        errors.emplace_back(error_for_code(*value, message));
    }
    return errors;
}

}  // namespace ri_vevizidav::bybit::models
