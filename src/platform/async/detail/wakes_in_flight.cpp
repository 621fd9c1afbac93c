/*
 * Keeps one process-wide count of wake-ups under way: each WakeInFlight raises it for its
 * lifetime, and a stopping runtime polls it until it reads zero or the limit passes.
 */
#include "platform/async/detail/wakes_in_flight.h"

#include <atomic>
#include <thread>

#include "platform/process/fork.h"

namespace platform::async::detail {

namespace {
std::atomic<long> in_flight{0};

// The wake-ups of a forked child's parent are no longer under way there.
void forget_parent_wakes() noexcept { in_flight.store(0, std::memory_order_relaxed); }
[[maybe_unused]] const bool wakes_fork_step = (platform::process::on_fork_child(&forget_parent_wakes), true);
}  // namespace

WakeInFlight::WakeInFlight() noexcept { in_flight.fetch_add(1, std::memory_order_acq_rel); }

// The release half pairs with the acquire load in the polling loop.
WakeInFlight::~WakeInFlight() { in_flight.fetch_sub(1, std::memory_order_acq_rel); }

bool wait_for_wakes_in_flight(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (in_flight.load(std::memory_order_acquire) != 0) {
        // Checked after the count, so a zero limit still succeeds when nothing is in flight.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace platform::async::detail
