#include "platform/net/http/transport_threads.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/net/http/transport.h"
#include "platform/process/fork.h"
#include "platform/process/os_error.h"
#include "platform/process/signals.h"
#include "platform/process/thread_start.h"

namespace platform::net::http::detail {

namespace {

constexpr std::string_view log_target = "platform::net::http";
constexpr int exit_wait_seconds = 10;

struct Running {
    pthread_t thread;
    std::shared_ptr<Transport> transport;
    platform::async::StopToken ended;  // fires once the thread has left the transport's `run()`
};

// What a transport thread is started with.
struct ThreadStart {
    Transport* transport;
    platform::async::StopSource ended;
    std::shared_ptr<platform::process::ThreadStarted> started;
};

struct Threads {
    std::mutex mutex;
    std::vector<Running> running;
    bool exiting = false;
};

Threads& threads() {
    static auto* instance = new Threads();  // never destroyed: its threads may be joined after static objects go
    return *instance;
}

// A forked child has none of the parent's transport threads: their records are dropped unread (joining one would
// wait for ever, stopping its transport takes a lock a gone thread may hold), and the child records its own.
void forget_parent_transports() noexcept {
    auto& state = threads();
    platform::process::renew(state.mutex);
    new (&state.running) std::vector<Running>();  // the parent's records are left unfreed
}
[[maybe_unused]] const bool transports_fork_step = (platform::process::on_fork_child(&forget_parent_transports), true);

void* run_transport(void* argument) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    std::exchange(start->started, nullptr)->claim();
    start->transport->run();
    start->ended.fire();
    return nullptr;
}

// Joins the threads that have ended. Holds the lock.
void join_ended(std::vector<Running>& running) {
    std::erase_if(running, [](const Running& r) { return pthread_tryjoin_np(r.thread, nullptr) == 0; });
}

// At exit, before the libraries' clean-up: stops every transport and joins its thread. Transfers still in flight
// are left as they are: nothing may resume their coroutines any more.
void end_transports_at_exit() {
    auto& state = threads();
    std::lock_guard lock(state.mutex);
    state.exiting = true;
    for (auto& r : state.running) r.transport->abandon();
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += exit_wait_seconds;
    // Threads left running keep their transports: a transfer they hold may still be in use.
    std::erase_if(state.running,
                  [&](const Running& r) { return pthread_timedjoin_np(r.thread, nullptr, &deadline) == 0; });
    if (!state.running.empty()) {
        KN_LOG_WARN(log_target, "{} HTTP transport thread(s) still closing after {}s at exit; not waited for",
                    state.running.size(), exit_wait_seconds);
    }
}

}  // namespace

bool start_transport_thread(const std::shared_ptr<Transport>& transport) {
    auto& state = threads();
    std::lock_guard lock(state.mutex);
    if (state.exiting) return false;
    // Registered after libcurl's global set-up (and so OpenSSL's), so it runs before their clean-up at exit.
    static const bool at_exit_registered = std::atexit(end_transports_at_exit) == 0;
    (void)at_exit_registered;
    join_ended(state.running);
    if (auto room = platform::process::room_for_a_thread(); !room) {
        throw std::runtime_error(platform::process::thread_start_failure("the HTTP transport thread", room.error()));
    }
    auto started = std::make_shared<platform::process::ThreadStarted>();
    auto start = std::make_unique<ThreadStart>(ThreadStart{transport.get(), {}, started});
    platform::async::StopToken ended = start->ended.token();
    pthread_t thread{};
    const platform::process::SignalsLeftToCaller blocked;  // as the pool's threads, it leaves signals to Python's
    if (const int error = pthread_create(&thread, nullptr, run_transport, start.get()); error != 0) {
        throw std::runtime_error(platform::process::thread_start_failure("the HTTP transport thread",
                                                                         platform::process::os_error_text(error)));
    }
    start.release();  // the thread's now
    started->wait();  // started in full before anything else is (thread_start.h)
    state.running.push_back({thread, transport, std::move(ended)});
    return true;
}

platform::async::Awaitable<void> end_transport_thread(std::shared_ptr<Transport> transport) {
    platform::async::StopToken ended;
    {
        auto& state = threads();
        std::lock_guard lock(state.mutex);
        auto found = std::ranges::find(state.running, transport, &Running::transport);
        if (found == state.running.end()) co_return;  // never started, or joined already
        ended = found->ended;
    }
    transport->stop();
    co_await ended.wait();
    // The thread has closed its pool and is leaving: the join waits for nothing more than its exit. It stays
    // recorded until then, so that the exit hook still knows it should this wait be cut short.
    auto& state = threads();
    std::lock_guard lock(state.mutex);
    auto found = std::ranges::find(state.running, transport, &Running::transport);
    if (found == state.running.end()) co_return;  // joined meanwhile by another start or the exit hook
    pthread_join(found->thread, nullptr);
    state.running.erase(found);
}

}  // namespace platform::net::http::detail
