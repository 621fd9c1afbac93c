#pragma once

// Runs a coroutine to its end from a test and returns its result; a coroutine that hangs fails the test.

#include <chrono>
#include <future>
#include <stdexcept>

#include "platform/async/runtime.h"
#include "platform/async/task.h"

namespace kestrelon::testing {

template <class T>
T run(platform::async::Awaitable<T> task) {
    // Stopped at exit but never destroyed, like the process-wide runtime: destroying it would destroy the
    // frames of tasks still waiting on channels during static destruction.
    static platform::async::Runtime* pool = new platform::async::Runtime(2);
    static const struct StopAtExit {
        ~StopAtExit() { pool->stop(); }
    } stop_at_exit;
    auto future = platform::async::spawn_future(pool->executor(), std::move(task));
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        throw std::runtime_error("the coroutine did not finish within 10 seconds");
    }
    return future.get();
}

}  // namespace kestrelon::testing
