#pragma once

// Forked children. A child starts with one thread, the one that called fork(): every other thread of the parent
// (the asynchronous runtime's pool, the HTTP transports, Asio's resolver) is gone, and whatever those threads held
// at that moment (a lock, a half-done update) stays as it was. So each layer with process-wide state registers a
// step that gives the child a fresh start (the runtime and the transports are made anew on first use), and what
// the parent built around its threads (a run, a session, a connection pool) is neither used nor destroyed there:
// its destructor would wait for, or wake, threads that do not exist.
//
//     [[maybe_unused]] const bool registered = (platform::process::on_fork_child(&forget_parent_threads), true);
//     ProcessMark made;                        // taken when an object is made
//     if (!made.here()) refuse("...");         // in a child forked since
//     ProcessBound<std::shared_ptr<Run>> run;  // never destroyed in a forked child

#include <cstdint>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace platform::process {

// 0 in the process that loaded the library, one more in each fork below it.
std::uint64_t fork_generation() noexcept;

// Runs `step` in every child forked from now on, on its one thread, right after the fork and before anything else
// of ours runs there; steps run in the order they were registered. A step only resets state: it waits for nothing,
// takes no lock and does not touch Python (whose own state is not yet made whole when it runs).
void on_fork_child(void (*step)() noexcept) noexcept;

// Makes `mutex` unlocked again, in a forked child's step: a thread that held it is gone with the fork.
inline void renew(std::mutex& mutex) noexcept { new (&mutex) std::mutex(); }

// The process an object was made in.
class ProcessMark {
public:
    // True in the process the mark was taken in, false in a child forked since.
    [[nodiscard]] bool here() const noexcept { return generation_ == fork_generation(); }

private:
    std::uint64_t generation_ = fork_generation();
};

// Moves `value` where it is never destroyed: for what a forked child's parent built around its own threads.
template <class T>
void leave_unfreed(T&& value) {
    (void)new std::remove_cvref_t<T>(std::forward<T>(value));
}

// A value made around its process's threads. Destroyed as usual in that process; in a child forked since, left
// unfreed (`leave_unfreed`).
template <class T>
class ProcessBound {
public:
    explicit ProcessBound(T value) : value_(std::move(value)) {}
    ProcessBound(ProcessBound&&) = default;
    ProcessBound(const ProcessBound&) = default;
    ProcessBound& operator=(const ProcessBound&) = delete;
    ~ProcessBound() {
        if (!mark_.here()) leave_unfreed(std::move(value_));
    }

    // False in a child forked since the value was made: it must not be used there.
    [[nodiscard]] bool here() const noexcept { return mark_.here(); }
    T& get() noexcept { return value_; }
    const T& get() const noexcept { return value_; }
    T* operator->() noexcept { return &value_; }
    const T* operator->() const noexcept { return &value_; }

private:
    ProcessMark mark_;
    T value_;
};

}  // namespace platform::process
