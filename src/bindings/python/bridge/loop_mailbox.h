#pragma once

// One mailbox per asyncio event loop: work that threads of the asynchronous runtime want done on the loop's
// thread (completing futures, starting strategy handlers, log records during a backtest replay) is queued here,
// and the loop is woken once per burst, through its doorbell (loop_doorbell.h: no interpreter lock taken) or,
// for a loop that has none, a `call_soon_threadsafe`; the wake-up runs everything queued by then.
//
// The mailbox is bounded (KESTRELON_LOOP_MAILBOX_CAPACITY queued items, default `kDefaultCapacity`): a sender
// that finds it full waits until the loop has taken what is queued, so a loop that falls behind slows its
// senders down instead of growing without limit. Nothing is dropped while the loop can run it. Waiting:
//   - coroutines `co_await send(item)`: suspended, no pool thread is held (cancellable; nothing is queued then);
//   - other threads `post(item)`: asleep on a condition variable, never holding the interpreter lock;
//   - senders for which waiting could deadlock queue at once, past the bound: the loop's own thread (only it
//     empties the mailbox), a thread holding the interpreter lock (the loop needs it to run anything), and any
//     sender once the interpreter is exiting. They are few and short-lived, so the excess stays small.
// When the loop is closed (or drops the wake-up unrun) the queued items are released and waiting senders go on.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/loop_doorbell.h"
#include "bindings/python/bridge/py_ref.h"
#include "platform/async/detail/wait_queue.h"
#include "platform/async/executor.h"
#include "platform/process/fork.h"

namespace bindings::python::bridge {

class LoopMailbox : public std::enable_shared_from_this<LoopMailbox> {
public:
    // Runs on the loop's thread with the interpreter lock held.
    using Item = std::move_only_function<void()>;

    // Queued items before senders wait, unless KESTRELON_LOOP_MAILBOX_CAPACITY (a positive integer) says otherwise.
    static constexpr std::size_t kDefaultCapacity = 4096;
    // The capacity of mailboxes made from now on (read from the environment each time).
    static std::size_t configured_capacity();

    // The mailbox of the loop running in this thread; raises Python's RuntimeError ("no running event loop")
    // when none runs. The interpreter lock must be held.
    static std::shared_ptr<LoopMailbox> of_running_loop();
    // The mailbox of `loop`, from the thread that runs it (the interpreter lock held).
    static std::shared_ptr<LoopMailbox> of_loop(nanobind::handle loop);
    // Interpreter exit (lock held): from now on no sender of any mailbox waits, and those waiting go on.
    static void stop_waiting_for_exit() noexcept;

    LoopMailbox(nanobind::handle loop, std::size_t capacity);
    ~LoopMailbox();
    LoopMailbox(const LoopMailbox&) = delete;
    LoopMailbox& operator=(const LoopMailbox&) = delete;

    // Queues `item` from a coroutine, suspending while the mailbox is full. When the loop can no longer run
    // anything (closed, or the interpreter is finalising) the item is dropped, and with it whatever it owns.
    platform::async::Awaitable<void> send(Item item);
    // Queues `item` from a thread that is not a coroutine, sleeping while the mailbox is full. Dropped as above.
    void post(Item item);
    // Queues `item` at once, past the bound if need be: for the rare completion that cannot wait (the
    // asynchronous runtime stopped under it).
    void post_without_waiting(Item item);

    // The loop; use with the interpreter lock held.
    nanobind::handle loop() const { return loop_.handle(); }
    std::size_t capacity() const { return capacity_; }
    // Items queued now (tests and diagnostics).
    std::size_t queued() {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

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
    struct WakeToken;

    // Whether this sender may wait for room (see the header's notes); call without `mutex_`.
    bool may_wait() const;
    bool has_room() const { return items_.size() < capacity_ || exiting_; }
    // Holds `mutex_`: appends the item; true when the loop must be woken (after unlocking).
    bool push(Item& item);
    void wake();
    // Asks the loop to run `drain` (lock held). False when the loop is closed.
    bool schedule_drain();
    // The loop dropped a wake-up without running it (it was closed): nothing queued will ever run.
    void loop_closed() noexcept;
    void drain();
    std::vector<Item> take_items(bool wake_done);
    void run_batch(std::vector<Item> batch);
    void note_loop_thread() { loop_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    void release_waiters();  // holds `mutex_`

    PyRef loop_;
    std::shared_ptr<LoopDoorbell> doorbell_;  // set before the mailbox is shared; none: call_soon_threadsafe
    const std::size_t capacity_;
    std::atomic<std::thread::id> loop_thread_{};  // the thread that last ran the loop's work
    std::mutex mutex_;
    std::vector<Item> items_;
    std::condition_variable room_;                        // threads waiting for room
    std::size_t sleeping_ = 0;                            // ... and how many there are
    platform::async::detail::WaitQueue waiting_{mutex_};  // coroutines waiting for room
    bool wake_pending_ = false;
    // While a doorbell's wake-up is pending: the mailbox, so that what is queued lives until the loop has run it.
    std::shared_ptr<LoopMailbox> held_for_wake_;
    std::atomic<bool> queued_{false};  // items_ is not empty
    bool closed_ = false;
    bool exiting_ = false;
    const platform::process::ProcessMark made_;
};

}  // namespace bindings::python::bridge
