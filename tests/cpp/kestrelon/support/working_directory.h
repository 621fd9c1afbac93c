#pragma once

// Runs a test body inside a fresh working directory (what a backtest writes, "performance.json", lands there),
// removed with everything in it at the end.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kestrelon::testing {

class WorkingDirectory {
public:
    WorkingDirectory() : previous_(std::filesystem::current_path()) {
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrelon-backtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~WorkingDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    static inline int counter_ = 0;
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace kestrelon::testing
