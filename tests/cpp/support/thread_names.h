#pragma once

// The threads of this process that bear a name (their `comm`): counted by name, since a sanitizer may run a thread
// of its own until the very end.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace support {

inline std::size_t threads_named(std::string_view wanted) {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == wanted) ++count;
    }
    return count;
}

}  // namespace support
