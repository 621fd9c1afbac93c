#pragma once

// Runs a coroutine to its end from a test and returns its result; a coroutine that hangs fails the test.

#include <chrono>
#include <utility>

#include "platform/async/runtime.h"
#include "support/run_on_pool.h"

namespace kestrelon::testing {

// On the process-wide runtime, which the test main stops after the last test.
template <class T>
T run(platform::async::Awaitable<T> task) {
    return support::run_on_pool(platform::async::runtime(), std::move(task), std::chrono::seconds(10));
}

}  // namespace kestrelon::testing
