#pragma once

// Starting the module's own threads where a process's limits are met (`ulimit -v`, a container's pids limit). Two
// things would end the process there instead of failing a call: a thread whose first use of thread-local storage
// finds no memory (the system allocates the storage of a library loaded at run time, this module's and the C++
// runtime's, at that first use, and ends the process when it cannot: "cannot allocate memory for thread-local data"),
// and threads started side by side whose first allocations (each thread's memory arena) together take the last of
// the address space. So each thread of the module is started only with room left for it (`room_for_a_thread`), and
// its starter waits until it has taken its storage and made its first allocation (`ThreadStarted`) before starting
// the next: a thread the process has no room for is a failure its caller returns, with `thread_start_failure`'s text.

#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace platform::process {

// "Failed to start <what>: <cause>; a limit on the process's threads or address space was met: <what helps>".
std::string thread_start_failure(std::string_view what, std::string_view cause);

// Under an address-space limit (`ulimit -v`) each thread's own memory arena (64 MB of address space reserved when the
// thread first allocates) would take most of it: the C library is then held to two arenas, as MALLOC_ARENA_MAX=2
// does, unless the environment says otherwise. Nothing changes without such a limit. Once per process; call before
// the module's first threads start.
void fit_allocator_to_address_limit() noexcept;

// Why a thread cannot be started now, before it is tried: the address-space limit (`ulimit -v`) leaves less than its
// stack and its first allocations need. Nothing where there is no such limit, or it cannot be read.
std::expected<void, std::string> room_for_a_thread();

// The handshake of a starting thread: it calls `claim()` first thing, the starter `wait()`s for it.
class ThreadStarted {
public:
    // In the new thread: takes its thread-local storage (this module's, the C++ runtime's) and makes the allocation
    // that gives it its memory arena, then lets the starter go on.
    void claim() noexcept;
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool claimed_ = false;
};

// Starts one of the module's threads running `body`: only with room left for it (`room_for_a_thread`), leaving the
// process's signals to Python's thread (signals.h), and in full (`ThreadStarted`) before it returns. What kept it from
// starting, as a cause for `thread_start_failure`, otherwise.
std::expected<std::thread, std::string> start_module_thread(std::function<void()> body);

}  // namespace platform::process
