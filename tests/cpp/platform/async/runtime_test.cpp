#include "platform/async/runtime.h"

#include <sched.h>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace runtime_test
}  // namespace platform::async
