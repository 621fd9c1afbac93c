#pragma once

// The text the operating system gives for an error number, as file-system errors are shown to users:
// "Permission denied (os error 13)".

#include <string>

namespace platform::process {

std::string os_error_text(int error);

}  // namespace platform::process
