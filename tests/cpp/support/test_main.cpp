#include "support/test_main.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "platform/async/runtime.h"

namespace support {

namespace {

struct EndSteps {
    std::mutex mutex;
    std::vector<std::function<void()>> steps;
};

EndSteps& end_steps() {
    static auto* instance = new EndSteps();  // never destroyed: registered from other static objects
    return *instance;
}

// The limit of a case, of a suite's set-up or tear-down and of the program's end (test_main.h).
std::chrono::seconds deadline_limit() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr std::chrono::seconds usual{300};
#else
    constexpr std::chrono::seconds usual{60};
#endif
    const char* set = std::getenv("KESTRELON_TEST_DEADLINE");
    if (set == nullptr || *set == '\0') return usual;
    char* end = nullptr;
    const long long seconds = std::strtoll(set, &end, 10);
    if (*end != '\0' || seconds < 0) {
        std::fprintf(stderr, "KESTRELON_TEST_DEADLINE=%s is no count of seconds: the limit is %lld s\n", set,
                     static_cast<long long>(usual.count()));
        return usual;
    }
    return std::chrono::seconds(seconds);
}

struct Process {
    pid_t pid;
    std::string command;
};

// Every process by its parent, from /proc/<pid>/stat ("<pid> (<command>) <state> <parent> ...").
std::map<pid_t, std::vector<Process>> processes_by_parent() {
    std::map<pid_t, std::vector<Process>> out;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return out;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(file, stat);
        const auto open = stat.find('(');
        const auto close = stat.rfind(')');  // the command may hold parentheses itself
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
        out[static_cast<pid_t>(parent)].push_back({static_cast<pid_t>(pid), stat.substr(open + 1, close - open - 1)});
    }
    ::closedir(proc);
    return out;
}

// Ends the processes this one started (by any of its threads) and theirs: each stopped as it is found, so that
// none starts another meanwhile, then all killed. The ones ended, as "<pid> (<command>)".
std::string end_descendants() {
    std::vector<Process> found;
    std::set<pid_t> seen;
    for (bool more = true; more;) {
        more = false;
        auto by_parent = processes_by_parent();
        std::vector<pid_t> parents{::getpid()};
        for (std::size_t i = 0; i < parents.size(); ++i) {
            for (const Process& child : by_parent[parents[i]]) {
                parents.push_back(child.pid);
                if (!seen.insert(child.pid).second) continue;
                ::kill(child.pid, SIGSTOP);
                found.push_back(child);
                more = true;
            }
        }
    }
    std::string out;
    for (const Process& process : found) {
        ::kill(process.pid, SIGKILL);
        out += (out.empty() ? "" : ", ") + std::to_string(process.pid) + " (" + process.command + ")";
    }
    return out;
}

// The deadline of each case, of each suite's set-up and tear-down and of the program's end, watched by a thread of
// its own (test_main.h). The test thread only sets the deadline and the names it reports; the watch reads the
// deadline without a lock, so that a process forked by a test never inherits a lock held by it.
//
// The watch ends just before each fork() and starts again after it, in this process only: a test that forks from a
// program of one thread still does so (ThreadSanitizer runs a child forked from several threads with its signal
// handling off, so a child that stops itself in a handler would go on instead).
class Deadlines : public testing::EmptyTestEventListener {
public:
    explicit Deadlines(std::chrono::seconds limit)
        : limit_(limit), after_failure_(std::min(limit / 2, std::chrono::seconds(30))) {
        if (limit_.count() <= 0) return;
        start_watch();
        instance_ = this;
        static const bool registered = ::pthread_atfork(&before_fork, &after_fork, &after_fork) == 0;
        (void)registered;
    }
    // GoogleTest deletes its listeners as the program exits, which a test may make happen from within a case (a
    // death test's child calling exit()): the watch is ended there too.
    ~Deadlines() override {
        stop();
        if (instance_ == this) instance_ = nullptr;
    }

    void OnTestSuiteStart(const testing::TestSuite& suite) override {
        arm(std::string("the set-up of ") + suite.name());
    }
    void OnTestStart(const testing::TestInfo& test) override {
        arm(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.failed()) return;
        std::lock_guard lock(mutex_);
        if (!failure_.empty()) return;
        std::string summary = result.summary();
        for (char& c : summary) {
            if (c == '\n') c = ' ';
        }
        failure_ = std::string(result.file_name() ? result.file_name() : "unknown file") + ":" +
                   std::to_string(result.line_number()) + ": " + summary.substr(0, 300);
        const auto sooner = Clock::now() + after_failure_;
        if (deadline_.load() != kNone && sooner.time_since_epoch().count() < deadline_.load()) {
            deadline_ = sooner.time_since_epoch().count();
            since_failure_ = true;
        }
    }
    void OnTestEnd(const testing::TestInfo& test) override {
        arm(std::string("the tear-down of ") + test.test_suite_name());
    }
    void OnTestSuiteEnd(const testing::TestSuite&) override { disarm(); }

