#include "platform/process/fork.h"

#include <pthread.h>

#include <array>
#include <atomic>

namespace platform::process {

namespace {

// No allocation and no lock: registration happens at start-up and on first use, the steps run in a forked child.
constexpr std::size_t kMaxSteps = 32;

struct Steps {
    std::atomic<std::uint64_t> generation{0};
    std::array<std::atomic<void (*)() noexcept>, kMaxSteps> steps{};
    std::atomic<std::size_t> count{0};
};

Steps& steps() {
    static Steps instance;
    return instance;
}

void in_child() noexcept {
    Steps& state = steps();
    state.generation.fetch_add(1, std::memory_order_relaxed);
    const std::size_t count = state.count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count && i < kMaxSteps; ++i) {
        if (auto* step = state.steps[i].load(std::memory_order_acquire)) step();
    }
}

// Registered before anything can read the generation or register a step.
Steps& registered_steps() {
    static const bool hooked = pthread_atfork(nullptr, nullptr, &in_child) == 0;
    (void)hooked;
    return steps();
}

}  // namespace

std::uint64_t fork_generation() noexcept { return registered_steps().generation.load(std::memory_order_relaxed); }

void on_fork_child(void (*step)() noexcept) noexcept {
    Steps& state = registered_steps();
    const std::size_t at = state.count.fetch_add(1, std::memory_order_acq_rel);
    if (at < kMaxSteps) state.steps[at].store(step, std::memory_order_release);
}

}  // namespace platform::process
