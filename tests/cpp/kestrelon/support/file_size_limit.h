#pragma once

// A file-size limit for the test process while the value lives, its signal (SIGXFSZ) ignored: a write beyond it
// fails with EFBIG ("File too large"), as a write to a full disk fails with ENOSPC.

#include <sys/resource.h>

#include <csignal>

namespace kestrelon::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        ignored_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, previous_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, ignored_);
    }

private:
    rlimit previous_{};
    void (*ignored_)(int) = nullptr;
};

}  // namespace kestrelon::testing
