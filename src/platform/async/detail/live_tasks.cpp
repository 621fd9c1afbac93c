/*
 * Keeps one mutex-guarded registry of unfinished tasks per execution context. Entries hold weak
 * references, so the registry itself keeps no task state alive. end_all() raises the ending flag,
 * aborts the tasks present and waits on the condition variable that remove() signals, while add()
 * marks later arrivals for abort.
 */
#include "platform/async/detail/live_tasks.h"

#include <algorithm>

#include <boost/asio/execution/context.hpp>
#include <boost/asio/query.hpp>

#include "platform/async/task.h"

namespace platform::async::detail {

LiveTasks& LiveTasks::of(const Executor& ex) {
    return asio::use_service<LiveTasks>(asio::query(ex, asio::execution::context));
}

void LiveTasks::add(const std::shared_ptr<TaskState>& state, std::string name) {
    std::lock_guard lock(mutex_);
    // Not started yet, so nothing else touches the flag.
    if (ending_) state->abort_requested = true;
    live_.insert_or_assign(state.get(), Entry{state, std::move(name)});
}

void LiveTasks::remove(const TaskState* state) {
    std::lock_guard lock(mutex_);
    live_.erase(state);
    if (ending_) ended_.notify_all();
}

bool LiveTasks::ending() {
    std::lock_guard lock(mutex_);
    return ending_;
}

std::vector<std::string> LiveTasks::names() {
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, entry] : live_) {
            if (!entry.state.expired()) names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> LiveTasks::end_all(std::chrono::milliseconds limit) {
    std::vector<std::shared_ptr<TaskState>> running;
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock as the snapshot, so a task is either in `running` or marked by
        // add().
        ending_ = true;
        for (const auto& [key, entry] : live_) {
            if (auto state = entry.state.lock()) running.push_back(std::move(state));
        }
    }
    // Runs without mutex_, which a task ending meanwhile needs in remove().
    for (const auto& state : running) abort_task(state);
    // Held any longer, these references would keep expired() false for a state dropped without
    // remove().
    running.clear();

    std::unique_lock lock(mutex_);
    const auto all_ended = [&] {
        return std::all_of(live_.begin(), live_.end(), [](const auto& item) { return item.second.state.expired(); });
    };
    std::vector<std::string> left;
    // Expiry signals nothing by itself; it is noticed at the next wake-up or when the limit
    // passes.
    if (ended_.wait_for(lock, limit, all_ended)) return left;
    for (const auto& [key, entry] : live_) {
        if (!entry.state.expired()) left.push_back(entry.name);
    }
    std::sort(left.begin(), left.end());
    return left;
}

}  // namespace platform::async::detail
