#pragma once

// Runs coroutines of a test on a small pool of its own and waits for them from the test thread.

#include <chrono>
#include <future>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include "platform/async/runtime.h"
#include "platform/async/task.h"

namespace platform::async::testing {

using namespace std::chrono_literals;

class AsyncTest : public ::testing::Test {
protected:
    // Runs `task` on the pool and returns its result; a task that hangs fails the test instead of the run.
    template <class T>
    T run(Awaitable<T> task) {
        auto future = spawn_future(pool_.executor(), std::move(task));
        if (future.wait_for(10s) != std::future_status::ready) {
            throw std::runtime_error("the task did not finish within 10 seconds");
        }
        return future.get();
    }

    Executor executor() { return pool_.executor(); }

    Runtime pool_{4};
};

}  // namespace platform::async::testing
