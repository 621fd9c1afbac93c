/*
 * Keeps the logging macro out of the `log_error` template's header.
 */
#include "kestrelon/utils/log_error.h"

#include "platform/log/log.h"

namespace kestrelon::utils {

namespace {
constexpr std::string_view log_target = "kestrelon::utils";
}

// Passed as an argument, so braces in `text` stay literal.
void log_error_text(std::string_view text) { KN_LOG_ERROR(log_target, "{}", text); }

}  // namespace kestrelon::utils
