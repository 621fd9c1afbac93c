#pragma once

// One mailbox per asyncio event loop: work that threads of the asynchronous runtime want done on the loop's
// thread (completing futures, starting strategy handlers) is queued here, and the loop is woken once per
// burst with a single `call_soon_threadsafe` that runs everything queued by then.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/py_ref.h"

namespace bindings::python::bridge {

class LoopMailbox : public std::enable_shared_from_this<LoopMailbox> {
public:
    // Runs on the loop's thread with the interpreter lock held.
    using Item = std::move_only_function<void()>;

    // The mailbox of the loop running in this thread; raises Python's RuntimeError ("no running event loop")
    // when none runs. The interpreter lock must be held.
    static std::shared_ptr<LoopMailbox> of_running_loop();
    // The mailbox of `loop`. The interpreter lock must be held.
    static std::shared_ptr<LoopMailbox> of_loop(nanobind::handle loop);

    explicit LoopMailbox(nanobind::handle loop);
    ~LoopMailbox();
    LoopMailbox(const LoopMailbox&) = delete;
    LoopMailbox& operator=(const LoopMailbox&) = delete;

    // Queues `item` from any thread. When the loop can no longer run anything (closed, or the interpreter is
    // finalising) the item is dropped, and with it whatever it owns.
    void post(Item item);

    // The loop; use with the interpreter lock held.
    nanobind::handle loop() const { return loop_.handle(); }

    // A long stretch of work on the loop's thread that runs the queued items itself now and then (the
    // backtest replay): from `begin_stretch` to `end_stretch`, posts only queue their items instead of waking
    // the loop, which would wait for the interpreter lock the stretch holds. Loop thread, lock held.
    // `begin_stretch` returns what `end_stretch` needs; `end_stretch` never raises.
    bool begin_stretch();
    void end_stretch(bool claimed) noexcept;
    // The mailbox whose loop is in a stretch now, if any: other threads' work for the loop (log records
    // included) is best queued there.
    static std::shared_ptr<LoopMailbox> stretching();
    // Runs the items queued so far; cheap when there are none. May raise as `drain` does.
    void run_queued() {
        if (queued_.load(std::memory_order_acquire)) run_batch(take_items(false));
    }

private:
    void wake();
    void drain();
    std::vector<Item> take_items(bool wake_done);
    void run_batch(std::vector<Item> batch);

    PyRef loop_;
    PyRef wake_callback_;  // runs drain() on the loop
    std::mutex mutex_;
    std::vector<Item> items_;
    bool wake_pending_ = false;
    std::atomic<bool> queued_{false};  // items_ is not empty
    bool closed_ = false;
};

}  // namespace bindings::python::bridge
