#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

ChildProcess::ChildProcess(std::vector<std::string> arguments, std::chrono::milliseconds limit) {
    int out[2];
    if (arguments.empty() || ::pipe(out) != 0) return;
    // Made before the fork: the child of a process with threads may make only async-signal-safe calls until it
    // execs, and an allocation there can wait for ever on a lock another thread held at the fork.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char c = 0;
    pollfd ready{out[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (first_line.size() < 4096) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) break;
        if (::read(out[0], &c, 1) != 1 || c == '\n') break;
        first_line.push_back(c);
    }
    ::close(out[0]);
}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int waited_ms = 0; waited_ms < 10'000; waited_ms += 20) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::usleep(20'000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace support
