// The deadline every case has (support/test_main.h), tried on a test program whose cases never end
// (tests/cpp/tools/deadline_probe.cpp), run with a deadline of 2 s: the program fails naming the case, with its
// first failure where it has one, and none of the processes it started (a stopped one and its child) is left.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_main_deadline_test {
namespace {

using ::testing::HasSubstr;

struct ProbeRun {
    bool ended = false;  // within the test's limit, its output closed
    int status = 0;
    std::string output;  // standard output and error
};

// The probe's case `test` run with a deadline of 2 s (a failed case's: 1 s after its failure), in a process group
// and a temporary directory of its own; its output read until every process that holds it has ended, for at most
// 30 s (the group is killed then).
ProbeRun run_probe(const std::string& test) {
    const auto directory = std::filesystem::temp_directory_path() /
                           ("deadline-test-" + std::to_string(::getpid()) + "-" + test.substr(test.find('.') + 1));
    std::filesystem::create_directories(directory);
    const std::string probe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "deadline_probe");
    // Made before the fork: the child of a process with threads may only make async-signal-safe calls.
    std::vector<std::string> arguments{probe, "--gtest_filter=" + test};
    std::vector<std::string> environment{"KESTRELON_TEST_DEADLINE=2", "TMPDIR=" + directory.string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        if (!variable.starts_with("KESTRELON_TEST_DEADLINE=") && !variable.starts_with("TMPDIR=")) {
            environment.push_back(variable);
        }
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    ProbeRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd readable{out[0], POLLIN, 0};
    for (char buffer[4096];;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now()).count();
        if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) != 1) break;
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            run.ended = true;
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    if (!run.ended) ::kill(-pid, SIGKILL);
    ::waitpid(pid, &run.status, 0);
    std::filesystem::remove_all(directory);
    return run;
}

// Whether process `pid` has ended (gone, or a zombie not reaped yet), within 5 s.
bool ended(const std::string& pid) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        std::ifstream file("/proc/" + pid + "/stat");
        std::string stat;
        std::getline(file, stat);
        const auto close = stat.rfind(')');
        if (!file || close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' ||
            stat[close + 2] == 'X') {
            return true;
        }
        if (std::chrono::steady_clock::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The pid the probe printed as "<role> <pid>", or "".
std::string pid_of(const std::string& output, const std::string& role) {
    std::smatch found;
    return std::regex_search(output, found, std::regex(role + " (\\d+)\\n")) ? found[1].str() : std::string();
}

TEST(TestDeadline, ACaseThatDoesNotEndFailsNamedAndLeavesNoProcessItStarted) {
    struct Case {
        std::string test;
        std::vector<std::string> said;  // what the failure says beside the case's name
    };
    const Case cases[] = {
        {"DeadlineProbe.BlocksBehindAStoppedHolder", {" had not ended 2 s after it began: the program ends here"}},
        {"DeadlineProbe.FailsAndThenBlocks",
         {" had not ended 1 s after its first failure (",
          "deadline_probe.cpp:", "the probe's planted failure): the program ends here"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        const ProbeRun run = run_probe(c.test);
        ASSERT_TRUE(run.ended) << "the probe's output did not end within 30 s:\n" << run.output;
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status << "\n" << run.output;
        EXPECT_THAT(run.output, HasSubstr("[  FAILED  ] " + c.test + c.said[0]));
        for (const std::string& said : c.said) EXPECT_THAT(run.output, HasSubstr(said));
        const std::string holder = pid_of(run.output, "holder");
        const std::string waiter = pid_of(run.output, "waiter");
        ASSERT_FALSE(holder.empty() || waiter.empty()) << run.output;
        EXPECT_THAT(run.output, HasSubstr("the processes it started were killed: " + holder + " (deadline_probe), " +
                                          waiter + " (deadline_probe)"));
        EXPECT_TRUE(ended(holder)) << holder;
        EXPECT_TRUE(ended(waiter)) << waiter;
    }
}

}  // namespace
}  // namespace test_main_deadline_test