    // After the last test: the runtime's shutdown and the end steps.
    void arm_program_end() { arm("the end of the program (the runtime's shutdown and the end steps)"); }

    void stop() {
        stopping_ = true;
        if (!watch_.joinable()) return;
        // A process forked from this one (a death test's child) has no watch to wait for: joining it would wait
        // for ever.
        if (::getpid() == owner_) {
            watch_.join();
        } else {
            watch_.detach();
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::rep kNone = 0;

    void arm(std::string what) {
        std::lock_guard lock(mutex_);
        what_ = std::move(what);
        failure_.clear();
        since_failure_ = false;
        deadline_ = (Clock::now() + limit_).time_since_epoch().count();
    }
    void disarm() { deadline_ = kNone; }

    void start_watch() {
        pausing_ = false;
        watch_ = std::thread([this] { watch(); });
    }

    // Forks are taken one at a time from here to after_fork, so that two never pause the watch at once.
    static void before_fork() {
        fork_mutex_.lock();
        Deadlines* self = instance_;
        if (self == nullptr || ::getpid() != self->owner_ || !self->watch_.joinable()) return;
        self->pausing_ = true;
        self->watch_.join();
        self->paused_ = true;
    }
    // In the parent the watch goes on; the child has none.
    static void after_fork() {
        Deadlines* self = instance_;
        if (self != nullptr && self->paused_) {
            self->paused_ = false;
            if (::getpid() == self->owner_ && !self->stopping_) self->start_watch();
        }
        fork_mutex_.unlock();
    }

    void watch() {
        ::pthread_setname_np(::pthread_self(), "test-deadline");
        while (!stopping_ && !pausing_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const Clock::rep deadline = deadline_;
            if (deadline == kNone || Clock::now().time_since_epoch().count() < deadline) continue;
            std::string what;
            std::string late;
            {
                std::lock_guard lock(mutex_);
                if (deadline_ != deadline) continue;  // the case ended meanwhile
                what = what_;
                if (since_failure_) {
                    late = std::to_string(after_failure_.count()) + " s after its first failure (" + failure_ + ")";
                } else {
                    late = std::to_string(limit_.count()) + " s after it began";
                    if (!failure_.empty()) late += " (its first failure: " + failure_ + ")";
                }
            }
            end_here(what, late);
        }
    }

    // Names what did not end and when it should have, ends the processes the test started and the program.
    [[noreturn]] void end_here(const std::string& what, const std::string& late) {
        const std::string ended = end_descendants();
        std::string text = "[  FAILED  ] " + what + " had not ended " + late + ": the program ends here";
        if (!ended.empty()) text += "; the processes it started were killed: " + ended;
        text += " (a case's limit is " + std::to_string(limit_.count()) +
                " s: KESTRELON_TEST_DEADLINE=<seconds> sets it)\n";
        // The test thread may be blocked holding stdout's lock: its output is flushed only if it is free.
        if (::ftrylockfile(stdout) == 0) {
            std::fflush(stdout);
            ::funlockfile(stdout);
        }
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }

    const pid_t owner_ = ::getpid();  // the process whose thread the watch is
    const std::chrono::seconds limit_;
    const std::chrono::seconds after_failure_;  // a failed case's, when sooner: 30 s, or half the limit
    std::atomic<Clock::rep> deadline_{kNone};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> pausing_{false};  // the watch ends for a fork
    bool paused_ = false;               // it did, and starts again after the fork (under fork_mutex_)
    static inline Deadlines* instance_ = nullptr;
    static inline std::mutex fork_mutex_;
    std::mutex mutex_;  // what_, failure_ and since_failure_
    std::string what_;
    std::string failure_;
    bool since_failure_ = false;  // the deadline is the one after the first failure
    std::thread watch_;
};

}  // namespace

bool at_test_program_end(std::function<void()> step) {
    std::lock_guard lock(end_steps().mutex);
    end_steps().steps.push_back(std::move(step));
    return true;
}

}  // namespace support

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    auto* deadlines = new support::Deadlines(support::deadline_limit());  // owned by GoogleTest's listener list
    testing::UnitTest::GetInstance()->listeners().Append(deadlines);
    const int result = RUN_ALL_TESTS();
    deadlines->arm_program_end();
    platform::async::shutdown();
    std::vector<std::function<void()>> steps;
    {
        std::lock_guard lock(support::end_steps().mutex);
        steps.swap(support::end_steps().steps);
    }
    for (auto& step : steps) step();
    deadlines->stop();
    return result;
}
