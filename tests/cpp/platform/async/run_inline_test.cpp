#include "platform/async/run_inline.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/async/time.h"

namespace platform::async {
namespace run_inline_test {
namespace {

using namespace std::chrono_literals;

Awaitable<std::string> nested(int depth) {
    if (depth == 0) co_return std::string("done");
    auto inner = nested(depth - 1);
    co_return co_await std::move(inner) + "!";
}

Awaitable<int> failing() {
    throw std::runtime_error("refused");
    co_return 0;
}

// Work that does wait (here on a timer of its own executor) still ends before the call returns.
Awaitable<std::thread::id> sleeping() {
    co_await sleep(5ms);
    co_return std::this_thread::get_id();
}

TEST(RunInline, RunsToTheEndOnTheCallingThreadAndCanBeUsedAgain) {
    EXPECT_EQ(run_inline(nested(3)), "done!!!");
    EXPECT_EQ(run_inline(sleeping()), std::this_thread::get_id());
    try {
        (void)run_inline(failing());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "refused");
    }
    EXPECT_EQ(run_inline(nested(0)), "done");  // the thread's context is fine after a failure
}

}  // namespace
}  // namespace run_inline_test
}  // namespace platform::async
