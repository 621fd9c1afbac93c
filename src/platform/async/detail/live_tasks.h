#pragma once

// The tasks started on one execution context that have not ended yet, kept as a service of that context, so that
// a runtime that stops can end them first: each is cancelled and unwinds through its own destructors on a pool
// thread. A task left suspended when its threads stop would keep its coroutine frames (and whatever they hold)
// forever, since nothing resumes or destroys a frame that waits on one of our own channels.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/execution_context.hpp>

#include "platform/async/executor.h"

namespace platform::async::detail {

struct TaskState;

// Cancels the task at its current (or first) wait; does not wait for it.
void abort_task(const std::shared_ptr<TaskState>& state);

class LiveTasks : public asio::execution_context::service {
public:
    static inline asio::execution_context::id id;

    explicit LiveTasks(asio::execution_context& context) : asio::execution_context::service(context) {}

    // The registry of the context `ex` runs on.
    static LiveTasks& of(const Executor& ex);

    // Records a task about to start. Once the tasks are being ended, a newcomer is marked to end at its start.
    void add(const std::shared_ptr<TaskState>& state, std::string name);
    void remove(const TaskState* state);

    // Cancels every live task, and every one started from now on, then waits until all have ended or `limit`
    // has passed. Returns the names of those still running then. Call it while the context's threads still run
    // and from none of them.
    std::vector<std::string> end_all(std::chrono::milliseconds limit);
    // Whether `end_all` has begun.
    bool ending();
    // The names of the tasks that have not ended, sorted (tests and diagnostics).
    std::vector<std::string> names();

private:
    struct Entry {
        std::weak_ptr<TaskState> state;  // expires only if the context destroys the frame unfinished
        std::string name;
    };

    void shutdown() override {}

    std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    std::unordered_map<const TaskState*, Entry> live_;
};

}  // namespace platform::async::detail
