/*
 * Joins the system's message for an error number with the number itself.
 */
#include "platform/process/os_error.h"

#include <system_error>

namespace platform::process {

std::string os_error_text(int error) {
    return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace platform::process
