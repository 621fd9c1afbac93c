#pragma once

// Counts the memory allocations of a benchmark process: every call of the C library's allocator (malloc, calloc,
// realloc and the aligned forms), which operator new, OpenSSL and Asio all end in. One thread can be left out
// (a stand-in's own, so that only the side under measure counts).
//
// This header replaces malloc and friends for the executable that includes it (they forward to glibc's own):
// include it in one source file of one benchmark executable, never in a library.
//
//     bench::AllocationCount::start(stand_in.server().thread_id());
//     ...                                              // the work under measure
//     const auto allocations = bench::AllocationCount::stop();

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <thread>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace bench {

class AllocationCount {
public:
    // Counts from zero, leaving out the allocations made on `ignored`.
    static void start(std::thread::id ignored = {}) {
        ignored_.store(ignored, std::memory_order_relaxed);
        for (auto& slot : slots_) slot.count.store(0, std::memory_order_relaxed);
        counting_.store(true, std::memory_order_release);
    }

    // The allocations counted since start().
    static std::uint64_t stop() {
        counting_.store(false, std::memory_order_release);
        std::uint64_t total = 0;
        for (auto& slot : slots_) total += slot.count.load(std::memory_order_relaxed);
        return total;
    }

    // Called by every allocation.
    static void note() noexcept {
        if (!counting_.load(std::memory_order_relaxed)) return;
        if (std::this_thread::get_id() == ignored_.load(std::memory_order_relaxed)) return;
        slots_[slot_of_this_thread()].count.fetch_add(1, std::memory_order_relaxed);
    }

private:
    // One counter per thread (up to the number of slots), each on a cache line of its own, so that counting adds
    // no contention between the threads under measure.
    static constexpr std::size_t slot_count = 64;
    struct alignas(64) Slot {
        std::atomic<std::uint64_t> count;  // zero: value-initialised
    };

    static std::size_t slot_of_this_thread() noexcept {
        thread_local std::size_t slot = slot_count;
        if (slot == slot_count) slot = next_slot_.fetch_add(1, std::memory_order_relaxed) % slot_count;
        return slot;
    }

    static inline std::atomic<bool> counting_{false};
    static inline std::atomic<std::thread::id> ignored_{};
    static inline std::atomic<std::size_t> next_slot_{0};
    static inline Slot slots_[slot_count];
};

}  // namespace bench

extern "C" {

void* malloc(std::size_t size) {
    bench::AllocationCount::note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    bench::AllocationCount::note();
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    bench::AllocationCount::note();
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    bench::AllocationCount::note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    bench::AllocationCount::note();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* pointer = __libc_memalign(alignment, size);
    if (pointer == nullptr) return ENOMEM;
    *out = pointer;
    return 0;
}

}  // extern "C"
