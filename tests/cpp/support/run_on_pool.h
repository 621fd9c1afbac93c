#pragma once

// Runs a task on a test's own runtime and waits for its result from the test thread, at most `limit`: a task
// that does not finish fails the test with an exception instead of hanging it.

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "platform/async/runtime.h"
#include "platform/async/task.h"

namespace support {

template <class T>
T run_on_pool(platform::async::Runtime& pool, platform::async::Awaitable<T> task, std::chrono::seconds limit) {
    auto future = platform::async::spawn_future(pool.executor(), std::move(task));
    if (future.wait_for(limit) != std::future_status::ready)
        throw std::runtime_error("task did not finish in " + std::to_string(limit.count()) + " s");
    return future.get();
}

}  // namespace support
