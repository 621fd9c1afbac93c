#include "platform/async/runtime.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/async/detail/wakes_in_flight.h"
#include "platform/async/task.h"

namespace platform::async {
namespace runtime_test {
namespace {

// The pool's default size follows the CPUs the process may run on, not the machine's: a process pinned to one
// CPU gets the floor of two, pinned to three gets three.
TEST(RuntimeThreads, DefaultCountFollowsTheCpusTheProcessMayRunOn) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) cpus.push_back(cpu);
    }
    auto pin_to = [&](std::size_t count) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (std::size_t i = 0; i < count; ++i) CPU_SET(cpus[i], &set);
        return sched_setaffinity(0, sizeof(set), &set) == 0;
    };
    ASSERT_TRUE(pin_to(1));
    EXPECT_EQ(default_thread_count(), 2u);
    if (cpus.size() >= 3) {
        ASSERT_TRUE(pin_to(3));
        EXPECT_EQ(default_thread_count(), 3u);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(default_thread_count(), std::max<std::size_t>(2, cpus.size()));
}

// The pool's threads block the signals the process is sent (they are Python's thread's to see), whatever the
// mask of the thread that made the pool, and leave that thread's own mask as it was.
TEST(RuntimeThreads, LeaveTheProcessSignalsToTheThreadThatMadeThem) {
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
    ASSERT_FALSE(sigismember(&before, SIGINT));
    Runtime pool(2);
    for (int i = 0; i < 8; ++i) {
        auto mask = spawn_future(pool.executor(), []() -> Awaitable<sigset_t> {
            sigset_t blocked;
            pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
            co_return blocked;
        }());
        const sigset_t blocked = mask.get();
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGCHLD}) {
            EXPECT_TRUE(sigismember(&blocked, signal)) << signal;
        }
        EXPECT_FALSE(sigismember(&blocked, SIGSEGV));
    }
    sigset_t after;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    EXPECT_FALSE(sigismember(&after, SIGINT));
    EXPECT_FALSE(sigismember(&after, SIGTERM));
}

// A thread that has posted a waiter's resumption still holds the waiter's executor for a moment: a runtime stopping
// in that moment (its waiter resumed and let it go) keeps its io_context until the wake-up is over.
// A pool whose threads the system will not all start (here an address-space limit too small for their stacks) is an
// error that names what failed, the threads it had started ended: never a thread left joinable, which ends the
// process. Run in a child process, whose limit is its own.
TEST(RuntimeThreads, AThreadTheSystemWillNotStartIsAnErrorNamingIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own allocations need address space beyond any small limit";
#endif
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (24u << 20);
        const rlimit address_space{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &address_space) != 0) ::_exit(2);
        try {
            Runtime pool(256);
        } catch (const std::runtime_error& error) {
            const std::string what = error.what();
            ::_exit(what.starts_with("Failed to start the asynchronous runtime's thread ") &&
                            what.find(" of 256") != std::string::npos &&
                            what.find("a limit on the process's threads or address space was met") != std::string::npos
                        ? 0
                        : 3);
        }
        ::_exit(4);  // every thread started: the limit did not hold
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(RuntimeStop, WaitsForAWakeUpStillInFlight) {
    std::optional<Runtime> pool(std::in_place, 2);
    std::promise<void> held;
    std::promise<void> release;
    std::thread waker([&] {
        detail::WakeInFlight wake;
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        pool.reset();
        stopped = true;
    });
    // Nothing can say "still waiting" but time: a runtime that did not wait would be gone at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped);
    release.set_value();
    stopper.join();
    waker.join();
    EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace runtime_test
}  // namespace platform::async
