#pragma once

// The threads of this process that bear a name (their `comm`): counted by name, since a sanitizer may run a thread
// of its own until the very end.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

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

// The count once threads that have been joined are gone from the list: a joined thread's entry can outlive its
// join for a moment (the kernel wakes the joiner before it unlists the thread), so the count is read until it is
// at most `expected`, for up to 10 s, and the last reading is returned.
inline std::size_t threads_named_once_exited(std::string_view wanted, std::size_t expected) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::size_t count = threads_named(wanted);
        if (count <= expected || std::chrono::steady_clock::now() >= limit) return count;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace support
