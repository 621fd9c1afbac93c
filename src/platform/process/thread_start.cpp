#include "platform/process/thread_start.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/process/os_error.h"
#include "platform/process/signals.h"

namespace platform::process {

namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;
// What a thread's first allocations may take beside its stack: its storage, its arena's first heap, what the C
// library's own allocations need while the arena cannot be had.
constexpr std::size_t kFirstAllocations = 16 * kMegabyte;

// The address space the process takes now, from the kernel's account; 0 when it cannot be read.
std::size_t address_space_used() {
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (file == nullptr) return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(file, "%lu", &pages) == 1;
    std::fclose(file);
    const long page = ::sysconf(_SC_PAGESIZE);
    return read && page > 0 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(page) : 0;
}

// The stack a thread is started with when none is asked for.
std::size_t default_stack_size() {
    pthread_attr_t attributes;
    std::size_t size = 8 * kMegabyte;
    if (pthread_getattr_default_np(&attributes) == 0) {
        (void)pthread_attr_getstacksize(&attributes, &size);
        (void)pthread_attr_destroy(&attributes);
    }
    return size;
}

// Written by every thread of the module first: the storage of the module's thread-local variables is allocated then.
thread_local volatile int storage_claimed = 0;

}  // namespace

std::string thread_start_failure(std::string_view what, std::string_view cause) {
    std::string text = "Failed to start ";
    text.append(what);
    text.append(": ");
    text.append(cause);
    text.append(
        "; a limit on the process's threads or address space was met: fewer threads help (the module's pool has one "
        "per CPU the process may run on: run it on fewer CPUs with taskset), and so does more room (a higher "
        "ulimit -v)");
    return text;
}

void fit_allocator_to_address_limit() noexcept {
    static std::once_flag fitted;
    std::call_once(fitted, [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
        if (std::getenv("MALLOC_ARENA_MAX") != nullptr) return;  // the user's own choice
        (void)::mallopt(M_ARENA_MAX, 2);
    });
}

std::expected<void, std::string> room_for_a_thread() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return {};
    const std::size_t used = address_space_used();
    if (used == 0) return {};
    const std::size_t stack = default_stack_size();
    const std::size_t needed = stack + kFirstAllocations;
    const auto allowed = static_cast<std::size_t>(limit.rlim_cur);
    if (used + needed <= allowed) return {};
    const std::size_t left = allowed > used ? allowed - used : 0;
    return std::unexpected("only " + std::to_string(left / kMegabyte) + " MB of the address-space limit (ulimit -v " +
                           std::to_string(allowed / 1024) + ") are left, less than a thread's stack (" +
                           std::to_string(stack / kMegabyte) + " MB) and its first allocations need");
}

void ThreadStarted::claim() noexcept {
    storage_claimed = 1;
    (void)std::uncaught_exceptions();  // the C++ runtime's storage of the thread's exceptions
    std::free(std::malloc(64));        // the thread's arena
    std::lock_guard lock(mutex_);
    claimed_ = true;
    done_.notify_all();
}

void ThreadStarted::wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return claimed_; });
}

std::expected<std::thread, std::string> start_module_thread(std::function<void()> body) {
    if (auto room = room_for_a_thread(); !room) return std::unexpected(std::move(room.error()));
    auto started = std::make_shared<ThreadStarted>();
    std::thread thread;
    {
        const SignalsLeftToCaller blocked;
        try {
            thread = std::thread([started, body = std::move(body)] {
                started->claim();
                body();
            });
        } catch (const std::system_error& error) {
            return std::unexpected(os_error_text(error.code().value()));
        }
    }
    started->wait();
    return thread;
}

}  // namespace platform::process
