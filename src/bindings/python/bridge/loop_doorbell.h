#pragma once

// Wakes an asyncio event loop from any thread without the interpreter lock: an eventfd the loop watches
// (`loop.add_reader`). A thread that rings writes to it; the loop's thread, at its next turn, runs `on_ring`
// with the lock held. Taking the interpreter lock on a runtime thread and calling `call_soon_threadsafe` took about
// a tenth of a fill's way from the socket to the strategy, and made runtime threads contend with it for the lock.
//
// The loop's selector owns the registration. When it lets it go (the loop was closed or collected) the doorbell
// is dead: its descriptor is closed, `on_dead` runs then (on the thread that dropped it, lock held) and rings fail
// from then on.
// A loop that cannot watch a descriptor (add_reader not implemented) gets no doorbell.

#include <atomic>
#include <functional>
#include <memory>

#include <nanobind/nanobind.h>

#include "platform/process/fork.h"

namespace bindings::python::bridge {

class LoopDoorbell {
public:
    // Both run with the interpreter lock held; `on_dead` must not raise.
    struct Targets {
        std::function<void()> on_ring;
        std::function<void()> on_dead;
    };

    // The doorbell of `loop` (its own thread, lock held), registered on first use and kept on the loop object so
    // that every mailbox the loop gets shares it; nullptr when the loop cannot watch a descriptor or keep it.
    static std::shared_ptr<LoopDoorbell> of(nanobind::handle loop);

    explicit LoopDoorbell(int fd) : fd_(fd) {}
    ~LoopDoorbell();
    LoopDoorbell(const LoopDoorbell&) = delete;
    LoopDoorbell& operator=(const LoopDoorbell&) = delete;

    // Any thread, no lock needed. False when the loop no longer watches the doorbell.
    bool ring() noexcept;
    bool alive() const noexcept { return alive_.load(std::memory_order_acquire); }
    // Whom the doorbell serves from now on (lock held).
    void serve(Targets targets) { targets_ = std::move(targets); }

private:
    struct Registration;

    static std::shared_ptr<LoopDoorbell> install(nanobind::handle loop);

    void rang();
    void died() noexcept;

    const int fd_;
    bool closed_ = false;  // the descriptor was closed as the doorbell died (interpreter lock held)
    const platform::process::ProcessMark made_;
    std::atomic<bool> alive_{true};
    std::atomic<int> ringing_{0};  // rings writing to the descriptor now
    Targets targets_;              // touched with the interpreter lock held
};

}  // namespace bindings::python::bridge
