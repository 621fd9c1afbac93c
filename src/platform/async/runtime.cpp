#include "platform/async/runtime.h"

#include <sched.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include <fmt/ranges.h>

#include "platform/async/detail/live_tasks.h"
#include "platform/async/detail/wakes_in_flight.h"
#include "platform/log/log.h"
#include "platform/process/fork.h"
#include "platform/process/thread_start.h"

namespace platform::async {

namespace {
constexpr std::string_view log_target = "platform::async::runtime";
// How long a stopping runtime waits for its cancelled tasks to end.
constexpr std::chrono::seconds kTaskEndWait{10};

std::mutex global_mutex;
Runtime* global_runtime = nullptr;  // never destroyed: outlives every static that might still post to it
bool global_shut_down = false;
thread_local const Runtime* worker_of = nullptr;  // the runtime whose pool this thread belongs to

// A forked child has none of the pool's threads: the parent's runtime is left as it is (its io_context shares the
// parent's epoll instance, and its queues may hold work and locks of threads that are gone), and the child's first
// use starts a runtime of its own.
void forget_parent_runtime() noexcept {
    platform::process::renew(global_mutex);
    global_runtime = nullptr;
}
[[maybe_unused]] const bool runtime_fork_step = (platform::process::on_fork_child(&forget_parent_runtime), true);
}  // namespace

Runtime::Runtime(std::size_t threads) : io_(static_cast<int>(threads == 0 ? 1 : threads)), thread_count_(threads) {
    work_.emplace(io_.get_executor());
    threads_.reserve(threads);
    // One thread at a time, each with room left for it and started in full before the next (thread_start.h).
    platform::process::fit_allocator_to_address_limit();
    std::string failure;
    for (std::size_t i = 0; i < threads; ++i) {
        auto thread = platform::process::start_module_thread([this] { run_worker(); });
        if (!thread) {
            failure = std::move(thread.error());
            break;
        }
        threads_.push_back(std::move(*thread));
    }
    if (failure.empty()) return;
    // A thread the system would not start: the ones started end, and the failure says what could not be done, as an
    // error its caller raises (never a thread left joinable).
    const std::size_t started = threads_.size();
    work_.reset();
    io_.stop();
    for (auto& thread : threads_) thread.join();
    threads_.clear();
    throw std::runtime_error(platform::process::thread_start_failure(
        "the asynchronous runtime's thread " + std::to_string(started + 1) + " of " + std::to_string(threads),
        failure));
}

Runtime::~Runtime() {
    stop();
    // Only when the runtime is destroyed from one of its own threads can that thread still be joinable here.
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.detach();
    }
}

void Runtime::run_worker() {
    worker_of = this;
    for (;;) {
        try {
            io_.run();
            return;
        } catch (const std::exception& error) {
            KN_LOG_ERROR(log_target, "A completion handler failed: {}", error.what());
        } catch (...) {
            KN_LOG_ERROR(log_target, "A completion handler failed with an unknown exception");
        }
    }
}

void Runtime::stop() {
    const bool inside = running_in_this_thread();
    if (!stopped_.exchange(true, std::memory_order_acq_rel)) {
        // The tasks still running end first, while the pool runs: a frame left suspended is never freed.
        if (!inside && !threads_.empty()) end_tasks();
        work_.reset();
        io_.stop();
    }
    // A pool thread only signals: joining from inside the pool could wait on a thread that waits for us.
    // Threads outside the pool join all workers, so nothing runs on the io_context once this returns.
    if (inside) return;
    std::lock_guard lock(join_mutex_);
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    // A wake-up posted from another thread may still hold an executor of this io_context.
    if (!detail::wait_for_wakes_in_flight(kTaskEndWait)) {
        KN_LOG_WARN(log_target, "A wake-up was still in flight {}s after the runtime stopped", kTaskEndWait.count());
    }
}

void Runtime::end_tasks() {
    const auto left = asio::use_service<detail::LiveTasks>(io_).end_all(kTaskEndWait);
    if (left.empty()) return;
    KN_LOG_WARN(log_target, "{} task(s) still running {}s after the runtime began to stop; not waited for: {}",
                left.size(), kTaskEndWait.count(), fmt::join(left, ", "));
}

bool Runtime::running_in_this_thread() { return io_.get_executor().running_in_this_thread(); }

std::size_t default_thread_count() {
    // The CPUs this process may run on (a process pinned to two of eight gets two), else the machine's count.
    std::size_t n = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) n = static_cast<std::size_t>(CPU_COUNT(&allowed));
    return n < 2 ? 2 : n;
}

Runtime& runtime() {
    std::lock_guard lock(global_mutex);
    if (!global_runtime) global_runtime = new Runtime(global_shut_down ? 0 : default_thread_count());
    if (global_shut_down) global_runtime->stop();
    return *global_runtime;
}

bool in_process_runtime_thread() noexcept {
    if (worker_of == nullptr) return false;
    std::lock_guard lock(global_mutex);
    return worker_of == global_runtime;
}

void shutdown() {
    Runtime* rt = nullptr;
    {
        std::lock_guard lock(global_mutex);
        global_shut_down = true;
        rt = global_runtime;
    }
    if (rt) rt->stop();
}

}  // namespace platform::async
