#pragma once

// The process-wide executor: one Asio io_context run by a pool of threads.
//
//     auto ex = runtime().executor();        // started on first use
//     shutdown();                            // stops and joins the pool; idempotent
//
// `runtime()` starts the pool lazily with `default_thread_count()` threads. `shutdown()` stops it and joins
// its threads; the Python module calls it from an atexit hook, before the interpreter finalises, and the C++
// test programs and benchmarks at the end of `main`, before the statics are destroyed. Stopping first ends
// every task spawned on the runtime (task.h) that is still running: each is cancelled and unwinds on the pool,
// so no coroutine frame is left suspended with what it holds; tasks spawned meanwhile end at their start. After
// the shutdown nothing runs any more: work posted to the stopped runtime is abandoned, and `runtime()` keeps
// returning the stopped instance rather than starting threads during finalisation.
//
// A `Runtime` object of its own (tests, tools) stops the same way in its destructor and destroys the work still
// queued.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/async/executor.h"

namespace platform::async {

class Runtime {
public:
    explicit Runtime(std::size_t threads);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    [[nodiscard]] Executor executor() { return io_.get_executor(); }
    [[nodiscard]] asio::io_context& context() { return io_; }
    [[nodiscard]] std::size_t thread_count() const { return thread_count_; }

    // Ends the tasks still running (each is cancelled; waits at most 10 s, logged past it), stops the
    // io_context and joins its threads. Idempotent. Called from a pool thread it only stops the io_context,
    // leaving the tasks as they are; the owner's later `stop()` or destructor joins.
    void stop();
    [[nodiscard]] bool stopped() const { return stopped_.load(std::memory_order_acquire); }
    // True on the pool's own threads; blocking waits must never happen there.
    [[nodiscard]] bool running_in_this_thread();

private:
    void run_worker();
    void end_tasks();

    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::size_t thread_count_;
    std::vector<std::thread> threads_;
    std::mutex join_mutex_;
    std::atomic<bool> stopped_{false};
};

// The number of CPUs the process may run on, at least 2.
std::size_t default_thread_count();

// The process-wide runtime, started on first use.
Runtime& runtime();

// True on a thread of the process-wide runtime's pool (never starts the runtime).
bool in_process_runtime_thread() noexcept;

// Stops and joins the process-wide runtime (if it was started). Idempotent.
void shutdown();

}  // namespace platform::async
