#include "support/management_stand_in.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "support/fixtures.h"

namespace support {

TempFile::TempFile(const std::string& text) {
    char name[] = "/tmp/kn-management-XXXXXX";
    const int fd = ::mkstemp(name);
    path = name;
    if (fd >= 0) {
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

TempFile::~TempFile() { std::filesystem::remove(path); }

ManagementStandIn::ManagementStandIn(std::string_view token, std::vector<std::string> extra) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> arguments{
        python_executable(), (source_root() / "tests/fakes/management.py").string(), "--port", "0", "--token",
        std::string(token)};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    pollfd ready{out[0], POLLIN, 0};
    while (line.size() < 4096 && ::poll(&ready, 1, 60'000) == 1 && ::read(out[0], &c, 1) == 1 && c != '\n') {
        line.push_back(c);
    }
    ::close(out[0]);
    std::smatch match;
    if (std::regex_search(line, match, std::regex(R"(listening: (\S+))"))) url = match[1];
}

ManagementStandIn::~ManagementStandIn() {
    if (pid_ <= 0) return;
    // Asked to stop, then killed if it has not ended within ten seconds: a stand-in that hangs on its way out
    // must not hang the test.
    ::kill(pid_, SIGTERM);
    for (int waited_ms = 0; waited_ms < 10'000; waited_ms += 20) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        ::usleep(20'000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace support
